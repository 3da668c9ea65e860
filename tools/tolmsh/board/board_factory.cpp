#include "board/board_factory.h"

#include "board/emulated_board.h"
#include "real_board.h"

namespace tolmsh
{

namespace
{

// A kernel given as NAME or NAME=ARGUMENT (real=KIT).
struct Kernel {
    const char *name;
    std::unique_ptr<Board> (*make)(const std::string &argument, std::string &error);
};

std::unique_ptr<Board> emulated(const std::string &argument, std::string &error)
{
    if (!argument.empty()) {
        error = "the emulated kernel takes no argument";
        return nullptr;
    }
    return make_emulated_board();
}

// The board's real 2.6.32 under qemu-system-mips; the argument is the board kit's directory.
std::unique_ptr<Board> real(const std::string &kit, std::string &error)
{
    return real::make_real_board(kit, error);
}

// A kernel joins the console here: its name and how to boot it.
const Kernel kernels[] = {
    {"emulated", emulated},
    {"real", real},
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
    std::string name = kernel.substr(0, kernel.find('='));
    std::string argument = name.size() < kernel.size() ? kernel.substr(name.size() + 1) : "";
    for (const Kernel &k : kernels)
        if (name == k.name)
            return k.make(argument, error);
    std::string names;
    for (const Kernel &k : kernels)
        names += (names.empty() ? "" : ", ") + std::string(k.name);
    error = "unknown kernel '" + kernel + "' (kernels: " + names + ")";
    return nullptr;
}

} // namespace tolmsh
