#ifndef TOLMSH_SCRIPT_ERROR_H
#define TOLMSH_SCRIPT_ERROR_H

// An error of the console itself (unknown command, bad argument, missing file): it ends a script
// run.

#include <stdexcept>
#include <string>

namespace tolmsh
{

struct ScriptError : std::runtime_error {
    explicit ScriptError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace tolmsh

#endif
