#ifndef TOLMSH_APPLET_OPTIONS_H
#define TOLMSH_APPLET_OPTIONS_H

// Options of the board commands read as busybox's applets read theirs (getopt): flags combined
// ("-la"), an option's argument attached or as the next word ("-m644", "-m 644"), options among
// the operands, "--" ending the options. "-" alone is an operand.

#include <map>
#include <string>
#include <vector>

#include "commands/commands.h"

namespace tolmsh
{

struct AppletOptions {
    std::string given;                  // the option letters given, in order
    std::map<char, std::string> values; // the argument of each option that takes one (the last)
    std::vector<std::string> operands;

    bool has(char option) const { return given.find(option) != std::string::npos; }
    // The argument of an option that takes one; "" when it was not given.
    std::string value(char option) const;
};

// `spec` lists the option letters as getopt has them, ':' after a letter that takes an argument
// ("ad1l", "m:"). Throws ScriptError as busybox words it, with the command's usage on the next
// line: "ls: invalid option -- 'z'", "mknod: option requires an argument -- 'm'".
AppletOptions parse_applet_options(const Invocation &call, const char *spec);

} // namespace tolmsh

#endif
