// File commands as busybox has them: mknod, rm, mkdir, ls, cat.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "commands/applet_options.h"
#include "commands/console_output.h"
#include "commands/file_mode.h"
#include "language/arguments.h"
#include "commands/commands.h"
#include "commands/errno_names.h"
#include "language/script_error.h"
#include "commands/processes.h"
#include "session.h"
#include "commands/user_buffer.h"
#include "board/board_numbers.h"
#include "commands/one_call.h"

namespace tolmsh
{

namespace
{

int mknod(Session &s, Invocation &call)
{
    AppletOptions options = parse_applet_options(call, "m:");
    unsigned mode = 0666;
    if (options.has('m') && !parse_file_mode(options.value('m'), 0666, mode))
        throw ScriptError("mknod: invalid mode '" + options.value('m') + "'");
    const std::vector<std::string> &operands = options.operands;
    if (operands.size() != 4 || operands[1] != "c")
        usage_error(call);
    const std::string &path = operands[0];
    Invocation numbers = call;
    numbers.args = {call.args[0], operands[2], operands[3]};
    uint32_t major = static_cast<uint32_t>(number_argument(numbers, 1, "major", 0, 4095));
    uint32_t minor = static_cast<uint32_t>(number_argument(numbers, 2, "minor", 0, 0xfffff));
    long result = run_one_call(s, *call.process, "mknod", board_NR_mknod, {path},
                               {board_S_IFCHR | mode, make_dev(major, minor)});
    if (result < 0) {
        s.out.err("mknod: " + path + ": " + error_text(result) + "\n");
        return 1;
    }
    return 0;
}

// rm and mkdir: one call (unlink, mkdir with the mode) for each path; a failure is reported and
// the other paths still go on. A failure that `ignored` accepts is none.
int for_each_path(Session &s, Invocation &call, const std::vector<std::string> &paths,
                  const std::string &failed, int number, unsigned mode, long ignored = 0)
{
    const std::string &name = call.args[0];
    int status = 0;
    for (const std::string &path : paths) {
        long result = run_one_call(s, *call.process, name, number, {path}, {mode});
        if (result < 0 && result != ignored) {
            s.out.err(name + ": " + failed + " '" + path + "': " + error_text(result) + "\n");
            status = 1;
        }
    }
    return status;
}

// rm [-f]: -f says nothing of a path that is not there, and needs none.
int rm(Session &s, Invocation &call)
{
    AppletOptions options = parse_applet_options(call, "f");
    bool force = options.has('f');
    if (options.operands.empty() && !force)
        usage_error(call);
    return for_each_path(s, call, options.operands, "can't remove", board_NR_unlink, 0,
                         force ? -board_ENOENT : 0);
}

// The directories leading to path, then path: "/a", "/a/b" for "/a/b".
std::vector<std::string> with_parents(const std::string &path)
{
    std::vector<std::string> all;
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (path[slash - 1] != '/')
            all.push_back(path.substr(0, slash));
    all.push_back(path);
    return all;
}

// mkdir [-p] [-m MODE]: -p makes the parents too and accepts directories that exist.
int mkdir(Session &s, Invocation &call)
{
    AppletOptions options = parse_applet_options(call, "m:p");
    unsigned mode = 0777;
    if (options.has('m') && !parse_file_mode(options.value('m'), 0777, mode))
        throw ScriptError("mkdir: invalid mode '" + options.value('m') + "'");
    if (options.operands.empty())
        usage_error(call);
    if (!options.has('p'))
        return for_each_path(s, call, options.operands, "can't create directory", board_NR_mkdir,
                             mode);
    // The parents that -p makes get the usual mode; MODE is the last directory's.
    int status = 0;
    for (const std::string &path : options.operands) {
        for (const std::string &step : with_parents(path)) {
            long result = run_one_call(s, *call.process, "mkdir", board_NR_mkdir, {step},
                                       {step == path ? mode : 0777});
            // Only a directory that is there already will do; a file in the way will not.
            NodeInfo node;
            if (result == -board_EEXIST && s.board().stat(step, node) == 0 &&
                (node.mode & board_S_IFMT) == board_S_IFDIR)
                continue;
            if (result < 0) {
                s.out.err("mkdir: can't create directory '" + step + "': " + error_text(result) +
                          "\n");
                status = 1;
                break;
            }
        }
    }
    return status;
}

std::string long_entry(const NodeInfo &n)
{
    char line[512];
    if ((n.mode & board_S_IFMT) == board_S_IFCHR)
        snprintf(line, sizeof line, "%s    1 root     root     %4u, %3u %s",
                 mode_string(n.mode).c_str(), n.major, n.minor, n.name.c_str());
    else
        snprintf(line, sizeof line, "%s    1 root     root     %9lld %s",
                 mode_string(n.mode).c_str(), static_cast<long long>(n.size), n.name.c_str());
    return line;
}

// The entries ls shows of a directory: with -a also "." and ".." and the names that begin with a
// dot, which it hides otherwise.
long directory_entries(Board &board, const std::string &path, bool all,
                       std::vector<NodeInfo> &entries)
{
    long result = board.list_dir(path, entries);
    if (result < 0)
        return result;
    if (!all) {
        std::erase_if(entries, [](const NodeInfo &e) { return e.name[0] == '.'; });
        return 0;
    }
    NodeInfo self, parent;
    if (board.stat(path, self) == 0)
        entries.push_back({".", self.mode, self.major, self.minor, self.size});
    if (board.stat(path + "/..", parent) == 0)
        entries.push_back({"..", parent.mode, parent.major, parent.minor, parent.size});
    return 0;
}

// ls [-1adl]: -1 is how it lists anyway (one name a line), -d lists directories themselves.
int ls(Session &s, Invocation &call)
{
    AppletOptions options = parse_applet_options(call, "1adl");
    bool long_form = options.has('l'), all = options.has('a'), itself = options.has('d');
    std::vector<std::string> paths = options.operands;
    if (paths.empty())
        paths.push_back("/");
    int status = 0;
    for (size_t i = 0; i < paths.size(); i++) {
        const std::string &path = paths[i];
        NodeInfo node;
        long result = s.board().stat(path, node);
        bool directory = result == 0 && (node.mode & board_S_IFMT) == board_S_IFDIR;
        std::vector<NodeInfo> entries;
        if (directory && !itself)
            result = directory_entries(s.board(), path, all, entries);
        else if (result == 0)
            entries.push_back({path, node.mode, node.major, node.minor, node.size});
        if (result < 0) {
            s.out.err("ls: " + path + ": " + error_text(result) + "\n");
            status = 1;
            continue;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.name < b.name; });
        if (paths.size() > 1 && directory && !itself)
            s.out.out((i > 0 ? "\n" : "") + path + ":\n");
        for (const NodeInfo &e : entries)
            s.out.out((long_form ? long_entry(e) : e.name) + "\n");
    }
    return status;
}

constexpr uint32_t chunk = 4096;

// cat's code: for each file, open, read into its buffer until the end or an error, close. What it
// read and the errors it met are kept in order until they are shown.
class Cat : public UserProgram
{
  public:
    Cat(Board &board, Pid pid, const std::vector<std::string> &paths)
        : buffer_(board, pid, BufferSpec{}, chunk, ""), paths_(paths), strings_(board, pid, paths)
    {
    }

