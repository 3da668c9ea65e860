// File commands as busybox has them: mknod, rm, mkdir, ls, cat.

#include <algorithm>
#include <cstdio>

#include "language/arguments.h"
#include "commands/commands.h"
#include "commands/errno_names.h"
#include "language/script_error.h"
#include "commands/processes.h"
#include "session.h"
#include "commands/user_buffer.h"

#include <emu/fs.h>

#include <emu/fcntl.h>
#include <emu/stat.h>

namespace tolmsh
{

namespace
{

int mknod(Session &s, Invocation &call)
{
    unsigned mode = 0666;
    size_t i = 1;
    if (call.args.size() > 2 && call.args[1] == "-m") {
        mode = static_cast<unsigned>(number_argument(call, 2, "mode", 0, 07777));
        i = 3;
    }
    if (call.args.size() != i + 4 || call.args[i + 1] != "c")
        usage_error(call);
    const std::string &path = call.args[i];
    uint32_t major = static_cast<uint32_t>(number_argument(call, i + 2, "major", 0, 4095));
    uint32_t minor = static_cast<uint32_t>(number_argument(call, i + 3, "minor", 0, 0xfffff));
    long result = 0;
    s.processes().run(*call.process, "mknod", [&] {
        result =
            emu::sys_mknod(path.c_str(), emu::board_S_IFCHR | mode, emu::make_dev(major, minor));
    });
    if (result < 0) {
        s.out.err("mknod: " + path + ": " + error_text(result) + "\n");
        return 1;
    }
    return 0;
}

// rm and mkdir: one call for each path; a failure is reported and the other paths still go on.
template <typename Call>
int for_each_path(Session &s, Invocation &call, const std::string &name, const std::string &failed,
                  Call path_call)
{
    if (call.args.size() < 2)
        usage_error(call);
    int status = 0;
    for (size_t i = 1; i < call.args.size(); i++) {
        const std::string &path = call.args[i];
        long result = 0;
        s.processes().run(*call.process, name, [&] { result = path_call(path.c_str()); });
        if (result < 0) {
            s.out.err(name + ": " + failed + " '" + path + "': " + error_text(result) + "\n");
            status = 1;
        }
    }
    return status;
}

int rm(Session &s, Invocation &call)
{
    return for_each_path(s, call, "rm", "can't remove",
                         [](const char *path) { return emu::sys_unlink(path); });
}

int mkdir(Session &s, Invocation &call)
{
    return for_each_path(s, call, "mkdir", "can't create directory",
                         [](const char *path) { return emu::sys_mkdir(path, 0777); });
}

std::string mode_string(unsigned mode)
{
    std::string m = (mode & emu::board_S_IFMT) == emu::board_S_IFDIR   ? "d"
                    : (mode & emu::board_S_IFMT) == emu::board_S_IFCHR ? "c"
                                                                       : "-";
    const char *rwx = "rwxrwxrwx";
    for (int bit = 0; bit < 9; bit++)
        m += (mode & (0400u >> bit)) ? rwx[bit] : '-';
    return m;
}

std::string long_entry(const emu::NodeInfo &n)
{
    char line[512];
    if ((n.mode & emu::board_S_IFMT) == emu::board_S_IFCHR)
        snprintf(line, sizeof line, "%s    1 root     root     %4u, %3u %s",
                 mode_string(n.mode).c_str(), n.major, n.minor, n.name.c_str());
    else
        snprintf(line, sizeof line, "%s    1 root     root     %9lld %s",
                 mode_string(n.mode).c_str(), static_cast<long long>(n.size), n.name.c_str());
    return line;
}

int ls(Session &s, Invocation &call)
{
    bool long_form = false;
    std::vector<std::string> paths;
    for (size_t i = 1; i < call.args.size(); i++) {
        if (call.args[i] == "-l")
            long_form = true;
        else if (call.args[i].size() > 1 && call.args[i][0] == '-')
            usage_error(call);
        else
            paths.push_back(call.args[i]);
    }
    if (paths.empty())
        paths.push_back("/");
    int status = 0;
    for (size_t i = 0; i < paths.size(); i++) {
        const std::string &path = paths[i];
        emu::NodeInfo node;
        long result = emu::stat_node(path.c_str(), &node);
        std::vector<emu::NodeInfo> entries;
        if (result == 0 && (node.mode & emu::board_S_IFMT) == emu::board_S_IFDIR)
            result = emu::list_dir(path.c_str(), &entries);
        else if (result == 0)
            entries.push_back({path, node.mode, node.major, node.minor, node.size});
        if (result < 0) {
            s.out.err("ls: " + path + ": " + error_text(result) + "\n");
            status = 1;
            continue;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.name < b.name; });
        if (paths.size() > 1 && (node.mode & emu::board_S_IFMT) == emu::board_S_IFDIR)
            s.out.out((i > 0 ? "\n" : "") + path + ":\n");
        for (const emu::NodeInfo &e : entries)
            s.out.out((long_form ? long_entry(e) : e.name) + "\n");
    }
    return status;
}

int cat(Session &s, Invocation &call)
{
    if (call.args.size() < 2)
        usage_error(call);
    constexpr uint32_t chunk = 4096;
    UserBuffer buffer(call.process->pid, BufferSpec{}, chunk, "");
    int status = 0;
    for (size_t i = 1; i < call.args.size(); i++) {
        const std::string &path = call.args[i];
        long opened = 0, got = 0;
        std::string text;
        s.processes().run(*call.process, "cat", [&] {
            opened = emu::sys_open(path.c_str(), emu::board_O_RDONLY);
            if (opened < 0)
                return;
            while ((got = emu::sys_read(static_cast<int>(opened), buffer.address(), chunk)) > 0) {
                std::string part;
                if (!buffer.read(static_cast<size_t>(got), part))
                    break;
                text += part;
            }
            emu::sys_close(static_cast<int>(opened));
        });
        s.out.out(text);
        if (opened < 0) {
            s.out.err("cat: can't open '" + path + "': " + error_text(opened) + "\n");
            status = 1;
        } else if (got < 0) {
            s.out.err("cat: read error: " + error_text(got) + "\n");
            status = 1;
        }
    }
    return status;
}

const Command commands[] = {
    {"mknod", "mknod [-m MODE] PATH c MAJOR MINOR", "make a character device node",
     Command::Process, mknod},
    {"rm", "rm PATH...", "remove files or nodes", Command::Process, rm},
    {"mkdir", "mkdir DIR...", "make directories", Command::Process, mkdir},
    {"ls", "ls [-l] [PATH]...", "list directories (sorted by name)", Command::Shell, ls},
    {"cat", "cat FILE...", "print files", Command::Process, cat},
};

} // namespace

const CommandGroup file_commands = {"Files", commands};

} // namespace tolmsh
