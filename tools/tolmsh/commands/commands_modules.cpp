// Module commands as busybox has them: insmod, rmmod, lsmod, modinfo.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "commands/commands.h"
#include "commands/errno_names.h"
#include "commands/processes.h"
#include "session.h"

#include <emu/modules.h>

#include <emu/errno.h>

namespace tolmsh
{

namespace
{

std::string without_ko(std::string name)
{
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ko") == 0)
        name.resize(name.size() - 3);
    return name;
}

// A module file given by name alone is one of the build's modules.
std::string module_file(const std::string &given)
{
    if (given.find('/') != std::string::npos)
        return given;
    return emu::module_path(without_ko(given));
}

// busybox's words for the errors of init_module and delete_module.
std::string module_error(long err)
{
    switch (err) {
    case emu::board_ENOEXEC:
        return "invalid module format";
    case emu::board_ENOENT:
        return "unknown symbol in module, or unknown parameter";
    case emu::board_ESRCH:
        return "module has wrong symbol version";
    case emu::board_ENOSYS:
        return "kernel does not support requested operation";
    }
    return errno_text(static_cast<int>(err));
}

int insmod(Session &s, Invocation &call)
{
    if (call.args.size() < 2)
        usage_error(call);
    const std::string &given = call.args[1];
    std::string path = module_file(given);
    // insmod reads the file itself before the kernel sees it (errno here is the host's).
    if (access(path.c_str(), R_OK) != 0) {
        s.out.err("insmod: can't insert '" + given + "': " + strerror(errno) + "\n");
        return 1;
    }
    std::string params;
    for (size_t i = 2; i < call.args.size(); i++)
        params += (i > 2 ? " " : "") + call.args[i];
    long result = 0;
    s.processes().run(*call.process, "insmod",
                      [&] { result = emu::sys_init_module(path.c_str(), params.c_str()); });
    if (result < 0) {
        s.out.err("insmod: can't insert '" + given + "': " + module_error(-result) + "\n");
        return 1;
    }
    return 0;
}

int rmmod(Session &s, Invocation &call)
{
    if (call.args.size() < 2)
        usage_error(call);
    for (size_t i = 1; i < call.args.size(); i++) {
        // A file name gives its module: no directory, no ".ko", '-' read as '_'.
        std::string name = without_ko(call.args[i].substr(call.args[i].find_last_of('/') + 1));
        for (char &c : name)
            if (c == '-')
                c = '_';
        long result = 0;
        s.processes().run(*call.process, "rmmod", [&] {
            result = emu::sys_delete_module(name.c_str(),
                                            emu::module_flag_nonblock | emu::module_flag_excl);
        });
        if (result < 0) {
            s.out.err("rmmod: can't unload module '" + name + "': " + module_error(-result) + "\n");
            return 1;
        }
    }
    return 0;
}

int lsmod(Session &s, Invocation &call)
{
    if (call.args.size() != 1)
        usage_error(call);
    std::string text = "Module                  Size  Used by\n";
    for (const emu::LoadedModule &m : emu::loaded_modules()) {
        std::string users;
        for (const std::string &u : m.users)
            users += (users.empty() ? "" : ",") + u;
        char line[256];
        snprintf(line, sizeof line, "%-19s %8llu %2u %s", m.name.c_str(),
                 static_cast<unsigned long long>(m.size), m.use_count, users.c_str());
        std::string l = line;
        while (!l.empty() && l.back() == ' ')
            l.pop_back();
        text += l + "\n";
    }
    s.out.out(text);
    return 0;
}

int modinfo(Session &s, Invocation &call)
{
    if (call.args.size() < 2)
        usage_error(call);
    int status = 0;
    for (size_t i = 1; i < call.args.size(); i++) {
        std::string path = module_file(call.args[i]);
        if (access(path.c_str(), R_OK) != 0) {
            s.out.err("modinfo: module '" + call.args[i] + "' not found\n");
            status = 1;
            continue;
        }
        std::optional<emu::ModuleInformation> info = emu::modinfo(path.c_str());
        for (const std::string &line :
             emu::modinfo_lines(path.c_str(), info.value_or(emu::ModuleInformation{})))
            s.out.out(line + "\n");
    }
    return status;
}

const Command commands[] = {
    {"insmod", "insmod FILE [NAME=VALUE]...", "load a module (FILE by name: one of the build's)",
     Command::Process, insmod},
    {"rmmod", "rmmod NAME...", "unload modules", Command::Process, rmmod},
    {"lsmod", "lsmod", "list the loaded modules, their use counts and users", Command::Shell,
     lsmod},
    {"modinfo", "modinfo FILE...", "show a module file's licence, description and parameters",
     Command::Shell, modinfo},
};

} // namespace

const CommandGroup module_commands = {"Modules", commands};

} // namespace tolmsh
