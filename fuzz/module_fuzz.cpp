// The module-file fuzzer: seeded corruptions of the built .ko files go through modinfo and insmod.
// Every file is loaded or refused with busybox's message; nothing crashes. A fault in the code of
// a module that was loaded is the module's (its code ran as it is), not the loader's.

#include <fstream>
#include <iterator>

#include "campaign.h"
#include "elf_mutate.h"

namespace
{

std::vector<std::uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> prepare(const fuzz::Case &c, fuzz::Rng &rng, const std::string &input,
                                 const std::string &dir, std::vector<std::string> &notes)
{
    std::vector<std::uint8_t> image = read_file(input);
    notes = fuzz::corrupt_module(image, rng);
    const std::string file = dir + "/" + c.input.substr(c.input.find_last_of('/') + 1);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(image.data()),
               static_cast<std::streamsize>(image.size()));
    return {"-c", "modinfo " + file + "\ninsmod " + file + "\nlsmod\n"};
}

// insmod either loads the file or refuses it in busybox's words; a load that init makes wait is
// a script error of its own.
std::string check(const fuzz::Case &, const std::string &, const fuzz::RunResult &run)
{
    const std::string &out = run.output;
    if (run.exit_status == 2 && out.find("insmod is blocked in the kernel") != std::string::npos)
        return "";
    if (run.exit_status != 0 && run.exit_status != 1)
        return "exit status " + std::to_string(run.exit_status);
    const std::string refused = "insmod: can't insert '";
    std::size_t at = 0;
    while ((at = out.find("insmod:", at)) != std::string::npos) {
        const std::string line = out.substr(at, out.find('\n', at) - at);
        if ((at == 0 || out[at - 1] == '\n') && line.compare(0, refused.size(), refused) != 0)
            return "insmod said: " + line;
        at++;
    }
    return "";
}

} // namespace

int main(int argc, char **argv)
{
    // A module built with the address sanitizer registers its globals from a table in its data
    // when it is mapped: with that table corrupted, the sanitizer itself would fault in the
    // module's constructor, which no board module has.
    const fuzz::Fuzzer fuzzer{"modules", ".ko", "report_globals=0", prepare, check, nullptr};
    return fuzz::run_campaign(fuzzer, argc, argv);
}
