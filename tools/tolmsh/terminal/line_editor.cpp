/*
 * Picks the editor for a terminal: libedit's when it is built in, standard output can be drawn on
 * and it opens, else the plain one.
 */
#include "terminal/line_editor.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "terminal/plain_editor.h"
#ifdef TOLMSH_HAVE_LIBEDIT
#include "terminal/editline_editor.h"
#endif

namespace tolmsh
{

std::unique_ptr<LineEditor> open_line_editor(int fd, EditorSetup setup)
{
#ifdef TOLMSH_HAVE_LIBEDIT
    // The editor draws on standard output with the terminal's control sequences.
    const char *term = getenv("TERM");
    bool can_draw = term && *term && strcmp(term, "dumb") != 0 && isatty(STDOUT_FILENO);
    // A null editor falls through; setup may be moved from by then, but PlainEditor needs only fd.
    if (can_draw)
        if (auto editor = EditlineEditor::open(fd, std::move(setup)))
            return editor;
#else
    (void)setup;
#endif
    return std::make_unique<PlainEditor>(fd);
}

} // namespace tolmsh
