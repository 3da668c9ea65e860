// tolmsh: the board's console.

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <langinfo.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "board_stuck.h"
#include "commands/commands.h"
#include "commands/help.h"
#include "language/script.h"
#include "language/sources.h"
#include "script_run.h"
#include "session.h"
#include "batch/batch.h"
#include "terminal/line_editor.h"
#include "terminal/output.h"
#include "sweep/rerun.h"
#include "sweep/sweep.h"
#include "terminal/prompt_signals.h"
#include "board/board_factory.h"
#include "board/board_numbers.h"

namespace
{

// Characters as the terminal sends them: the user's locale, or UTF-8 where that is plain C.
void use_terminal_locale()
{
    // nl_langinfo describes the locale just set, so it is asked only when setlocale succeeded. A
    // codeset other than UTF-8 leads to C.UTF-8; a system without that falls back to the user's
    // locale.
    if (!setlocale(LC_CTYPE, "") || strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        if (!setlocale(LC_CTYPE, "C.UTF-8"))
            setlocale(LC_CTYPE, "");
}

std::string history_file()
{
    // An unset or empty HOME gives an empty name, not "/.tolmsh_history" in the root directory.
    const char *home = getenv("HOME");
    if (!home || !*home)
        return "";
    return std::string(home) + "/.tolmsh_history";
}

tolmsh::CompletionSources completion_sources(tolmsh::Board &board)
{
    tolmsh::CompletionSources sources;
    for (const tolmsh::CommandGroup *group : tolmsh::command_groups())
        for (const tolmsh::Command &c : group->commands)
            sources.commands.push_back(c.name);
    sources.list_dir = [&board](const std::string &dir) {
        std::vector<tolmsh::NodeInfo> nodes;
        std::vector<tolmsh::CompletionSources::Entry> entries;
        if (board.list_dir(dir, nodes) == 0)
            for (const tolmsh::NodeInfo &n : nodes)
                entries.push_back(
                    {n.name, (n.mode & tolmsh::board_S_IFMT) == tolmsh::board_S_IFDIR});
        return entries;
    };
    return sources;
}

// A person at a terminal: the prompt, until end of input, exit, or SIGTERM or SIGHUP. The
// terminal is put back on every way out.
int run_prompt(tolmsh::Output &output, tolmsh::Session &session)
{
    use_terminal_locale();
    tolmsh::catch_prompt_signals(STDIN_FILENO);
    std::unique_ptr<tolmsh::LineEditor> editor = tolmsh::open_line_editor(
        STDIN_FILENO, {history_file(), completion_sources(session.board())});
    output.set_before_write([&editor] { editor->clear_for_output(); });
    session.make_interactive();
    const char *board = session.board().emulated() ? "the emulated board's" : "the real kernel's";
    output.line(std::string("tolmsh: ") + board +
                " console; 'help' lists the commands, ^D ends it.\n");
    int status;
    try {
        tolmsh::PromptSource source(*editor, [&session] {
            session.follow_real_time();
            session.out.start_line();
        });
        status = tolmsh::run_to_end(session, source);
    } catch (...) {
        output.set_before_write({});
        editor.reset();
        throw;
    }
    output.set_before_write({});
    editor.reset();
    if (int sig = tolmsh::ending_signal())
        tolmsh::end_by_signal(sig);
    return tolmsh::leave_board(session.board(), status);
}

// tolmsh --sweep SCRIPT [-j JOBS], --sweep-check SCRIPT (one run without a fault, held to the
// sweep's invariants), and the run of one point that they start.
int sweep_main(int argc, char **argv)
{
    std::string mode = argv[1];
    if (mode == "--sweep-point" && argc == 4)
        return tolmsh::run_sweep_point(argv[3], std::strtoul(argv[2], nullptr, 10));
    if (mode == "--sweep-check" && argc == 3)
        return tolmsh::run_check(tolmsh::self_command(), argv[2]);
    unsigned jobs = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    std::string script;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-j" && i + 1 < argc)
            jobs = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (script.empty() && a[0] != '-')
            script = a;
        else
            script.clear(), i = argc;
    }
    if (mode != "--sweep" || script.empty()) {
        fprintf(stderr, "tolmsh: usage: tolmsh --sweep SCRIPT [-j JOBS] | --sweep-check SCRIPT\n");
        return tolmsh::exit_script_error;
    }
    return tolmsh::run_sweep(tolmsh::self_command(), script, jobs);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]).rfind("--sweep", 0) == 0)
        return sweep_main(argc, argv);
    std::string script, commands, kernel = tolmsh::board_kernels().front(), batch;
    std::vector<std::string> batch_scripts;
    bool have_commands = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            fputs(tolmsh::usage_text().c_str(), stdout);
            return 0;
        }
        if (a == "--kernel" && i + 1 < argc) {
            kernel = argv[++i];
        } else if (a == "--batch" && i + 1 < argc && batch.empty() && script.empty() &&
                   !have_commands) {
            batch = argv[++i];
        } else if (!batch.empty() && a[0] != '-') {
            batch_scripts.push_back(a);
        } else if (a == "-c" && i + 1 < argc && !have_commands) {
            commands = argv[++i];
            have_commands = true;
        } else if ((a == "-" || a[0] != '-') && script.empty() && !have_commands) {
            script = a;
        } else {
            fprintf(stderr, "tolmsh: bad argument '%s'\n%s", a.c_str(), "Try 'tolmsh --help'.\n");
            return tolmsh::exit_script_error;
        }
    }

    if (!batch.empty())
        return tolmsh::run_batch(kernel, batch, batch_scripts);

    FILE *file = nullptr;
    if (!script.empty() && script != "-") {
        file = fopen(script.c_str(), "r");
        if (!file) {
            fprintf(stderr, "tolmsh: can't open '%s': %s\n", script.c_str(), strerror(errno));
            return tolmsh::exit_script_error;
        }
    }

    std::string why;
    std::unique_ptr<tolmsh::Board> board = tolmsh::make_board(kernel, why);
    if (!board) {
        fprintf(stderr, "tolmsh: %s\n", why.c_str());
        return tolmsh::exit_script_error;
    }
    tolmsh::Output output;
    tolmsh::Session session(output, std::move(board));
    tolmsh::end_when_console_stuck(session.board());
    if (have_commands) {
        tolmsh::StringSource source(commands);
        return tolmsh::leave_board(session.board(), tolmsh::run_to_end(session, source));
    }
    if (file) {
        // Errors name the script as it was given, without its directory.
        std::string name = script.substr(script.find_last_of('/') + 1);
        tolmsh::FileSource source(file, name);
        return tolmsh::leave_board(session.board(), tolmsh::run_to_end(session, source));
    }
    if (script.empty() && isatty(STDIN_FILENO))
        return run_prompt(output, session);
    tolmsh::FileSource source(stdin, "stdin");
    return tolmsh::leave_board(session.board(), tolmsh::run_to_end(session, source));
}
