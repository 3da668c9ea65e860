#ifndef TOLMSH_COMPLETION_H
#define TOLMSH_COMPLETION_H

// Tab at the prompt: the word before the cursor completed as a command name where a command goes
// (first, after a "PROC:" prefix or a "VAR =") or as a board path where it begins with '/'.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmsh
{

struct CompletionSources {
    std::vector<std::string> commands;
    struct Entry {
        std::string name;
        bool directory;
    };
    // The entries of a board directory ("/dev"); none when it is not one.
    std::function<std::vector<Entry>(const std::string &dir)> list_dir;
};

struct Completion {
    // Text for the cursor: what every match has beyond the word, and when there is one match the
    // space after a command or a file, or the '/' after a directory.
    std::string insert;
    // When there are several matches: each in full, sorted ("dev/" for a directory).
    std::vector<std::string> matches;
};

Completion complete(std::string_view before_cursor, const CompletionSources &sources);

// Matches in columns, a terminal of `width` columns wide; each row ends with a newline.
std::string match_columns(const std::vector<std::string> &matches, size_t width);

} // namespace tolmsh

#endif
