#ifndef TOLMSH_COMMAND_LINE_H
#define TOLMSH_COMMAND_LINE_H

// The parts of one command line:  [PROCESS:] [NAME =] COMMAND ARGS... [> FILE | >> FILE] [&]
// or a shell assignment NAME=VALUE.

#include <string>
#include <vector>

#include "language/words.h"

namespace tolmsh
{

struct CommandLine {
    std::string process;           // "reader" of "reader: read $fd 64"; empty: the shell's own
    std::string result_variable;   // "fd" of "fd = open /dev/tolm0"
    std::vector<std::string> args; // the command and its arguments; empty for a blank line
    std::string redirect;          // the file of "> FILE"
    bool append = false;           // ">>" rather than ">"
    bool background = false;       // a trailing '&'

    std::string assign_name, assign_value; // NAME=VALUE alone on a line

    bool empty() const { return args.empty() && assign_name.empty(); }
};

// Throws ScriptError on a misplaced operator or a malformed prefix.
CommandLine parse_command_line(const std::vector<Token> &tokens);

// A name for a variable or a process: a letter or '_', then letters, digits and '_'.
bool is_identifier(const std::string &s);

} // namespace tolmsh

#endif