    bool next(Board &, std::optional<long> previous, Syscall &call) override
    {
        if (previous) {
            if (step_ == opening && *previous < 0) {
                fail("cat: can't open '" + paths_[file_] + "': " + error_text(*previous));
                file_++;
                return open_next(call);
            }
            if (step_ == opening) {
                fd_ = static_cast<std::uint32_t>(*previous);
            } else if (step_ == reading) {
                std::string part;
                if (*previous > 0 && buffer_.read(static_cast<size_t>(*previous), part)) {
                    pieces.push_back({false, part});
                } else {
                    if (*previous < 0)
                        fail("cat: read error: " + error_text(*previous));
                    step_ = closing;
                    call = {board_NR_close, {fd_}};
                    return true;
                }
            } else {
                file_++;
                return open_next(call);
            }
            step_ = reading;
            call = {board_NR_read, {fd_, buffer_.address(), chunk}};
            return true;
        }
        return open_next(call);
    }

    struct Piece {
        bool error;
        std::string text;
    };
    std::vector<Piece> pieces; // not yet shown
    int status = 0;

  private:
    bool open_next(Syscall &call)
    {
        if (file_ >= paths_.size())
            return false;
        step_ = opening;
        call = {board_NR_open, {strings_[file_], static_cast<std::uint32_t>(board_O_RDONLY)}};
        return true;
    }
    void fail(const std::string &message)
    {
        pieces.push_back({true, message + "\n"});
        status = 1;
    }

    // The buffer too stays with a read that blocks: the kernel fills it when the read goes on.
    UserBuffer buffer_;
    std::vector<std::string> paths_;
    UserStrings strings_;
    size_t file_ = 0;
    std::uint32_t fd_ = 0;
    enum { opening, reading, closing } step_ = opening;
};

int cat(Session &s, Invocation &call)
{
    if (call.args.size() < 2)
        usage_error(call);
    std::vector<std::string> paths(call.args.begin() + 1, call.args.end());
    // The code, once made in the process that runs it.
    auto cat = std::make_shared<std::shared_ptr<Cat>>();
    BoardCommand command;
    command.name = "cat";
    command.make = [&s, paths, cat](Pid pid) {
        *cat = std::make_shared<Cat>(s.board(), pid, paths);
        return *cat;
    };
    command.own_process = true;
    command.show = [&s, cat](const std::string &prefix, bool going_on) {
        Cat &program = **cat;
        for (const Cat::Piece &piece : program.pieces) {
            if (piece.error)
                s.out.err(prefix + piece.text);
            else if (going_on)
                show_process_text(s.out, prefix, piece.text);
            else
                s.out.out(piece.text);
        }
        program.pieces.clear();
    };
    command.done = [cat] { return (*cat)->status; };
    return s.processes().run(*call.process, std::move(command), call.background);
}

const Command commands[] = {
    {"mknod", "mknod [-m MODE] PATH c MAJOR MINOR",
     "make a character device node (MODE octal or as chmod has it)", Command::Process, mknod},
    {"rm", "rm [-f] PATH...", "remove files or nodes (-f: those that are there)", Command::Process,
     rm},
    {"mkdir", "mkdir [-p] [-m MODE] DIR...", "make directories (-p: with their parents)",
     Command::Process, mkdir},
    {"ls", "ls [-1adl] [PATH]...",
     "list directories sorted by name (-a: with dot names, -d: not their contents, -l: long)",
     Command::Shell, ls},
    {"cat", "cat FILE... [&]", "print files (&: in the background, as it reads)", Command::Process,
     cat, false, false, true},
};

} // namespace

const CommandGroup file_commands = {"Files", commands};

} // namespace tolmsh
