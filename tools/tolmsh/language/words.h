#ifndef TOLMSH_WORDS_H
#define TOLMSH_WORDS_H

// Splitting a command line into words as a shell does: quotes, backslashes, $NAME and ${NAME},
// $(command) substitution with its output split into words unless quoted, '#' comments and the
// operators '>', '>>' and '&'.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmsh
{

struct Token {
    enum Kind { Word, Redirect, Append, Background };
    Kind kind = Word;
    std::string text;
    bool quoted = false; // some of it was quoted or substituted: never an operator or a keyword
};

struct Expansions {
    // The value of $NAME; throws ScriptError when there is none.
    std::function<std::string(const std::string &name)> variable;
    // The output of a command, for $(command).
    std::function<std::string(const std::string &command)> substitute;
};

// Throws ScriptError on an unterminated quote or substitution, or a bad variable reference.
std::vector<Token> split_words(std::string_view line, const Expansions &expand);

// Whether the line ends inside a quote ("echo 'one"), expanding nothing.
bool ends_inside_quote(std::string_view line);

} // namespace tolmsh

#endif
