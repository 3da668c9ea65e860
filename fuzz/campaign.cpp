/*
 * Turns a command line into a list of cases, runs the console on each and reports the outcome.
 * parse collects the options and listed cases, run_campaign adds the random ones, prepares a
 * directory and a Job per case, then gives all jobs to run_all. Each job's done callback judges
 * its run, updates the shared counters and removes or keeps the directory. A case's mutations come
 * from a generator seeded with its seed alone, so naming the seed and input again repeats them
 * while the input is unchanged.
 */
#include "campaign.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace fuzz
{

namespace
{

namespace fs = std::filesystem;

struct Options {
    std::string tolmsh, inputs, work;
    // With count 0 no random case is made, so a run without --seeds has just the listed ones.
    std::uint64_t first = 1, count = 0;
    std::vector<Case> cases;
    bool keep = false; // every case's directory, not only those of findings
    Limits limits;
};

// Takes both spellings, "1234:tolm.ko" from --case and "1234 tolm.ko". After a colon the rest of
// the line is the input, spaces included.
Case parse_case(const std::string &text)
{
    std::istringstream in(text);
    Case c{};
    char sep = 0;
    if (text.find(':') != std::string::npos) {
        in >> c.seed >> sep;
        std::getline(in, c.input);
    } else {
        in >> c.seed >> c.input;
    }
    if (!in && !in.eof())
        throw std::invalid_argument("bad case '" + text + "'");
    return c;
}

void read_cases(const std::string &file, std::vector<Case> &cases)
{
    std::ifstream in(file);
    if (!in)
        throw std::invalid_argument("cannot read " + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        cases.push_back(parse_case(line));
    }
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--keep") {
            o.keep = true;
            continue;
        }
        // Every option but --keep takes a value, so the check stands once here, ahead of the
        // names.
        if (i + 1 >= argc)
            throw std::invalid_argument("missing value after " + a);
        const std::string v = argv[++i];
        if (a == "--tolmsh") {
            o.tolmsh = v;
        } else if (a == "--inputs") {
            o.inputs = v;
        } else if (a == "--work") {
            o.work = v;
        } else if (a == "--seeds") {
            const std::size_t colon = v.find(':');
            // "100:50" gives first 100 and count 50, the seeds 100 to 149; "100" alone has no
            // colon and gives that one seed.
            o.first = std::stoull(v.substr(0, colon));
            o.count = colon == std::string::npos ? 1 : std::stoull(v.substr(colon + 1));
        } else if (a == "--case") {
            o.cases.push_back(parse_case(v));
        } else if (a == "--cases") {
            read_cases(v, o.cases);
        } else if (a == "--jobs") {
            // At least 1: with 0 run_all would start nothing and wait forever.
            o.limits.parallel = static_cast<unsigned>(std::max(1, std::stoi(v)));
        } else if (a == "--time-limit") {
            o.limits.seconds = static_cast<unsigned>(std::stoul(v));
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    if (o.tolmsh.empty() || o.inputs.empty() || o.work.empty())
        throw std::invalid_argument("--tolmsh, --inputs and --work are needed");
    return o;
}

// The inputs, by their path under the directory, in name order.
std::vector<std::string> list_inputs(const std::string &dir, const char *extension)
{
    std::vector<std::string> found;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == extension)
            found.push_back(fs::relative(e.path(), dir).string());
    // Directory iteration has no fixed order, and random cases pick an input by index; sorting
    // keeps a seed on the same input from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

std::string slug(const std::string &input)
{
    // Flattens the path so that a case needs one directory level: "net/a.ko" becomes "net_a.ko".
    std::string s = input;
    std::replace(s.begin(), s.end(), '/', '_');
    return s;
}

} // namespace

int run_campaign(const Fuzzer &fuzzer, int argc, char **argv)
{
    Options o;
    try {
        o = parse(argc, argv);
    } catch (const std::exception &e) {
        std::cerr << "fuzz_" << fuzzer.name << ": " << e.what() << "\n";
        return 2;
    }
    o.limits.sanitizer_options = fuzzer.sanitizer_options;
    const std::vector<std::string> inputs = list_inputs(o.inputs, fuzzer.extension);
    if (inputs.empty()) {
        std::cerr << "fuzz_" << fuzzer.name << ": no inputs in " << o.inputs << "\n";
        return 2;
    }
    if (fuzzer.start)
        fuzzer.start(o.inputs, inputs);
    std::vector<Case> cases = o.cases;
    for (std::uint64_t s = o.first; s < o.first + o.count; s++) {
        // The pick has a generator of its own, so it draws nothing from the one that mutates, and
        // a listed case with the same seed and input gets the same mutations. The choice also
        // depends on the number of inputs: adding one can send a seed to another.
        Rng pick(s ^ 0x5eed);
        cases.push_back(Case{s, inputs[pick.below(inputs.size())]});
    }
    // A listed case may be one of the random ones too: each runs once, in a directory of its own.
    std::sort(cases.begin(), cases.end(), [](const Case &a, const Case &b) {
        return a.seed != b.seed ? a.seed < b.seed : a.input < b.input;
    });
    // unique removes only neighbours that are equal, so it relies on the sort above, which orders
    // by the same two fields.
    cases.erase(std::unique(cases.begin(), cases.end(),
                            [](const Case &a, const Case &b) {
                                return a.seed == b.seed && a.input == b.input;
                            }),
                cases.end());

    fs::create_directories(o.work);
    std::size_t faults_of_modules = 0, findings = 0;
    std::vector<Job> jobs;
    for (const Case &c : cases) {
        const std::string dir = o.work + "/" + std::to_string(c.seed) + "-" + slug(c.input);
        fs::create_directories(dir);
        Rng rng(c.seed);
        // prepare fills the notes now and done reads them after the run, when this iteration is
        // long over; the shared pointer keeps them alive until then.
        auto notes = std::make_shared<std::vector<std::string>>();
        Job job;
        job.argv = fuzzer.prepare(c, rng, o.inputs + "/" + c.input, dir, *notes);
        // prepare returns the arguments alone; the console's path goes in front, as start executes
        // argv[0].
        job.argv.insert(job.argv.begin(), o.tolmsh);
        job.output_file = dir + "/output";
        // The loop's own variables are captured by copy, since they end before the job runs. The
        // counters, options and fuzzer are captured by reference and outlive run_all.
        job.done = [&, c, dir, notes](const RunResult &run) {
            const Verdict v = judge(run);
            std::string fault;
            if (v.fault() && v.module_code) {
                // fault stays empty on this path, so a module's fault is printed and counted but
                // does not make a finding, keep the directory or change the exit status.
                faults_of_modules++;
                std::cout << "module code: seed " << c.seed << " " << c.input << ": "
                          << kind_name(v.kind) << ": " << v.summary << "\n";
                for (const std::string &n : *notes)
                    std::cout << "    " << n << "\n";
            } else if (v.fault()) {
                fault = std::string(kind_name(v.kind)) + ": " + v.summary;
            } else {
                fault = fuzzer.check(c, dir, run);
            }
            if (fault.empty()) {
                if (!o.keep)
                    fs::remove_all(dir);
                return;
            }
            findings++;
            std::cout << "finding: seed " << c.seed << " " << c.input << ": " << fault << "\n";
            for (const std::string &n : *notes)
                std::cout << "    " << n << "\n";
            std::cout << "    kept in " << dir << "\n" << std::flush;
        };
        jobs.push_back(std::move(job));
    }
    // By now every case has its directory and prepared input; the callbacks have all run when this
    // returns, so the counters are final.
    run_all(std::move(jobs), o.limits);
    std::cout << "fuzz_" << fuzzer.name << ": " << cases.size() << " cases, " << findings
              << " finding" << (findings == 1 ? "" : "s");
    if (faults_of_modules)
        std::cout << ", " << faults_of_modules << " fault" << (faults_of_modules == 1 ? "" : "s")
                  << " in module code";
    std::cout << "\n";
    // 1 means findings, apart from the 2 returned above for a bad command line or no inputs.
    return findings ? 1 : 0;
}

} // namespace fuzz
