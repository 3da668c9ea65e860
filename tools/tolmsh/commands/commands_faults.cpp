// Faults on request: kmalloc failures, and the user faults that hold a kernel copy until the
// console resolves them.

#include "language/arguments.h"
#include "commands/commands.h"
#include "commands/errno_names.h"
#include "language/script_error.h"
#include "language/numbers.h"
#include "commands/processes.h"
#include "session.h"
#include "commands/user_buffer.h"

#include "commands/emulated_only.h"

namespace tolmsh
{

namespace
{

int fail(Session &s, Invocation &call)
{
    Emulation &board = emulation(s, "fail", EmulatedOnly::injected_faults);
    if (call.args.size() == 2 && call.args[1] == "off") {
        board.clear_kmalloc_failures();
        return 0;
    }
    if (call.args.size() < 2 || call.args.size() > 4 || call.args[1] != "kmalloc")
        usage_error(call);
    unsigned long n = 1;
    std::string module;
    if (call.args.size() > 2)
        n = static_cast<unsigned long>(number_argument(call, 2, "count", 1, 1LL << 32));
    if (call.args.size() > 3)
        module = call.args[3];
    board.fail_kmalloc_nth(n, module);
    return 0;
}

Process *owner(Session &s, Pid pid)
{
    for (const auto &p : s.processes().all())
        if (p->pid == pid && !p->ended)
            return p.get();
    return nullptr;
}

int faults(Session &s, Invocation &call)
{
    Emulation &board = emulation(s, "faults", EmulatedOnly::user_faults);
    if (call.args.size() != 1)
        usage_error(call);
    for (const UserFault &f : board.pending_user_faults()) {
        Process *p = owner(s, f.pid);
        s.out.out((p ? p->name : std::to_string(f.pid)) + " " + hex(f.addr) +
                  (f.write ? " write\n" : " read\n"));
    }
    return 0;
}

// The contents a faulting page gets: what the call's buffer was to hold there.
std::string page_contents(Process *p, UserAddr addr)
{
    if (!p || !p->call || !p->call->buffer || !p->call->buffer->holds(addr))
        return "";
    return p->call->buffer->page_contents(addr);
}

int resolve(Session &s, Invocation &call)
{
    Emulation &board = emulation(s, "resolve", EmulatedOnly::user_faults);
    std::string name;
    bool failing = false;
    for (size_t i = 1; i < call.args.size(); i++) {
        if (call.args[i] == "fail")
            failing = true;
        else if (name.empty())
            name = call.args[i];
        else
            usage_error(call);
    }
    Process *only = nullptr;
    if (!name.empty() && !(only = s.processes().find(name)))
        throw ScriptError("resolve: no process '" + name + "'");
    int resolved = 0;
    for (const UserFault &f : board.pending_user_faults()) {
        Process *p = owner(s, f.pid);
        if (only && p != only)
            continue;
        std::string contents = page_contents(p, f.addr);
        int r = failing ? board.fail_user_fault(f.pid, f.addr)
                        : board.resolve_user_fault(f.pid, f.addr, contents);
        if (r < 0)
            throw ScriptError("resolve: " + error_text(r));
        resolved++;
    }
    if (resolved == 0)
        throw ScriptError("resolve: no user fault waits" + (name.empty() ? "" : " in " + name));
    return 0;
}

const Command commands[] = {
    {"fail", "fail kmalloc [N] [MODULE] | fail off",
     "make the Nth kmalloc from now fail (of a module: its Nth); off disarms", Command::Shell,
     fail},
    {"faults", "faults", "list the user faults waiting to be resolved", Command::Shell, faults},
    {"resolve", "resolve [PROC] [fail]",
     "map the pages of waiting user faults (the copies go on), or fail them", Command::Shell,
     resolve},
};

} // namespace

const CommandGroup fault_commands = {"Faults (buf=fault makes a call's buffer wait)", commands};

} // namespace tolmsh
