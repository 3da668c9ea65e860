#include "module/caller_module.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kernel
{

namespace
{

struct Range {
    std::uintptr_t start;
    std::uintptr_t end;
    const struct module *mod;
};

// Its own lock: allocations and copies also run outside the CPU (host-side cleanup).
struct Table {
    std::mutex mutex;
    std::vector<Range> ranges;
};

Table &table()
{
    static Table *t = new Table;
    return *t;
}

} // namespace

const struct module *module_of_code(const void *code)
{
    const auto at = reinterpret_cast<std::uintptr_t>(code);
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const Range &r : t.ranges)
        if (at >= r.start && at < r.end)
            return r.mod;
    return nullptr;
}

void module_code_add(const struct module *mod, std::uintptr_t start, std::uintptr_t end)
{
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.ranges.push_back(Range{start, end, mod});
}

void module_code_remove(const struct module *mod)
{
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.ranges.erase(std::remove_if(t.ranges.begin(), t.ranges.end(),
                                  [mod](const Range &r) { return r.mod == mod; }),
                   t.ranges.end());
}

} // namespace kernel
