#include "programs/host_programs.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board_call.h"
#include "commands/processes.h"
#include "host_numbers.h"
#include "language/script_error.h"
#include "programs/program_calls.h"
#include "session.h"
#include "socket_io.h"
#include "terminal/prompt_signals.h"

#include "board/board_numbers.h"

extern char **environ;

namespace tolmsh
{

namespace
{

// The kernel keeps this much of a process's name.
constexpr size_t max_name = 15;

// The most bytes a request carries: a buffer, or the poll entries of every descriptor.
constexpr std::uint32_t max_request = board_call::max_buffer;

std::string base_name(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, max_name);
}

// A name without a slash is one of the board's programs (the ones this build made), else one of
// the host's PATH.
std::string program_file(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return name;
    std::string board = std::string(TOLM_PROGRAM_DIR) + "/" + name;
    return access(board.c_str(), X_OK) == 0 ? board : name;
}

// The descriptor the program's library finds its socket on: high, out of the way of the numbers
// the program and the board hand out.
int socket_number()
{
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < 1024)
        return static_cast<int>(limit.rlim_cur) - 1;
    return 1023;
}

// The console's descriptors above 2 that a child would keep.
std::vector<int> inherited_fds()
{
    std::vector<int> fds;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return fds;
    const int own = dirfd(dir);
    while (dirent *e = readdir(dir)) {
        int fd = atoi(e->d_name);
        if (fd > 2 && fd != own && fcntl(fd, F_GETFD) == 0)
            fds.push_back(fd);
    }
    closedir(dir);
    return fds;
}

struct Spawned {
    pid_t pid = -1;
    int error = 0;
};

Spawned spawn_program(const std::vector<std::string> &argv, int socket, int output)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    const int number = socket_number();
    std::vector<std::string> env_text;
    std::string preload = TOLM_PRELOAD_LIBRARY;
    for (char **e = environ; *e; e++) {
        std::string v = *e;
        if (v.rfind("LD_PRELOAD=", 0) == 0)
            preload += ":" + v.substr(11);
        else if (v.rfind(std::string(board_call::socket_variable) + "=", 0) != 0)
            env_text.push_back(v);
    }
    env_text.push_back("LD_PRELOAD=" + preload);
    env_text.push_back(std::string(board_call::socket_variable) + "=" + std::to_string(number));
    std::vector<char *> env;
    for (std::string &v : env_text)
        env.push_back(v.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    posix_spawn_file_actions_adddup2(&actions, socket, number);
    // The console's own descriptors stay its own (a script it reads, a terminal's), so the
    // program's first open gets the number a board process's would.
    for (int fd : inherited_fds())
        if (fd != number)
            posix_spawn_file_actions_addclose(&actions, fd);
    // A process group of its own: the terminal's ^C is the console's, which sends it to the
    // board process of the program in the foreground, as a shell's terminal would.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    Spawned s;
    const std::string file = program_file(argv[0]);
    s.error = posix_spawnp(&s.pid, file.c_str(), &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return s;
}

} // namespace

HostPrograms::HostPrograms(Session &session) : session_(session) {}

HostPrograms::~HostPrograms()
{
    for (auto &p : programs_) {
        if (p->host_pid > 0) {
            ::kill(p->host_pid, SIGKILL);
            waitpid(p->host_pid, nullptr, 0);
        }
        if (p->socket >= 0)
            close(p->socket);
        if (p->output >= 0)
            close(p->output);
    }
}

HostProgram &HostPrograms::start(const std::vector<std::string> &argv, const std::string &name,
                                 bool foreground)
{
    const std::string process_name = name.empty() ? base_name(argv[0]) : name;
    if (process_name.empty())
        throw ScriptError("run: no program name in '" + argv[0] + "'");
    Process &process = session_.processes().create(process_name, nullptr);
    auto p = std::make_unique<HostProgram>();
    p->process = &process;
    p->foreground = foreground;
    int sockets[2], pipe_ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) < 0)
        throw ScriptError(std::string("run: socketpair: ") + strerror(errno));
    if (pipe2(pipe_ends, O_CLOEXEC) < 0) {
        close(sockets[0]);
        close(sockets[1]);
        throw ScriptError(std::string("run: pipe: ") + strerror(errno));
    }
    Spawned s = spawn_program(argv, sockets[1], pipe_ends[1]);
    close(sockets[1]);
    close(pipe_ends[1]);
    p->socket = sockets[0];
    p->output = pipe_ends[0];
    if (s.error != 0) {
        // As a shell's child that could not execute the program.
        session_.out.err("run: can't execute '" + argv[0] + "': " + strerror(s.error) + "\n");
        session_.board().exit_process(process.pid, 127);
        p->done = true;
        close(p->socket);
        close(p->output);
        p->socket = p->output = -1;
    } else {
        p->host_pid = s.pid;
    }
    programs_.push_back(std::move(p));
    return *programs_.back();
}

