#ifndef FUZZ_VERDICT_H
#define FUZZ_VERDICT_H

// What a run of the console shows of a fault: a sanitizer report, a crash, a hang, the dynamic
// loader's own assertion, a kernel panic; and whether the report's stack runs through the code of
// a module, which makes the fault the module's.

#include <string>

#include "child_run.h"

namespace fuzz
{

struct Verdict {
    enum Kind { none, sanitizer, memory, crash, hang, loader, panic } kind = none;
    bool module_code = false;
    std::string summary; // the report's first line, or what ended the run

    bool fault() const { return kind != none; }
};

Verdict judge(const RunResult &run);
const char *kind_name(Verdict::Kind kind);

} // namespace fuzz

#endif
