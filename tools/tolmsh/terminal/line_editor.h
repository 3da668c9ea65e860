#ifndef TOLMSH_LINE_EDITOR_H
#define TOLMSH_LINE_EDITOR_H

// The interactive prompt on a terminal. Where the build has libedit and the terminal can show it
// (TERM set and not "dumb"), lines are edited with it: emacs keys, a history kept in a file, ^R
// search, Tab completion. Elsewhere (the board's build, a dumb terminal) lines are read as the
// terminal's own line discipline gives them. Between keys an idle routine runs (the board's
// clock follows real time); output written meanwhile goes above the line being typed, which is then
// shown again.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "terminal/completion.h"

namespace tolmsh
{

class LineEditor
{
  public:
    enum class Read {
        Line,        // a line was entered
        Interrupted, // ^C: the line typed is dropped
        End,         // end of input: ^D on an empty line, the terminal gone, SIGTERM or SIGHUP
    };

    virtual ~LineEditor() = default;

    virtual Read read_line(const std::string &prompt, std::string &line,
                           const std::function<void()> &idle) = 0;
    // A command as it was run (its lines joined), for the history.
    virtual void remember(const std::string &command) = 0;
    // Output is about to be written while a line is typed: the prompt's line makes room.
    virtual void clear_for_output() = 0;
};

struct EditorSetup {
    std::string history_file; // "" for a history of this session only
    CompletionSources completion;
};

// The editor for the terminal on fd; the terminal's settings are put back when it is destroyed.
std::unique_ptr<LineEditor> open_line_editor(int fd, EditorSetup setup);

} // namespace tolmsh

#endif
