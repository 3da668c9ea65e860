// The prompt as a person meets it: tolmsh on a pseudo-terminal, keys typed into it, the screen
// read back. Each exchange waits for the text it expects, with a generous bound, never for a time.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{

// What a whole exchange may take on a loaded machine: far more than it needs.
constexpr auto patience = std::chrono::seconds(60);

class Prompt
{
  public:
    explicit Prompt(const std::string &home, unsigned short columns = 80,
                    const std::vector<std::string> &args = {})
    {
        std::vector<char *> argv = {const_cast<char *>("tolmsh")};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("TERM", "xterm", 1);
            setenv("HOME", home.c_str(), 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execv(TOLMSH_PATH, argv.data());
            _exit(127);
        }
        if (pid_ > 0)
            tcgetattr(master_, &at_start_);
    }
    ~Prompt()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }
    bool started() const { return pid_ > 0; }

    void type(const std::string &keys)
    {
        for (size_t done = 0; done < keys.size();) {
            ssize_t n = write(master_, keys.data() + done, keys.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    }

    // Reads until the screen shows text after what earlier calls took; returns all read up to and
    // including it. Fails the test if it does not come.
    std::string expect(const std::string &text)
    {
        auto until = std::chrono::steady_clock::now() + patience;
        for (;;) {
            size_t found = screen_.find(text);
            if (found != std::string::npos) {
                std::string upto = screen_.substr(0, found + text.size());
                screen_.erase(0, found + text.size());
                return upto;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) {
                ADD_FAILURE() << "the screen never showed \"" << text << "\"; it showed \""
                              << screen_ << "\"";
                return screen_;
            }
        }
    }

    // The way tolmsh ended.
    int wait_end()
    {
        // Its last output is read so that it never waits on a full terminal.
        while (read_some(100)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return status;
    }

    void signal(int sig) { kill(pid_, sig); }
    termios settings() const
    {
        termios now{};
        tcgetattr(master_, &now);
        return now;
    }
    const termios &settings_at_start() const { return at_start_; }

  private:
    bool read_some(int timeout_ms)
    {
        pollfd p = {master_, POLLIN, 0};
        int ready = poll(&p, 1, timeout_ms);
        if (ready <= 0)
            return false;
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0)
            return false; // the session's side closed
        screen_.append(buf, static_cast<size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string screen_;
    termios at_start_{};
};

class PromptTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char dir[] = "/tmp/tolmsh-home-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home = dir;
    }
    void TearDown() override
    {
        std::string history = home + "/.tolmsh_history";
        unlink(history.c_str());
        rmdir(home.c_str());
    }
    std::string home;
};

const char prompt[] = "~ # ";

TEST_F(PromptTest, InterruptEndsALongSleepAndLeavesTheBoard)
{
    Prompt p(home);
    ASSERT_TRUE(p.started());
    p.expect(prompt);
    p.type("insmod vfs_probe.ko major=240\r");
    p.expect(prompt);
    // Years of the board's time: only ^C ends it.
    p.type("sleep 100000000\r");
    p.expect("sleep 100000000\r\n");
    p.type("\003");
    p.expect(prompt);
    p.type("echo $?\r");
    p.expect("\r\n130\r\n");
    p.expect(prompt);
    p.type("lsmod\r");
    std::string shown = p.expect(prompt);
    EXPECT_NE(shown.find("\r\nvfs_probe "), std::string::npos) << shown;
    // ^C on the line being typed drops it.
    p.type("echo dropped\003");
    p.expect("^C");
    p.expect(prompt);
    p.type("echo kept\r");
    shown = p.expect("\r\nkept\r\n");
    EXPECT_EQ(shown.find("\r\ndropped"), std::string::npos) << shown;
    p.expect(prompt);
    p.type("exit\r");
    int status = p.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(PromptTest, InterruptAfterASoftLockupGivesThePromptBackToAnUnusableBoard)
{
    Prompt p(home);
    ASSERT_TRUE(p.started());
    p.expect(prompt);
    p.type("set softlockup 1\r");
    p.expect(prompt);
    p.type("insmod hog.ko\r");
    p.expect(prompt);
    p.type("mknod /dev/hog c 241 0\r");
    p.expect(prompt);
    p.type("fd = open /dev/hog O_RDONLY\r");
    p.expect(prompt);
    p.type("ioctl $fd 0x20006801\r");
    p.expect("BUG: soft lockup - CPU#0 stuck for");
    p.expect("epc   : hog.ko+0x");
    p.expect("sh in ioctl(3, _IOC(_IOC_NONE, 0x68, 0x1, 0), ...) never gives it up");
    p.expect("^C gives the prompt back");
    p.type("\003");
    p.expect(prompt);
    p.type("lsmod\r");
    p.expect("lsmod: the board runs nothing more, its CPU is stuck (sh in ioctl(3, ");
    p.expect("exit or ^D ends the session");
    p.expect(prompt);
    p.type("\004");
    int status = p.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

TEST_F(PromptTest, InterruptEndsAProgramRunningItsOwnCode)
{
    Prompt p(home);
    ASSERT_TRUE(p.started());
    p.expect(prompt);
    // A host program that never calls the board: ^C reaches it through its board process.
    p.type("run -n sleeper sleep 100000\r");
    p.expect("run -n sleeper sleep 100000\r\n");
    p.type("\003");
    p.expect("[sleeper] +++ killed by SIGINT +++\r\n");
    p.expect(prompt);
    p.type("echo $?\r");
    p.expect("\r\n130\r\n");
    p.expect(prompt);
    p.type("exit\r");
    int status = p.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(PromptTest, InterruptEndsABoardCommandWaitingInTheForeground)
{
    Prompt p(home);
    ASSERT_TRUE(p.started());
    p.expect(prompt);
    for (const char *line : {"insmod board_events.ko\r", "insmod tolm.ko\r",
                             "mknod /dev/tolm0 c $(cat /proc/driver/tolm) 0\r"}) {
        p.type(line);
        p.expect(prompt);
    }
    // cat holds the prompt while it waits on the message channel, and shows what it read so far.
    p.type("cat /proc/driver/tolm /dev/tolm0\r");
    p.expect("[cat] 254");
    p.type("\003");
    p.expect("[cat] +++ killed by SIGINT +++\r\n");
    p.expect(prompt);
    p.type("echo $?\r");
    p.expect("\r\n130\r\n");
    p.expect(prompt);
    p.type("ps\r");
    std::string shown = p.expect(prompt);
    EXPECT_EQ(shown.find(" cat\r\n"), std::string::npos) << shown;
    p.type("exit\r");
    int status = p.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(PromptTest, ALineWiderThanTheTerminalEditsAndRuns)
{
    Prompt p(home, 40);
    ASSERT_TRUE(p.started());
    p.expect(prompt);
    const std::string text(195, 'a');
    // 200 characters on a 40-column terminal; then to the start, past "echo ", an insertion, and
    // to the end for another.
    p.type("echo " + text);
    p.type("\001\033[C\033[C\033[C\033[C\033[CX\005Z\r");
    std::string shown = p.expect("\r\nX" + text + "Z\r\n");
    // Each key shows what it changed, not the whole line again.
    EXPECT_LT(shown.size(), 1000u) << shown;
}

TEST_F(PromptTest, BackspaceErasesAWholeCharacter)
{
    Prompt p(home);
    ASSERT_TRUE(p.started());
    p.expect(prompt);
    p.type("echo a\xc3\xa9\x7f"
           "b\r");
    p.expect("\r\nab\r\n");
}

TEST_F(PromptTest, KernelMessagesShowAtThePrompt)
{
    Prompt p(home);
    ASSERT_TRUE(p.started());
    p.expect(prompt);
    // Below the console log level, as the board's serial console prints them.
    p.type("insmod unknown_symbol.ko\r");
    p.expect("\r\nunknown_symbol: Unknown symbol no_such_function\r\n");
    p.expect(prompt);
    // One made while a line is typed comes above the line, which is shown again after it. The
    // keys typed are read before the board's clock moves on to the timer's tick.
    p.type("insmod timed_ref.ko hold_ms=10\recho par");
    p.expect("timed_ref: reference dropped\r\n");
    p.expect("echo par");
    p.type("t\r");
    p.expect("\r\npart\r\n");
    // dmesg -n 1 leaves only emergencies.
    p.expect(prompt);
    p.type("dmesg -n 1\r");
    p.expect("dmesg -n 1\r\n");
    p.expect(prompt);
    p.type("insmod unknown_symbol.ko\r");
    std::string shown = p.expect("insmod: can't insert");
    EXPECT_EQ(shown.find("Unknown symbol"), std::string::npos) << shown;
}

TEST_F(PromptTest, TheTerminalIsPutBackWhenASignalEndsTheSession)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        Prompt p(home);
        ASSERT_TRUE(p.started());
        p.expect(prompt);
        p.type("ech");
        p.expect("ech");
        // While a line is typed the terminal is the editor's.
        EXPECT_EQ(p.settings().c_lflag & ICANON, 0u);
        p.signal(sig);
        int status = p.wait_end();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
        termios after = p.settings();
        EXPECT_EQ(after.c_lflag, p.settings_at_start().c_lflag) << sig;
        EXPECT_EQ(after.c_iflag, p.settings_at_start().c_iflag) << sig;
    }
}

TEST_F(PromptTest, TheShellOutlivesSigtermButNotSigkill)
{
    Prompt p(home);
    ASSERT_TRUE(p.started());
    p.expect(prompt);
    p.type("kill sh\r");
    p.expect("kill sh\r\n");
    p.expect(prompt);
    p.type("kill -INT sh\r");
    p.expect("kill -INT sh\r\n");
    p.expect(prompt);
    p.type("echo alive\r");
    p.expect("\r\nalive\r\n");
    p.type("kill -9 sh\r");
    p.expect("+++ killed by SIGKILL +++");
    int status = p.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + 9) << status;
}

TEST_F(PromptTest, HistoryAndCompletion)
{
    {
        Prompt p(home);
        ASSERT_TRUE(p.started());
        p.expect(prompt);
        p.type("echo from before\r");
        p.expect("\r\nfrom before\r\n");
        // Keys typed while a command runs are the terminal's: ^D waits for the prompt.
        p.expect(prompt);
        p.type("\004");
        p.wait_end();
    }
    Prompt p(home);
    ASSERT_TRUE(p.started());
    p.expect(prompt);
    // The last session's line, with Up.
    p.type("\033[A\r");
    p.expect("\r\nfrom before\r\n");
    p.expect(prompt);
    // Tab completes a command name and a board path.
    p.type("ec\t/proc/dev\t\r");
    p.expect("\r\n/proc/devices\r\n");
    p.expect(prompt);
    // A quote left open goes on after "> ".
    p.type("echo 'one\r");
    p.expect("\r\n> ");
    p.type("two'\r");
    p.expect("\r\none\r\ntwo\r\n");
}

// What the console needs to boot the board's real kernel: "" when all is there, else what is
// missing.
std::string missing_for_real_kernel()
{
    namespace fs = std::filesystem;
    const std::string source = TOLM_SOURCE_DIR;
    std::string missing;
    if (!fs::exists(source + "/../shared/board-linux-2.6.32/vmlinux"))
        missing += " the board kit (../shared/board-linux-2.6.32)";
    if (std::system("command -v qemu-system-mips >/dev/null 2>&1") != 0)
        missing += " qemu-system-mips";
    // The board target's real_kernel/prompt gives the agent and the modules it built; the host
    // suite alone does not boot a board.
    const char *agent = std::getenv("TOLM_BOARD_AGENT");
    if (!agent || !fs::exists(agent) || !std::getenv("TOLM_BOARD_MODULES"))
        missing += " the board target's agent and modules (ctest --preset board -R "
                   "real_kernel/prompt gives them)";
    return missing;
}

// One boot of the real kernel: the same prompt, its strace lines and log, a blocked call
// interrupted, the terminal's ^C, history and completion.
TEST_F(PromptTest, TheRealKernelGivesTheSamePrompt)
{
    const std::string missing = missing_for_real_kernel();
    if (!missing.empty())
        GTEST_SKIP() << "the real kernel's prompt needs:" << missing;
    Prompt p(home, 80, {"--kernel", "real"});
    ASSERT_TRUE(p.started());
    p.expect("tolmsh: the real kernel's console;");
    p.expect(prompt);
    p.type("set log on\r");
    p.expect(prompt);
    p.type("insmod board_events.ko\r");
    p.expect(prompt);
    p.type("insmod tolm.ko\r");
    p.expect("\r\nkernel: <6>tolm V:");
    p.expect(prompt);
    p.type("mknod /dev/tolm0 c $(cat /proc/driver/tolm) 0\r");
    p.expect(prompt);
    p.type("proc r\r");
    p.expect(prompt);
    p.type("r: open /dev/tolm0 O_RDONLY\r");
    p.expect("\r\n[r] open(\"/dev/tolm0\", O_RDONLY) = 3\r\n");
    p.expect(prompt);
    // A call blocked in the real kernel ends with the signal that interrupts it.
    p.type("r: read 3 84 &\r");
    p.expect("\r\n[r] read(3, <unfinished ...>\r\n");
    p.expect(prompt);
    p.type("kill -INT r\r");
    p.expect("[r] +++ killed by SIGINT +++\r\n");
    p.expect(prompt);
    // ^C drops the line being typed; it is the console's, not the board's, which answers after.
    p.type("echo dropped\003");
    p.expect("^C");
    p.expect(prompt);
    p.type("lsmod\r");
    std::string shown = p.expect(prompt);
    EXPECT_NE(shown.find("\r\ntolm "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("dropped"), std::string::npos) << shown;
    // Up gives the last line again; Tab completes a command and a path of the board.
    p.type("\033[A\r");
    p.expect("\r\nboard_events ");
    p.expect(prompt);
    p.type("ec\t/proc/dev\t\r");
    p.expect("\r\n/proc/devices\r\n");
    p.expect(prompt);
    p.type("exit\r");
    int status = p.wait_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
