#include "commands/one_call.h"

#include <memory>

#include "language/script_error.h"

#include "commands/processes.h"
#include "commands/user_buffer.h"
#include "session.h"

namespace tolmsh
{

namespace
{

class OneCall : public UserProgram
{
  public:
    OneCall(Board &board, Pid pid, int number, const std::vector<std::string> &strings,
            std::initializer_list<std::uint32_t> words)
        : strings_(board, pid, strings)
    {
        call_.number = number;
        size_t i = 0;
        for (; i < strings.size(); i++)
            call_.args[i] = strings_[i];
        for (std::uint32_t w : words)
            call_.args[i++] = w;
    }

    bool next(Board &, std::optional<long> previous, Syscall &call) override
    {
        if (previous) {
            result = *previous;
            return false;
        }
        call = call_;
        return true;
    }

    long result = 0;

  private:
    UserStrings strings_;
    Syscall call_;
};

} // namespace

int run_one_command(Session &s, Process &p, const std::string &what, int number,
                    const std::vector<std::string> &strings,
                    std::initializer_list<std::uint32_t> words, std::function<int(long)> done,
                    bool background)
{
    s.processes().check_idle(p, what);
    auto program = std::make_shared<OneCall>(s.board(), p.pid, number, strings, words);
    BoardCommand command;
    command.name = what;
    command.program = program;
    command.show = [](const std::string &, bool) {};
    command.done = [program, done = std::move(done)] { return done(program->result); };
    return s.processes().run(p, std::move(command), background);
}

long run_one_call(Session &s, Process &p, const std::string &what, int number,
                  const std::vector<std::string> &strings,
                  std::initializer_list<std::uint32_t> words)
{
    // Shared with the command's code, which may return after this frame is gone.
    struct Taken {
        long result = 0;
        bool returned = false;
    };
    auto taken = std::make_shared<Taken>();
    run_one_command(
        s, p, what, number, strings, words,
        [taken](long result) {
            taken->result = result;
            taken->returned = true;
            return result < 0 ? 1 : 0;
        },
        false);
    if (!taken->returned)
        throw ScriptError(what + " is blocked in the kernel");
    return taken->result;
}

} // namespace tolmsh
