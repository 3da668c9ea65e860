/*
 * Sorts the tokens of one line into a CommandLine, working from the outside in: the trailing '&',
 * the process prefix, the result variable, then words and redirection. Each step narrows the range
 * i to n that the next one sees, so their order matters.
 */
#include "language/command_line.h"

#include <cctype>

#include "language/script_error.h"

namespace tolmsh
{

bool is_identifier(const std::string &s)
{
    if (s.empty() || !(isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

CommandLine parse_command_line(const std::vector<Token> &tokens)
{
    CommandLine line;
    size_t i = 0, n = tokens.size();

    if (n > 0 && tokens[n - 1].kind == Token::Background) {
        line.background = true;
        n--;
    }
    for (size_t k = 0; k < n; k++)
        if (tokens[k].kind == Token::Background)
            throw ScriptError("'&' must end the line");

    // A quoted word or a lone ":" is never a prefix. In "a:b:" only the last colon is cut off, and
    // "a:b" is then refused as a name.
    if (i < n && tokens[i].kind == Token::Word && !tokens[i].quoted && tokens[i].text.size() > 1 &&
        tokens[i].text.back() == ':') {
        line.process = tokens[i].text.substr(0, tokens[i].text.size() - 1);
        if (!is_identifier(line.process))
            throw ScriptError("bad process name '" + line.process + "'");
        i++;
    }
    // The "=" has to be a word of its own, so "fd=3" does not match here.
    if (i + 1 < n && tokens[i].kind == Token::Word && !tokens[i].quoted &&
        tokens[i + 1].kind == Token::Word && !tokens[i + 1].quoted && tokens[i + 1].text == "=") {
        line.result_variable = tokens[i].text;
        if (!is_identifier(line.result_variable))
            throw ScriptError("bad variable name '" + line.result_variable + "'");
        i += 2;
        if (i == n)
            throw ScriptError("missing command after '='");
    }

    // A redirection may stand between arguments: "echo a > f b" gives the arguments echo, a, b and
    // the file f.
    for (; i < n; i++) {
        const Token &t = tokens[i];
        if (t.kind == Token::Word) {
            line.args.push_back(t.text);
            continue;
        }
        if (i + 1 >= n || tokens[i + 1].kind != Token::Word)
            throw ScriptError("missing file name after '" + t.text + "'");
        if (!line.redirect.empty())
            throw ScriptError("more than one redirection");
        line.redirect = tokens[++i].text;
        line.append = t.kind == Token::Append;
    }

    if (!line.redirect.empty() && line.args.empty())
        throw ScriptError("missing command before '>'");
    if (line.background && line.args.empty())
        throw ScriptError("missing command before '&'");

    // NAME=VALUE alone is an assignment, as in a shell; among other words it is an argument.
    if (line.process.empty() && line.result_variable.empty() && line.redirect.empty() &&
        !line.background && line.args.size() == 1) {
        const std::string &w = line.args[0];
        // The first '=' divides the word, so "a=b=c" assigns "b=c" to a, while "=x" has no name
        // and stays a command.
        size_t eq = w.find('=');
        if (eq != std::string::npos && is_identifier(w.substr(0, eq))) {
            line.assign_name = w.substr(0, eq);
            line.assign_value = w.substr(eq + 1);
            // Cleared so that a line is either a command or an assignment, not both.
            line.args.clear();
        }
    }
    return line;
}

} // namespace tolmsh
