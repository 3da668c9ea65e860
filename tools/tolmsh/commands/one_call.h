#ifndef TOLMSH_ONE_CALL_H
#define TOLMSH_ONE_CALL_H

// A board command whose user code is one system call on strings (mknod, mkdir, rm, insmod,
// rmmod): the strings in the process's memory, then the call.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tolmsh
{

class Session;
struct Process;

// Makes the call of that number in the process as the command `what`, its arguments the
// addresses of the strings, then the words, and gives its result. Throws ScriptError when the
// process cannot make it or it stays blocked in the kernel.
long run_one_call(Session &s, Process &p, const std::string &what, int number,
                  const std::vector<std::string> &strings,
                  std::initializer_list<std::uint32_t> words = {});

// The same as a board command that may go on (insmod, rmmod -w): done gets the call's result once
// it returned, shows the command's messages and gives its status. Returns the command's status.
int run_one_command(Session &s, Process &p, const std::string &what, int number,
                    const std::vector<std::string> &strings,
                    std::initializer_list<std::uint32_t> words, std::function<int(long)> done,
                    bool background);

} // namespace tolmsh

#endif
