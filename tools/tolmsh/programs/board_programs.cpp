#include "programs/board_programs.h"

#include "commands/errno_names.h"
#include "commands/processes.h"
#include "language/script_error.h"
#include "session.h"

#include "board/board_numbers.h"

namespace tolmsh
{

namespace
{

// The kernel keeps this much of a process's name.
constexpr size_t max_name = 15;

} // namespace

Process &start_board_program(Session &s, const std::vector<std::string> &argv,
                             const std::string &name)
{
    const std::string &program = argv[0];
    if (program.empty() || program.find('/') != std::string::npos)
        throw ScriptError("run: '" + program +
                          "' is not one of the board's programs (they are named without '/')");
    Process &p = s.processes().create(name.empty() ? program.substr(0, max_name) : name, nullptr);
    const int r = s.board().exec_program(p.pid, argv);
    if (r < 0) {
        // As a shell's child that could not execute the program.
        s.out.err("run: can't execute '" + program + "': " + error_text(r) + "\n");
        s.board().exit_process(p.pid, 127);
    }
    return p;
}

} // namespace tolmsh
