// Module commands as busybox has them: insmod, rmmod, lsmod, modinfo, modprobe.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <unistd.h>

#include "commands/applet_options.h"
#include "commands/commands.h"
#include "commands/errno_names.h"
#include "commands/module_deps.h"
#include "commands/processes.h"
#include "session.h"
#include "board/board_numbers.h"
#include "board/module_files.h"
#include "commands/one_call.h"
#include "commands/user_buffer.h"

namespace tolmsh
{

namespace
{

// Drops a trailing ".ko" and leaves other names alone. The size must exceed 3, so a name that is
// just ".ko" stays as it is and does not become empty.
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
    return build_module_file(without_ko(given));
}

// busybox's words for the errors of init_module and delete_module.
std::string module_error(long err)
{
    switch (err) {
    case board_ENOEXEC:
        return "invalid module format";
    case board_ENOENT:
        return "unknown symbol in module, or unknown parameter";
    case board_ESRCH:
        return "module has wrong symbol version";
    case board_ENOSYS:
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
    // The board loads its own copy of a module of the build (the same file on the emulated board).
    const std::string on_board =
        given.find('/') != std::string::npos ? given : s.board().module_path(without_ko(given));
    return run_one_command(
        s, *call.process, "insmod", board_NR_init_module, {on_board, params}, {},
        [&s, given](long result) {
            if (result >= 0)
                return 0;
            s.out.err("insmod: can't insert '" + given + "': " + module_error(-result) + "\n");
            return 1;
        },
        call.background);
}

// A file name gives its module: no directory, no ".ko", '-' read as '_'.
std::string module_name(const std::string &given)
{
    // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    // "/tmp/my-drv.ko" is "my-drv" here and "my_drv" after the loop.
    std::string name = without_ko(given.substr(given.find_last_of('/') + 1));
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name;
}

// rmmod [-wf]: -w waits until the module is no longer used (without it a module in use is an
// error), -f asks the kernel to force the unload, which the board's kernel (without forced unloads)
// ignores.
int rmmod(Session &s, Invocation &call)
{
    AppletOptions options = parse_applet_options(call, "wf");
    if (options.operands.empty())
        usage_error(call);
    unsigned int flags = module_flag_nonblock | module_flag_excl;
    if (options.has('w'))
        flags &= ~module_flag_nonblock;
    if (options.has('f'))
        flags |= board_O_TRUNC;
    for (const std::string &given : options.operands) {
        const std::string name = module_name(given);
        int status = run_one_command(
            s, *call.process, "rmmod", board_NR_delete_module, {name}, {flags},
            [&s, name](long result) {
                if (result >= 0)
                    return 0;
                s.out.err("rmmod: can't unload module '" + name + "': " + module_error(-result) +
                          "\n");
                return 1;
            },
            call.background);
        // An unload that waits goes on; the names after it wait for the command's next run.
        if (status != 0 || call.process->running)
            return status;
    }
    return 0;
}

int lsmod(Session &s, Invocation &call)
{
    if (call.args.size() != 1)
        usage_error(call);
    std::string text = "Module                  Size  Used by\n";
    for (const LoadedModule &m : s.board().loaded_modules()) {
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
        std::optional<ModuleInformation> info = module_information(path);
        for (const std::string &line : modinfo_lines(path, info.value_or(ModuleInformation{})))
            s.out.out(line + "\n");
    }
    return status;
}

std::set<std::string> loaded_names(Board &board)
{
    std::set<std::string> names;
    for (const LoadedModule &m : board.loaded_modules())
        names.insert(m.name);
    return names;
}

// modprobe's code: what the module needs that is not loaded yet, each loaded after the modules it
// needs, then the module with its parameters. Which are loaded is read as the code begins.
class ModprobeLoad : public UserProgram
{
  public:
    ModprobeLoad(Pid pid, std::shared_ptr<const ModuleDeps> deps, const std::string &name,
                 const std::string &params)
        : pid_(pid), deps_(std::move(deps)), name_(name), params_(params)
    {
    }

    bool next(Board &board, std::optional<long> previous, Syscall &call) override
    {
        if (!previous) {
            const std::set<std::string> loaded = loaded_names(board);
            for (const std::string &m : deps_->load_order(name_, loaded))
                if (!loaded.count(m))
                    order_.push_back(m);
        } else if (*previous < 0 && *previous != -board_EEXIST) {
            const std::string &m = order_[at_ - 1];
            error = "can't load module " + m + " (" + m + ".ko): " + module_error(-*previous);
            return false;
        }
        if (at_ == order_.size())
            return false;
        const std::string &m = order_[at_++];
        strings_ = std::make_unique<UserStrings>(
            board, pid_, std::vector<std::string>{board.module_path(m), m == name_ ? params_ : ""});
        call = {board_NR_init_module, {(*strings_)[0], (*strings_)[1]}};
        return true;
    }

    std::string error;

  private:
    Pid pid_;
    std::shared_ptr<const ModuleDeps> deps_;
    std::string name_, params_;
    std::vector<std::string> order_;
    size_t at_ = 0;
    std::unique_ptr<UserStrings> strings_; // the strings of the call going on
};

// modprobe -r's code: the module, then what it used that nothing uses any more, as the board's
// record of users stands when the code begins. Only the module itself must go.
class ModprobeRemove : public UserProgram
{
  public:
    ModprobeRemove(Pid pid, const std::string &name) : pid_(pid), name_(name) {}

    bool next(Board &board, std::optional<long> previous, Syscall &call) override
    {
        if (!previous) {
            order_ = unload_order(name_, board.loaded_modules());
        } else if (*previous < 0 && order_[at_ - 1] == name_) {
            error = "can't unload module '" + name_ + "': " + module_error(-*previous);
            return false;
        }
        if (at_ == order_.size())
            return false;
        strings_ =
            std::make_unique<UserStrings>(board, pid_, std::vector<std::string>{order_[at_++]});
        call = {board_NR_delete_module, {(*strings_)[0], module_flag_nonblock | module_flag_excl}};
        return true;
    }

    std::string error;

  private:
    Pid pid_;
    std::string name_;
    std::vector<std::string> order_;
    size_t at_ = 0;
    std::unique_ptr<UserStrings> strings_;
};

// modprobe NAME [NAME=VALUE]...: loads what NAME needs that is not loaded yet, then NAME with the
// parameters; a module already loaded is left as it is.
int modprobe_load(Session &s, Invocation &call, const std::shared_ptr<const ModuleDeps> &deps)
{
    const std::string name = module_name(call.args[1]);
    if (!deps->known(name)) {
        s.out.err("modprobe: module " + name + " not found in modules.dep\n");
        return 1;
    }
    std::string params;
    for (size_t i = 2; i < call.args.size(); i++)
        params += (i > 2 ? " " : "") + call.args[i];
    auto load = std::make_shared<ModprobeLoad>(call.process->pid, deps, name, params);
    BoardCommand command;
    command.name = "modprobe";
    command.program = load;
    command.show = [](const std::string &, bool) {};
    command.done = [&s, load] {
        if (load->error.empty())
            return 0;
        s.out.err("modprobe: " + load->error + "\n");
        return 1;
    };
    return s.processes().run(*call.process, std::move(command), call.background);
}

// modprobe -r NAME...: unloads each NAME that is loaded, then what it used that nothing uses any
// more. Only a NAME that cannot go is an error; a module it used that is still in use stays.
int modprobe_remove(Session &s, Invocation &call, const ModuleDeps &deps)
{
    for (size_t i = 1; i < call.args.size(); i++) {
        const std::string name = module_name(call.args[i]);
        if (!loaded_names(s.board()).count(name)) {
            if (deps.known(name))
                continue;
            s.out.err("modprobe: module " + name + " not found in modules.dep\n");
            return 1;
        }
        auto unload = std::make_shared<ModprobeRemove>(call.process->pid, name);
        BoardCommand command;
        command.name = "modprobe";
        command.program = unload;
        command.show = [](const std::string &, bool) {};
        command.done = [&s, unload] {
            if (unload->error.empty())
                return 0;
            s.out.err("modprobe: " + unload->error + "\n");
            return 1;
        };
        int status = s.processes().run(*call.process, std::move(command), call.background);
        if (status != 0 || call.process->running)
            return status;
    }
    return 0;
}

int modprobe(Session &s, Invocation &call)
{
    AppletOptions options = parse_applet_options(call, "r");
    const bool remove = options.has('r');
    if (options.operands.empty())
        usage_error(call);
    // Both helpers read names from args[1] on, so the option words have to go first: "modprobe -r
    // drv" becomes modprobe, drv. Working on a copy keeps the process and leaves the caller's
    // arguments as they were.
    Invocation names = call;
    names.args = options.operands;
    names.args.insert(names.args.begin(), call.args[0]);
    // Shared because modprobe_load puts it into the state it hands to the process; modprobe_remove
    // uses it only within its own frame and takes a reference.
    const auto deps = std::make_shared<const ModuleDeps>(ModuleDeps::of_build());
    return remove ? modprobe_remove(s, names, *deps) : modprobe_load(s, names, deps);
}

const Command commands[] = {
    {"insmod", "insmod FILE [NAME=VALUE]...", "load a module (FILE by name: one of the build's)",
     Command::Process, insmod, false, false, true},
    {"rmmod", "rmmod [-wf] NAME...", "unload modules (-w: wait until they are unused, -f: force)",
     Command::Process, rmmod, false, false, true},
    {"lsmod", "lsmod", "list the loaded modules, their use counts and users", Command::Shell,
     lsmod},
    {"modprobe", "modprobe [-r] NAME [NAME=VALUE]...",
     "load a module of the build and what it needs (-r: unload it and what it alone used)",
     Command::Process, modprobe, false, false, true},
    {"modinfo", "modinfo FILE...", "show a module file's licence, description and parameters",
     Command::Shell, modinfo},
};

} // namespace

const CommandGroup module_commands = {"Modules", commands};

} // namespace tolmsh
