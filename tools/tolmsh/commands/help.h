#ifndef TOLMSH_HELP_H
#define TOLMSH_HELP_H

// The text of "tolmsh --help" and of the help command.

#include <string>

namespace tolmsh
{

std::string usage_text();
// Every command with its synopsis and summary, group by group.
std::string command_list();

} // namespace tolmsh

#endif
