#include "board/board_factory.h"
#include "commands/help.h"

#include "commands/commands.h"

namespace tolmsh
{

namespace
{

// Help fits a terminal of 80 columns.
constexpr size_t width = 79;
// Counted from 0, this leaves 39 columns for each line of a summary.
constexpr size_t summary_column = 40;

// text's words on lines of at most `width` columns: the first goes on after `used` columns, the
// others start with `indent` spaces.
std::string wrapped(const std::string &text, size_t used, size_t indent)
{
    std::string out;
    size_t column = used;
    // While this is set no space is put before a word and no break is made, so a word longer than
    // the line is written whole and does not leave an empty line before it.
    bool line_empty = true;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // Runs of spaces give empty words, so they shrink to one space.
        if (word.empty())
            continue;
        // The 1 is the space before the word: at column 70 a word of 8 letters ends at 79 and
        // stays, one of 9 moves to the next line.
        if (!line_empty && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            column++;
        }
        out += word;
        column += word.size();
        line_empty = false;
    }
    return out + "\n";
}

} // namespace

std::string usage_text()
{
    std::string kernels;
    for (const std::string &k : board_kernels())
        kernels += (kernels.empty() ? "" : ", ") + k;
    return "Usage: tolmsh [--kernel NAME] [SCRIPT | -]\n"
           "       tolmsh [--kernel NAME] -c COMMANDS\n"
           "       tolmsh [--kernel NAME] --batch OUTDIR SCRIPT...\n"
           "       tolmsh --sweep SCRIPT [-j JOBS] | --sweep-check SCRIPT\n"
           "\n"
           "The board's console: boots the board's kernel, then runs the commands of\n"
           "SCRIPT, of standard input ('-', or no SCRIPT when it is not a terminal), of\n"
           "COMMANDS, or of an interactive session on a terminal (line editing, history\n"
           "and completion; the board's clock follows real time there). Every system call\n"
           "of a process is shown as strace shows it. --sweep runs SCRIPT on the emulated\n"
           "board once per fault point of the driver with that point failing, and reports\n"
           "each run that broke an invariant; --sweep-check runs it once under the same\n"
           "checks. --batch runs each SCRIPT in turn on one board, put back as it booted\n"
           "between two, into OUTDIR/NAME.out and NAME.status (NAME: SCRIPT without .tsh);\n"
           "a script that leaves the board unclean ends that boot, the next runs the rest.\n"
           "\n"
           "Kernels (--kernel NAME; the first is the default): " +
           kernels +
           "\n"
           "(real=KIT: the board's real kernel, of the board kit in directory KIT).\n"
           "\n"
           "Exit status: 0; 1 when the kernel reported a BUG or a leak; 2 on an error of\n"
           "the console in a script (unknown command, bad argument, missing file); 128 + N\n"
           "when signal N ended the shell's process; or the status given to exit.\n"
           "\n" +
           command_list();
}

std::string command_list()
{
    std::string text;
    for (const CommandGroup *group : command_groups()) {
        text += wrapped(std::string(group->title) + ":", 0, 2);
        for (const Command &c : group->commands) {
            std::string synopsis = c.synopsis;
            // The prefix is added before the size is measured, so it counts toward the column.
            if (c.where != Command::Shell)
                synopsis = "[PROC:] " + synopsis;
            text += "  " + synopsis;
            // With its two leading spaces a synopsis of up to 36 characters leaves at least two
            // before the summary. From 37 on the summary starts on the next line, in the same
            // column.
            if (synopsis.size() + 2 < summary_column - 1)
                text += std::string(summary_column - 2 - synopsis.size(), ' ');
            else
                text += "\n" + std::string(summary_column, ' ');
            text += wrapped(c.summary, summary_column, summary_column);
        }
    }
    return text;
}

std::string command_help(const Command &c)
{
    std::string prefix = c.where != Command::Shell ? "[PROC:] " : "";
    // The indent of 7 is the length of "usage: ", so further synopsis lines align under the first.
    // The summary is told of the two spaces written before it.
    return wrapped("usage: " + prefix + c.synopsis, 0, 7) + "  " + wrapped(c.summary, 2, 2);
}

} // namespace tolmsh
