#include "language/script.h"

#include "board_stuck.h"
#include "language/script_error.h"
#include "language/words.h"
#include "session.h"

namespace tolmsh
{

namespace
{

// A backslash at the end continues the line, unless it is itself escaped.
bool continued(const std::string &line)
{
    size_t backslashes = 0;
    for (size_t i = line.size(); i > 0 && line[i - 1] == '\\'; i--)
        backslashes++;
    // Pairs of backslashes are escaped ones: "a\" continues, "a\\" does not.
    return backslashes % 2 == 1;
}

} // namespace

int run_lines(Session &session, LineSource &source)
{
    std::string line;
    long number = 0;
    while (!session.exit_requested && source.next(line)) {
        long first = ++number;
        bool dropped = false;
        for (;;) {
            bool quote = source.interactive() && ends_inside_quote(line);
            if (!quote && !continued(line))
                break;
            if (!quote)
                line.pop_back();
            std::string more;
            if (!source.more(more)) {
                dropped = source.dropped();
                break;
            }
            number++;
            line += (quote ? "\n" : "") + more;
        }
        if (dropped)
            continue;
        source.entered(line);
        try {
            session.run_line(line);
        } catch (const BoardStuck &e) {
            // Nothing more can run on the board: a script (or a sweep's run) ends; at the prompt
            // the person reads the report and takes the prompt back with ^C.
            if (!session.interactive()) {
                session.out.err(source.name() + ":" + std::to_string(first) + ": " + e.what() +
                                "\n");
                return exit_kernel_bug;
            }
            session.out.err(std::string("tolmsh: ") + e.what() + "\n");
            session.last_status = exit_kernel_bug;
            session.wait_while_stuck();
        } catch (const ScriptError &e) {
            if (source.interactive()) {
                session.out.err(std::string("tolmsh: ") + e.what() + "\n");
                session.last_status = exit_script_error;
                continue;
            }
            session.out.err(source.name() + ":" + std::to_string(first) + ": " + e.what() + "\n");
            return exit_script_error;
        }
    }
    if (session.exit_requested)
        return session.exit_status;
    return exit_ok;
}

} // namespace tolmsh
