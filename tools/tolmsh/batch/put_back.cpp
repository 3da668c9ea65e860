#include "put_back.h"

#include <algorithm>
#include <cstdint>

#include "board/board.h"
#include "board/board_numbers.h"

namespace tolmsh
{

namespace
{

// A process of the board's own that makes calls whose arguments are strings.
class Helper
{
  public:
    Helper(Board &board, const std::string &name) : board_(board), pid_(board.spawn(name))
    {
        long at = board_.map(pid_, 0, page_size, prot_read | prot_write);
        if (at < 0)
            throw BoardError("cannot map a page for the board's own calls");
        page_ = static_cast<UserAddr>(at);
    }
    ~Helper()
    {
        try {
            board_.exit_process(pid_, 0);
        } catch (const BoardError &) {
        }
    }
    Helper(const Helper &) = delete;
    Helper &operator=(const Helper &) = delete;

    // The call, the string (when not empty) in the page as its first argument: its result.
    long call(int nr, const std::string &text, std::uint32_t a1 = 0, std::uint32_t a2 = 0)
    {
        Syscall c;
        c.number = nr;
        c.args[0] = a1;
        c.args[1] = a2;
        if (!text.empty()) {
            if (text.size() + 1 > page_size ||
                board_.poke(pid_, page_, text.c_str(), text.size() + 1) < 0)
                return -board_ENAMETOOLONG;
            c.args[0] = page_;
            c.args[1] = a1;
            c.args[2] = a2;
        }
        board_.start(pid_, c);
        board_.settle();
        std::optional<Outcome> end = board_.take_end(pid_);
        return end ? end->value : -board_EINTR;
    }

    // Writes text to the file at path, as `echo TEXT > PATH` does: write's result, or open's.
    long write_file(const std::string &path, const std::string &text)
    {
        const UserAddr data = page_ + page_size / 2;
        if (path.size() + 1 > page_size / 2 || text.size() > page_size / 2 ||
            board_.poke(pid_, data, text.data(), text.size()) < 0)
            return -board_ENAMETOOLONG;
        long fd = call(board_NR_open, path, board_O_WRONLY);
        if (fd < 0)
            return fd;
        Syscall w;
        w.number = board_NR_write;
        w.args[0] = static_cast<std::uint32_t>(fd);
        w.args[1] = data;
        w.args[2] = static_cast<std::uint32_t>(text.size());
        board_.start(pid_, w);
        board_.settle();
        std::optional<Outcome> end = board_.take_end(pid_);
        Syscall c;
        c.number = board_NR_close;
        c.args[0] = static_cast<std::uint32_t>(fd);
        board_.start(pid_, c);
        board_.settle();
        board_.take_end(pid_);
        return end ? end->value : -board_EINTR;
    }

  private:
    Board &board_;
    Pid pid_;
    UserAddr page_ = 0;
};

// The real board's first process (its agent), which nothing ends; the emulated board has none,
// and its pid 1 is the first session's shell.
bool is_init(const ProcessInfo &p)
{
    return p.pid == 1 && p.name == "init";
}

bool is_dir(unsigned mode)
{
    return (mode & board_S_IFMT) == board_S_IFDIR;
}

void remove_under(Helper &h, const std::string &dir, const std::vector<std::string> &keep,
                  Board &board, std::vector<std::string> &left)
{
    std::vector<NodeInfo> entries;
    if (board.list_dir(dir, entries) < 0)
        return;
    for (const NodeInfo &e : entries) {
        bool kept = false;
        for (const std::string &k : keep)
            kept |= e.name == k;
        if (kept)
            continue;
        std::string path = (dir == "/" ? "" : dir) + "/" + e.name;
        if (is_dir(e.mode)) {
            remove_under(h, path, {}, board, left);
            if (h.call(board_NR_rmdir, path) < 0)
                left.push_back("cannot remove " + path);
        } else if (h.call(board_NR_unlink, path) < 0) {
            left.push_back("cannot remove " + path);
        }
    }
}

} // namespace

void prepare_real_board(Board &board, unsigned long seconds)
{
    if (board.emulated())
        return;
    board.set_softlockup_thresh(seconds);
    Helper h(board, "sysctl");
    h.write_file("/proc/sys/kernel/softlockup_panic", "1\n");
    h.write_file("/proc/sys/kernel/panic", "1\n");
    // The kernel's messages stay in its log, off the console that processes write to (as
    // dmesg -n 1 keeps them).
    h.write_file("/proc/sys/kernel/printk", "1\n");
}

void kill_processes(Board &board, std::vector<std::string> &left)
{
    std::vector<ProcessInfo> killed;
    for (const ProcessInfo &p : board.processes())
        if (!p.kernel_thread && !is_init(p) && board.kill(p.pid, board_SIGKILL) == 0)
            killed.push_back(p);
    if (killed.empty())
        return;
    board.settle();
    for (const ProcessInfo &p : killed)
        if (board.kill(p.pid, 0) == 0)
            left.push_back("process " + std::to_string(p.pid) + " (" + p.name + ") will not end");
}

void unload_modules(Board &board, std::vector<std::string> &left)
{
    if (board.loaded_modules().empty())
        return;
    Helper h(board, "rmmod");
    // A module used by another goes in a later round, once its user has gone.
    for (bool progress = true; progress;) {
        progress = false;
        for (const LoadedModule &m : board.loaded_modules())
            progress |= h.call(board_NR_delete_module, m.name,
                               module_flag_nonblock | module_flag_excl) == 0;
    }
    for (const LoadedModule &m : board.loaded_modules())
        left.push_back("module '" + m.name + "' stays loaded");
}

BootTree boot_tree(Board &board)
{
    BootTree tree;
    board.list_dir("/", tree.root);
    board.list_dir("/dev", tree.dev);
    return tree;
}

void empty_tree(Board &board, const BootTree &booted, std::vector<std::string> &left)
{
    auto names = [](const std::vector<NodeInfo> &entries) {
        std::vector<std::string> list;
        for (const NodeInfo &e : entries)
            list.push_back(e.name);
        std::sort(list.begin(), list.end());
        return list;
    };
    std::vector<NodeInfo> root, dev;
    board.list_dir("/", root);
    board.list_dir("/dev", dev);
    // Most scripts leave something in /dev: the helper is made only when the tree is not as it
    // booted.
    if (names(root) == names(booted.root) && names(dev) == names(booted.dev))
        return;
    Helper h(board, "reset");
    remove_under(h, "/", names(booted.root), board, left);
    remove_under(h, "/dev", names(booted.dev), board, left);
    for (const NodeInfo &n : booted.dev) {
        std::string path = "/dev/" + n.name;
        NodeInfo info;
        if (is_dir(n.mode) || board.stat(path, info) == 0)
            continue;
        // The kernel's device number as mknod takes it: minor's low byte, major, minor's rest.
        std::uint32_t number = (n.minor & 0xff) | (n.major << 8) | ((n.minor & ~0xffu) << 12);
        // (Under the helper's umask, as a shell's mknod makes it.)
        if (h.call(board_NR_mknod, path, n.mode, number) < 0)
            left.push_back("cannot make " + path);
    }
}

} // namespace tolmsh
