#include "commands/one_call.h"

#include <memory>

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

long run_one_call(Session &s, Process &p, const std::string &what, int number,
                  const std::vector<std::string> &strings,
                  std::initializer_list<std::uint32_t> words)
{
    s.processes().check_idle(p, what);
    auto program = std::make_shared<OneCall>(s.board(), p.pid, number, strings, words);
    s.processes().run(p, what, program);
    return program->result;
}

} // namespace tolmsh
