#include "real_kernel.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "initramfs.h"

namespace tolmsh::real
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

// The initramfs goes where rd_start says: this kernel reserves all memory below an initrd that
// -initrd would put at the top of RAM.
constexpr const char *initrd_address = "0x01000000";
constexpr const char *initrd_kernel_address = "0x81000000";

std::string read_whole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw BoardError("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool on_path(const std::string &program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// A program of the board in a directory of builds: an executable ELF file (not a directory, a
// script or the build's own files).
bool board_program(const fs::directory_entry &e)
{
    std::error_code ec;
    if (!e.is_regular_file(ec) || access(e.path().c_str(), X_OK) != 0)
        return false;
    std::ifstream in(e.path(), std::ios::binary);
    char magic[4] = {};
    in.read(magic, sizeof magic);
    return in && std::memcmp(magic, "\177ELF", 4) == 0;
}

// The initramfs: the agent as /init, its line and the console, the modules in /agent/modules,
// and /board, the tree the board's processes see (its /dev, the mount point of /proc, and its
// programs in /bin).
std::string make_initramfs(const KernelOptions &options)
{
    Initramfs fs;
    fs.file("init", read_whole(options.agent), 0755);
    fs.directory("dev");
    fs.char_device("dev/console", 5, 1);
    fs.char_device("dev/ttyS1", 4, 65);
    fs.directory("agent");
    fs.directory("agent/modules");
    for (const std::string &dir : options.module_dirs) {
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".ko")
                fs.file("agent/modules/" + e.path().filename().string(), read_whole(e.path()));
        if (ec)
            throw BoardError("cannot read the modules in " + dir + ": " + ec.message());
    }
    fs.directory("board");
    fs.directory("board/dev");
    fs.char_device("board/dev/console", 5, 1);
    fs.char_device("board/dev/null", 1, 3, 0666);
    fs.char_device("board/dev/tty", 5, 0, 0666);
    fs.directory("board/proc");
    fs.directory("board/bin");
    for (const std::string &dir : options.program_dirs) {
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(dir, ec))
            if (board_program(e))
                fs.file("board/bin/" + e.path().filename().string(), read_whole(e.path()), 0755);
        // Programs are optional: a board without them runs no `run`.
    }
    return fs.archive();
}

// A listening socket at path: qemu connects the board's second serial port to it.
int listen_at(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        throw BoardError("the agent's socket path is too long: " + path);
    std::strcpy(addr.sun_path, path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 ||
        listen(fd, 1) < 0) {
        int e = errno;
        if (fd >= 0)
            close(fd);
        throw BoardError("cannot listen for the board's line at " + path + ": " + std::strerror(e));
    }
    return fd;
}

} // namespace

RealKernel::RealKernel(const KernelOptions &options)
{
    fs::path vmlinux = fs::path(options.kit) / "vmlinux";
    if (!fs::exists(vmlinux))
        throw BoardError("no board kernel at " + vmlinux.string() +
                         " (give the board kit's directory)");
    if (!on_path(options.qemu))
        throw BoardError(options.qemu + " is missing (Debian package qemu-system-mips)");
    if (!fs::exists(options.agent))
        throw BoardError("no board agent at " + options.agent + " (the board target builds it)");

    char tmpl[] = "/tmp/tolm-real-XXXXXX";
    if (!mkdtemp(tmpl))
        throw BoardError(std::string("cannot make a directory for the board: ") +
                         std::strerror(errno));
    dir_ = tmpl;
    try {
        std::string initrd = make_initramfs(options);
        std::ofstream(dir_ + "/initrd.cpio", std::ios::binary) << initrd;
        int listener = listen_at(dir_ + "/agent.sock");
        try {
            start_qemu(options, std::to_string(initrd.size()));
        } catch (...) {
            close(listener);
            throw;
        }
        // qemu connects as it starts; a qemu that ends first (a bad option, no kernel) says why
        // in its log.
        auto deadline = std::chrono::steady_clock::now() + options.boot_timeout;
        int line = -1;
        while (line < 0) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 100) > 0)
                line = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            int status;
            if (line < 0 && waitpid(qemu_, &status, WNOHANG) == qemu_) {
                qemu_ = -1;
                close(listener);
                throw BoardError("qemu ended before the board came up: " + console());
            }
            if (line < 0 && std::chrono::steady_clock::now() >= deadline) {
                close(listener);
                throw BoardError("qemu did not connect the board's line in time");
            }
        }
        close(listener);
        agent_ = std::make_unique<AgentClient>(std::make_unique<AgentLink>(line));
        try {
            hello_ = agent_->hello(options.boot_timeout);
        } catch (const BoardError &e) {
            std::string log = console();
            if (log.size() > 2000)
                log = log.substr(log.size() - 2000);
            throw BoardError(std::string(e.what()) + "; the board's console ends:\n" + log);
        }
    } catch (...) {
        stop_qemu();
        fs::remove_all(dir_);
        throw;
    }
}

RealKernel::~RealKernel()
{
    try {
        power_off();
    } catch (const BoardError &) {
        stop_qemu();
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void RealKernel::start_qemu(const KernelOptions &options, const std::string &initrd_size)
{
    std::string kernel = (fs::path(options.kit) / "vmlinux").string();
    std::string loader =
        "loader,file=" + dir_ + "/initrd.cpio,addr=" + initrd_address + ",force-raw=on";
    std::string append = std::string("console=ttyS0 rdinit=/init rd_start=") +
                         initrd_kernel_address + " rd_size=" + initrd_size + " quiet";
    std::string console = "file:" + dir_ + "/console.log";
    std::string line = "socket,id=agent,path=" + dir_ + "/agent.sock";
    std::vector<std::string> args = {
        options.qemu,    "-M",      "malta",      "-m",      "128",      "-kernel", kernel,
        "-display",      "none",    "-no-reboot", "-nic",    "none",     "-vga",    "none",
        "-monitor",      "none",    "-serial",    console,   "-chardev", line,      "-serial",
        "chardev:agent", "-device", loader,       "-append", append};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw BoardError(std::string("cannot start qemu: ") + std::strerror(errno));
    if (pid == 0) {
        // The terminal's ^C and ^\ are the console's: they reach a board process, not the
        // board. The board goes when the console does, however it ends.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        int log = open((dir_ + "/qemu.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    qemu_ = pid;
}

void RealKernel::stop_qemu()
{
    if (qemu_ < 0)
        return;
    ::kill(qemu_, SIGKILL);
    waitpid(qemu_, nullptr, 0);
    qemu_ = -1;
}

std::string RealKernel::console() const
{
    std::string text;
    for (const char *name : {"/qemu.log", "/console.log"}) {
        std::ifstream in(dir_ + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    return text;
}

void RealKernel::power_off()
{
    if (qemu_ < 0)
        return;
    if (agent_)
        agent_->power_off();
    // The kernel halts the machine a moment after the agent's reply.
    for (int looks = 0; looks < 100; looks++) {
        if (waitpid(qemu_, nullptr, WNOHANG) == qemu_) {
            qemu_ = -1;
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
    stop_qemu();
}

} // namespace tolmsh::real
