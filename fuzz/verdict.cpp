#include "verdict.h"

#include <regex>
#include <sstream>
#include <vector>

namespace fuzz
{

namespace
{

// The exit status the fuzzers give the sanitizers (child_run.cpp).
constexpr int sanitizer_exit = 86;

struct Marker {
    const char *text;
    Verdict::Kind kind;
};

const Marker markers[] = {
    {"hard rss limit exhausted", Verdict::memory},
    {"ERROR: AddressSanitizer", Verdict::sanitizer},
    {"ERROR: LeakSanitizer", Verdict::sanitizer},
    {"ERROR: UndefinedBehaviorSanitizer", Verdict::sanitizer},
    {"runtime error:", Verdict::sanitizer},
    {"Inconsistency detected by ld.so", Verdict::loader},
    {"Kernel panic - not syncing", Verdict::panic},
    {"terminate called", Verdict::crash},
};

// The whole line around at, without its newline: in "ab\ncd\n", at 4 gives "cd", from index 3 up
// to 5. at must not itself be on a newline.
std::string line_at(const std::string &text, std::size_t at)
{
    std::size_t begin = text.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    std::size_t end = text.find('\n', at);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Module code in the report from `from` on: a stack frame in a .ko file or in code no longer
// mapped, or a source file of a module named by the undefined-behaviour sanitizer.
bool names_module_code(const std::string &text, std::size_t from)
{
    static const std::regex frame(R"(^\s*#\d+ 0x[0-9a-f]+ .*\((.*)\)\s*$)");
    static const std::regex source(R"((/tests/modules/|/linux/drv/|/emu/board/)[^:]*:\d+)");
    static const std::regex frame_source(R"(^\s*#\d+ 0x[0-9a-f]+ in .*)");
    std::istringstream lines(text.substr(from));
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, frame)) {
            // The greedy .* before the bracket makes m[1] the last bracketed part, so f(int)
            // (tolm.ko+0x1a) gives tolm.ko+0x1a and not int.
            const std::string where = m[1];
            if (where == "<unknown module>" || where.find(".ko+0x") != std::string::npos)
                return true;
        }
        // A symbolized frame names the source of its code.
        if (std::regex_match(line, frame_source) && std::regex_search(line, source))
            return true;
        if (line.find("runtime error:") != std::string::npos && std::regex_search(line, source))
            return true;
    }
    return false;
}

} // namespace

Verdict judge(const RunResult &run)
{
    Verdict v;
    std::size_t first = std::string::npos;
    for (const Marker &m : markers) {
        std::size_t at = run.output.find(m.text);
        if (at != std::string::npos && (first == std::string::npos || at < first)) {
            first = at;
            v.kind = m.kind;
        }
    }
    if (first != std::string::npos) {
        v.summary = line_at(run.output, first);
        v.module_code = v.kind != Verdict::memory && names_module_code(run.output, first);
        return v;
    }
    if (run.timed_out) {
        v.kind = Verdict::hang;
        v.summary = "no end within the time limit of " + std::to_string(run.time_limit) + " s";
        v.module_code = !run.hung_in_module.empty();
        if (v.module_code)
            v.summary += ", busy in " + run.hung_in_module;
    } else if (run.signal) {
        v.kind = Verdict::crash;
        v.summary = "killed by signal " + std::to_string(run.signal);
    } else if (run.exit_status == sanitizer_exit) {
        v.kind = Verdict::sanitizer;
        v.summary = "a sanitizer ended the run";
    }
    return v;
}

const char *kind_name(Verdict::Kind kind)
{
    switch (kind) {
    case Verdict::none:
        return "none";
    case Verdict::sanitizer:
        return "sanitizer report";
    case Verdict::memory:
        return "memory limit";
    case Verdict::crash:
        return "crash";
    case Verdict::hang:
        return "hang";
    case Verdict::loader:
        return "dynamic loader assertion";
    case Verdict::panic:
        return "kernel panic";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a kind
    // added without a name.
    return "?";
}

} // namespace fuzz
