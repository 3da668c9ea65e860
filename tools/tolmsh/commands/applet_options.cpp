/*
 * Sorts a command's words into option letters, option arguments and operands in one pass from left
 * to right, starting after the command's name. The parser fills an AppletOptions that the command
 * then queries by letter. A bad option leaves by exception with the usage line attached, so a
 * caller never gets a half-filled result.
 */
#include "commands/applet_options.h"

#include <cstring>

#include "language/script_error.h"

namespace tolmsh
{

namespace
{

[[noreturn]] void option_error(const Invocation &call, const char *what, char option)
{
    throw ScriptError(call.args[0] + ": " + what + " -- '" + option + "'\n" + usage_line(call));
}

} // namespace

std::string AppletOptions::value(char option) const
{
    auto it = values.find(option);
    return it == values.end() ? std::string() : it->second;
}

AppletOptions parse_applet_options(const Invocation &call, const char *spec)
{
    AppletOptions parsed;
    bool options_ended = false;
    for (size_t i = 1; i < call.args.size(); i++) {
        const std::string &word = call.args[i];
        if (options_ended || word.size() < 2 || word[0] != '-') {
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        for (size_t at = 1; at < word.size(); at++) {
            char option = word[at];
            // ':' is in spec only as a marker, so strchr would find it and take "-:" for an
            // option.
            const char *known = option == ':' ? nullptr : std::strchr(spec, option);
            if (!known)
                option_error(call, "invalid option", option);
            parsed.given += option;
            if (known[1] != ':')
                continue;
            // With spec "m:p", "-pm755" gives p, then m with "755". For "-m 755" the ++i consumes
            // the next word, even one that begins with '-', so it is not read again as an option
            // or operand.
            if (at + 1 < word.size())
                parsed.values[option] = word.substr(at + 1);
            else if (i + 1 < call.args.size())
                parsed.values[option] = call.args[++i];
            else
                option_error(call, "option requires an argument", option);
            break;
        }
    }
    return parsed;
}

} // namespace tolmsh
