// One run of a sweep, in its own process: the script with one fault point failing, then the
// board's invariants checked.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "board_stuck.h"
#include "language/script.h"
#include "language/sources.h"
#include "session.h"
#include "sweep/board_checks.h"
#include "sweep/message_ledger.h"
#include "sweep/sweep.h"
#include "terminal/output.h"

#include "board/emulation.h"
#include "commands/emulated_only.h"

namespace tolmsh
{

namespace
{

// The script's lines, noting how many fault points had passed when each began. An error of the
// console does not end the run, as at the prompt: after a point failed, a later line may name a
// descriptor that never came, and the lines after it still have paths to show.
class CountingSource : public LineSource
{
  public:
    struct Start {
        unsigned line;
        std::string text;
        size_t points_before;
    };

    CountingSource(FILE *file, std::string name, Emulation &board)
        : inner_(file, std::move(name)), board_(board)
    {
    }
    bool next(std::string &line) override
    {
        if (!inner_.next(line))
            return false;
        starts.push_back(Start{++line_, line, board_.fault_points_passed().size()});
        return true;
    }
    std::string name() const override { return inner_.name(); }
    bool interactive() const override { return true; }

    std::vector<Start> starts;

  private:
    FileSource inner_;
    Emulation &board_;
    unsigned line_ = 0;
};

const char *kind_name(FaultPoint::Kind k)
{
    switch (k) {
    case FaultPoint::kmalloc:
        return "kmalloc";
    case FaultPoint::user_copy:
        return "copy";
    case FaultPoint::sleep:
        return "sleep";
    }
    return "?";
}

void finding(const std::string &text)
{
    std::string line = "@sweep " + text + "\n";
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

} // namespace

int run_sweep_point(const std::string &script, unsigned long point)
{
    FILE *file = fopen(script.c_str(), "r");
    if (!file) {
        fprintf(stderr, "tolmsh: can't open '%s': %s\n", script.c_str(), strerror(errno));
        return exit_script_error;
    }
    std::vector<std::string> broken;
    std::vector<FaultPoint> points;
    std::vector<CountingSource::Start> starts;
    {
        Output output;
        Session session(output);
        Emulation &board = emulation(session, "--sweep", EmulatedOnly::injected_faults);
        MessageLedger ledger(session.board());
        session.messages = &ledger;
        CountingSource source(file, script.substr(script.find_last_of('/') + 1), board);
        board.watch_fault_points("tolm", point);
        run_lines(session, source);
        // Code stuck on the CPU keeps the board: nothing more can be run or checked on it.
        if (std::string stuck = board_stuck_in(session.processes()); !stuck.empty()) {
            finding("broken soft lockup: " + stuck + " never gives the CPU up");
            finding("done");
            _exit(0);
        }
        board.stop_watching_fault_points();
        points = board.fault_points_passed();
        starts = source.starts;
        broken = check_board_after_run(session, ledger);
        session.end();
        for (const std::string &r : bug_reports_since_last(session.board()))
            broken.push_back(r);
    }
    if (point == 0) {
        size_t s = 0;
        for (size_t i = 0; i < points.size(); i++) {
            while (s + 1 < starts.size() && starts[s + 1].points_before <= i)
                s++;
            std::string where =
                starts.empty() ? ""
                               : ", line " + std::to_string(starts[s].line) + ": " + starts[s].text;
            finding("point " + std::to_string(i + 1) + " " + kind_name(points[i].kind) + " (" +
                    points[i].routine + " at " + points[i].location + where + ")");
        }
    }
    for (const std::string &b : broken)
        finding("broken " + b);
    finding("done");
    return 0;
}

} // namespace tolmsh
