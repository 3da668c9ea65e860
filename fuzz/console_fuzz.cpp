// The console fuzzer: seeded mutations of the scenario scripts, each run through the console. Any
// sanitizer report, crash or hang fails it, and so does a BUG report in a run that loaded no
// module (with none loaded, only the console and the kernel run). A fault in the code of a module
// is the module's, reported apart.

#include <filesystem>
#include <fstream>

#include "campaign.h"
#include "script_mutate.h"

namespace
{

std::vector<std::string> read_lines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> prepare(const fuzz::Case &, fuzz::Rng &rng, const std::string &input,
                                 const std::string &dir, std::vector<std::string> &notes)
{
    std::vector<std::string> lines = read_lines(input);
    // Lines are taken from the script itself: a case depends on its seed and its script alone,
    // so that a seed that found something finds it again while the script stays as it is.
    fuzz::Corpus corpus;
    for (const std::string &line : lines)
        if (!line.empty() && line[0] != '#')
            corpus.push_back(line);
    notes = fuzz::mutate_script(lines, corpus, rng);
    const std::string script = dir + "/script.tsh";
    std::ofstream out(script);
    for (const std::string &l : lines)
        out << l << "\n";
    return {script};
}

std::string check(const fuzz::Case &, const std::string &dir, const fuzz::RunResult &run)
{
    if (run.output.find("tolmsh: the kernel reported") == std::string::npos)
        return "";
    for (const std::string &line : read_lines(dir + "/script.tsh"))
        if (line.find("insmod") != std::string::npos || line.find("modprobe") != std::string::npos)
            return "";
    return "a BUG report with no module loaded";
}

} // namespace

int main(int argc, char **argv)
{
    const fuzz::Fuzzer fuzzer{"console", ".tsh", "", prepare, check, nullptr};
    return fuzz::run_campaign(fuzzer, argc, argv);
}