bool HostPrograms::step()
{
    bool progress = false;
    for (auto &p : programs_)
        if (!p->done)
            progress |= step(*p);
    return progress;
}

bool HostPrograms::step(HostProgram &p)
{
    // The board process ended (a signal): the program goes with it.
    if (session_.board().termination(p.process->pid)) {
        ::kill(p.host_pid, SIGKILL);
        end(p);
        return true;
    }
    if (p.in_call) {
        // While its call waits on the board the program sends nothing: what comes is its end
        // (killed on the host), which ends the call and the process too.
        pollfd fd = {p.socket, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0)
            return false;
        end(p);
        return true;
    }
    for (;;) {
        if (ending_signal())
            return false; // the session ends, and the program with it
        if (p.foreground && interrupt_pending()) {
            clear_interrupt();
            session_.board().kill(p.process->pid, board_SIGINT);
            return true;
        }
        // At a terminal the wait looks at the flags again now and then: a ^C may come just
        // before it begins.
        pollfd fds[] = {{p.socket, POLLIN, 0}, {p.output, POLLIN, 0}};
        if (poll(fds, 2, session_.interactive() ? 100 : -1) < 0) {
            if (errno != EINTR)
                throw ScriptError(std::string("run: poll: ") + strerror(errno));
            continue;
        }
        // What the program printed before its call shows before it.
        if (fds[1].revents & (POLLIN | POLLHUP))
            show_output(p, false);
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            serve(p);
            return true;
        }
    }
}

void HostPrograms::serve(HostProgram &p)
{
    board_call::Request rq;
    std::string data;
    const size_t got = board_call::receive_all(p.socket, &rq, sizeof rq);
    if (got == 0) {
        end(p); // the program is ending
        return;
    }
    if (got < sizeof rq || rq.len > max_request ||
        (data.resize(rq.len), board_call::receive_all(p.socket, data.data(), rq.len) < rq.len)) {
        // What is no request comes from no library of the board's: the program is ended.
        ::kill(p.host_pid, SIGKILL);
        end(p);
        return;
    }
    show_output(p, false);
    HostProgram *program = &p;
    CallReply reply = [program](long result, const std::string &bytes) {
        board_call::Reply rp{static_cast<std::int32_t>(result),
                             static_cast<std::uint32_t>(bytes.size())};
        // A program that is gone shows its end next.
        board_call::send_all(program->socket, &rp, sizeof rp);
        board_call::send_all(program->socket, bytes.data(), bytes.size());
        program->in_call = false;
    };
    p.in_call = true;
    try {
        SystemCall sc = program_call(session_, *p.process, rq, data, reply);
        session_.processes().call(*p.process, std::move(sc), true);
    } catch (const ScriptError &e) {
        session_.out.err(e.what() + std::string("\n"));
        reply(-board_EIO, "");
    }
}

void HostPrograms::show_output(HostProgram &p, bool all)
{
    while (p.output >= 0) {
        pollfd fd = {p.output, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || !(fd.revents & (POLLIN | POLLHUP)))
            break;
        char buf[4096];
        ssize_t n = read(p.output, buf, sizeof buf);
        if (n == 0) {
            // Closed by the program: no more output, and nothing more to wait for there.
            close(p.output);
            p.output = -1;
        }
        if (n <= 0)
            break;
        p.partial.append(buf, static_cast<size_t>(n));
    }
    const std::string prefix = session_.processes().prefix(*p.process);
    size_t at = 0;
    for (size_t nl; (nl = p.partial.find('\n', at)) != std::string::npos; at = nl + 1)
        session_.out.line(prefix + p.partial.substr(at, nl + 1 - at));
    p.partial.erase(0, at);
    if (all && !p.partial.empty()) {
        session_.out.line(prefix + p.partial + "\n");
        p.partial.clear();
    }
}

void HostPrograms::end(HostProgram &p)
{
    int status = 0;
    while (waitpid(p.host_pid, &status, 0) < 0 && errno == EINTR) {
    }
    p.host_pid = -1;
    show_output(p, true);
    close(p.socket);
    if (p.output >= 0)
        close(p.output);
    p.socket = p.output = -1;
    p.done = true;
    const Pid pid = p.process->pid;
    if (session_.board().termination(pid))
        return;
    if (WIFEXITED(status)) {
        session_.board().exit_process(pid, WEXITSTATUS(status));
        return;
    }
    // Killed on the host (a fault, a signal from outside): the board process dies of the same
    // signal, or of SIGKILL where it would not.
    int sig = host_numbers::board_signal(WTERMSIG(status));
    if (sig != 0)
        session_.board().kill(pid, sig);
    session_.board().settle();
    if (!session_.board().termination(pid))
        session_.board().kill(pid, board_SIGKILL);
}

} // namespace tolmsh
