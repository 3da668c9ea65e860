#include "sweep/rerun.h"

#include <climits>
#include <sstream>
#include <unistd.h>

namespace tolmsh
{

std::vector<std::string> self_command()
{
#ifdef TOLMSH_EMULATOR
    // Words separated by spaces, as the build joined them: "qemu-mips -L /usr/mips-linux-gnu".
    std::vector<std::string> command;
    std::istringstream words(TOLMSH_EMULATOR);
    for (std::string word; words >> word;)
        command.push_back(word);
    // The emulator answers for its guest here: the path is this program's, not its own.
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    command.emplace_back(path, static_cast<size_t>(n));
    return command;
#else
    return {"/proc/self/exe"};
#endif
}

} // namespace tolmsh
