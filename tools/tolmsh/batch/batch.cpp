#include "batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "batch/batch_board.h"
#include "batch/put_back.h"
#include "board/board_factory.h"
#include "language/script.h"
#include "language/sources.h"
#include "script_run.h"
#include "session.h"
#include "terminal/output.h"

namespace fs = std::filesystem;

namespace tolmsh
{

namespace
{

// Kernel code that keeps the CPU this long ends the boot.
constexpr unsigned long stuck_seconds = 10;

// The headlines of the kernel's reports of its own faults.
bool kernel_report(const std::string &text)
{
    static const char *const marks[] = {
        "BUG:",
        "WARNING:",
        "INFO:",
        "ODEBUG",
        "corruption",
        "slab error",
        "hung task",
        "soft lockup",
        "Oops",
        "kernel BUG at",
        "Unable to handle kernel",
    };
    for (const char *m : marks)
        if (text.find(m) != std::string::npos)
            return true;
    return false;
}

// Why a board that went away went, as its kernel's console says: the last panic line, or "".
std::string panic_line(Board &board)
{
    static const std::string mark = "Kernel panic - not syncing: ";
    std::string text;
    try {
        for (const ConsoleText &piece : board.take_console_output())
            text += piece.text;
    } catch (const BoardError &) {
        return "";
    }
    size_t at = text.rfind(mark);
    if (at == std::string::npos)
        return "";
    size_t end = text.find_first_of("\r\n", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A script's lines, the one read last kept to name what a stopped board was doing.
class TracedSource : public LineSource
{
  public:
    explicit TracedSource(LineSource &source) : source_(source) {}
    bool next(std::string &line) override
    {
        bool more = source_.next(line);
        if (more)
            last = line;
        return more;
    }
    std::string name() const override { return source_.name(); }
    std::string last;

  private:
    LineSource &source_;
};

std::string out_name(const std::string &script)
{
    fs::path p(script);
    std::string rel = p.lexically_normal().string();
    if (p.is_absolute() || rel.starts_with(".."))
        rel = p.filename().string();
    if (rel.ends_with(".tsh"))
        rel.resize(rel.size() - 4);
    return rel;
}

bool write_text(const fs::path &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Standard output and error sent to a file while it lives.
class Redirect
{
  public:
    explicit Redirect(const fs::path &path)
    {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        saved_out_ = dup(STDOUT_FILENO);
        saved_err_ = dup(STDERR_FILENO);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~Redirect()
    {
        if (saved_out_ < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out_, STDOUT_FILENO);
        dup2(saved_err_, STDERR_FILENO);
        close(saved_out_);
        close(saved_err_);
    }
    Redirect(const Redirect &) = delete;
    Redirect &operator=(const Redirect &) = delete;

  private:
    int saved_out_ = -1, saved_err_ = -1;
};

struct ScriptRun {
    bool ran = false; // to its end, with a status
    int status = 0;
    std::vector<std::string> unclean;
    std::string stopped; // why the board is gone
    std::string line;    // the line running then
};

ScriptRun run_script(Board &board, const BootTree &booted, const std::string &script,
                     const fs::path &out)
{
    ScriptRun r;
    FILE *file = std::fopen(script.c_str(), "r");
    if (!file) {
        r.ran = true;
        r.status = exit_script_error;
        write_text(out, "tolmsh: can't open '" + script + "': " + std::strerror(errno) + "\n");
        return r;
    }
    std::uint64_t mark = board.log_mark();
    {
        Redirect to(out);
        FileSource file_source(file, script.substr(script.find_last_of('/') + 1));
        TracedSource source(file_source);
        auto lent = std::make_unique<BatchBoard>(board);
        BatchBoard &b = *lent;
        try {
            Output output;
            Session session(output, std::move(lent));
            r.status = run_to_end(session, source);
            r.unclean = b.left();
            if (b.gone())
                r.stopped = "the board is gone";
            r.ran = !b.gone();
        } catch (const BoardError &e) {
            r.stopped = e.what();
        }
        if (!r.ran)
            r.line = source.last;
    }
    if (!r.ran) {
        if (std::string panic = panic_line(board); !panic.empty())
            r.stopped += " (" + panic + ")";
        return r;
    }
    for (const LogLine &l : board.log_since(mark))
        if (kernel_report(l.text))
            r.unclean.push_back("the kernel reported: " + l.text);
    empty_tree(board, booted, r.unclean);
    board.log_clear();
    return r;
}

} // namespace

int run_batch(const std::string &kernel, const std::string &outdir,
              const std::vector<std::string> &scripts)
{
    size_t next = 0;
    for (int boot = 1; next < scripts.size(); boot++) {
        std::string why;
        std::unique_ptr<Board> board = make_board(kernel, why);
        if (!board) {
            std::fprintf(stderr, "tolmsh: %s\n", why.c_str());
            return exit_script_error;
        }
        BootTree booted;
        try {
            prepare_real_board(*board, stuck_seconds);
            booted = boot_tree(*board);
        } catch (const BoardError &e) {
            std::fprintf(stderr, "tolmsh: %s\n", e.what());
            return exit_script_error;
        }
        while (next < scripts.size()) {
            const std::string &script = scripts[next++];
            fs::path out = fs::path(outdir) / (out_name(script) + ".out");
            fs::path status = fs::path(outdir) / (out_name(script) + ".status");
            std::error_code ec;
            fs::create_directories(out.parent_path(), ec);
            fs::remove(status, ec);
            if (!write_text(out, "")) {
                std::fprintf(stderr, "tolmsh: cannot write %s\n", out.c_str());
                return exit_script_error;
            }
            ScriptRun r;
            try {
                r = run_script(*board, booted, script, out);
            } catch (const BoardError &e) {
                // While the board was put back after it.
                r.ran = true;
                r.unclean.push_back(e.what());
            }
            if (r.ran && !write_text(status, std::to_string(r.status) + "\n")) {
                std::fprintf(stderr, "tolmsh: cannot write %s\n", status.c_str());
                return exit_script_error;
            }
            if (!r.ran) {
                std::fprintf(stderr, "tolmsh: %s stopped the board%s (boot %d): %s\n",
                             script.c_str(), r.line.empty() ? "" : (" in '" + r.line + "'").c_str(),
                             boot, r.stopped.c_str());
                break;
            }
            if (!r.unclean.empty()) {
                std::fprintf(stderr, "tolmsh: %s left the board unclean (boot %d):\n",
                             script.c_str(), boot);
                for (const std::string &u : r.unclean)
                    std::fprintf(stderr, "    %s\n", u.c_str());
                break;
            }
        }
        try {
            board->power_off();
        } catch (const BoardError &) {
        }
    }
    return exit_ok;
}

} // namespace tolmsh
