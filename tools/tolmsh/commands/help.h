#ifndef TOLMSH_HELP_H
#define TOLMSH_HELP_H

// The text of "tolmsh --help" and of the help command, within 80 columns.

#include <string>

namespace tolmsh
{

std::string usage_text();
struct Command;

// Every command with its synopsis and summary, group by group.
std::string command_list();
// "usage: SYNOPSIS" and the summary of one command.
std::string command_help(const Command &c);

} // namespace tolmsh

#endif
