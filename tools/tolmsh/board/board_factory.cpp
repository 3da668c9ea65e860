#include "board/board_factory.h"

#include "board/emulated_board.h"

namespace tolmsh
{

namespace
{

struct Kernel {
    const char *name;
    std::unique_ptr<Board> (*make)(std::string &error);
};

std::unique_ptr<Board> emulated(std::string &)
{
    return make_emulated_board();
}

// A kernel joins the console here: its name and how to boot it.
const Kernel kernels[] = {
    {"emulated", emulated},
};

} // namespace

std::vector<std::string> board_kernels()
{
    std::vector<std::string> names;
    for (const Kernel &k : kernels)
        names.push_back(k.name);
    return names;
}

std::unique_ptr<Board> make_board(const std::string &kernel, std::string &error)
{
    for (const Kernel &k : kernels)
        if (kernel == k.name)
            return k.make(error);
    std::string names;
    for (const Kernel &k : kernels)
        names += (names.empty() ? "" : ", ") + std::string(k.name);
    error = "unknown kernel '" + kernel + "' (kernels: " + names + ")";
    return nullptr;
}

} // namespace tolmsh
