/*
 * Splits a line into words and operators by shell rules, expanding variables and command
 * substitutions on the way. Splitter makes one pass over the line: pos_ is the next character to
 * read, and word_ grows from plain text, quotes and expansions until a blank, an operator or the
 * end of the line closes it. Expanded values are added to words without being scanned again, so
 * quotes, '$' and operators inside them are plain text. ends_inside_quote runs the same pass with
 * empty expansions, so the prompt and the real split agree on what an open quote is.
 */
#include "language/words.h"

#include "language/script_error.h"

namespace tolmsh
{

namespace
{

// The line ended inside a quote: at the prompt the quote goes on on the next line.
struct OpenQuote : ScriptError {
    // Being a ScriptError, it is reported like the other errors wherever it is not caught by its
    // own type.
    OpenQuote() : ScriptError("unterminated quote") {}
};

bool blank(char c)
{
    // '\r' counts as a blank, so a carriage return at the end of a line does not stick to the last
    // word.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool name_char(char c)
{
    return name_start(c) || (c >= '0' && c <= '9');
}

class Splitter
{
  public:
    // Both arguments are kept by reference, so the line's text and the expansions must outlive the
    // Splitter.
    Splitter(std::string_view line, const Expansions &expand) : line_(line), expand_(expand) {}

    std::vector<Token> run()
    {
        while (pos_ < line_.size()) {
            char c = line_[pos_];
            if (blank(c)) {
                end_word();
                pos_++;
            } else if (c == '#' && !in_word_) {
                // '#' starts a comment only where a word could start; "a#b" is one word.
                break;
            } else if (c == '>' || c == '&') {
                // Operators need no blanks around them: "a>b" gives a word, a redirection and a
                // word.
                end_word();
                operator_token(c);
            } else if (c == '\'') {
                single_quoted();
            } else if (c == '"') {
                double_quoted();
            } else if (c == '\\') {
                pos_++;
                if (pos_ < line_.size())
                    append(line_[pos_++], true);
            } else if (c == '$') {
                dollar(false);
            } else {
                append(c, false);
                pos_++;
            }
        }
        end_word();
        // Moves the tokens out, so run() is good for one call.
        return std::move(tokens_);
    }

  private:
    void append(char c, bool quoted)
    {
        word_ += c;
        in_word_ = true;
        quoted_ = quoted_ || quoted;
    }

    void end_word()
    {
        // Tests in_word_ rather than word_, because "" and '' make an empty word that must be
        // kept.
        if (in_word_)
            tokens_.push_back({Token::Word, word_, quoted_});
        word_.clear();
        in_word_ = quoted_ = false;
    }

    void operator_token(char c)
    {
        if (c == '&') {
            tokens_.push_back({Token::Background, "&", false});
            pos_++;
        } else if (pos_ + 1 < line_.size() && line_[pos_ + 1] == '>') {
            tokens_.push_back({Token::Append, ">>", false});
            pos_ += 2;
        } else {
            tokens_.push_back({Token::Redirect, ">", false});
            pos_++;
        }
    }

    void single_quoted()
    {
        size_t close = line_.find('\'', pos_ + 1);
        if (close == std::string_view::npos)
            throw OpenQuote();
        // Quotes do not end a word: a'b c'd is the single word "ab cd".
        in_word_ = quoted_ = true;
        word_.append(line_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
    }

    void double_quoted()
    {
        in_word_ = quoted_ = true;
        pos_++;
        while (pos_ < line_.size()) {
            char c = line_[pos_];
            if (c == '"') {
                pos_++;
                return;
            }
            if (c == '\\' && pos_ + 1 < line_.size()) {
                char e = line_[pos_ + 1];
                // Inside double quotes a backslash quotes only these; elsewhere it stays.
                if (e == '"' || e == '\\' || e == '$' || e == '`') {
                    word_ += e;
                    pos_ += 2;
                    continue;
                }
            }
            if (c == '$') {
                dollar(true);
                continue;
            }
            // A backslash before any other character is kept, so "\n" in double quotes stays two
            // characters.
            word_ += c;
            pos_++;
        }
        throw OpenQuote();
    }

    void dollar(bool in_quotes)
    {
        // Remembers where the '$' stands, so that a bad ${...} can be quoted whole in its error.
        size_t start = pos_++;
        std::string value;
        if (pos_ < line_.size() && line_[pos_] == '(') {
            // substitution() hands over the command's text unexpanded and leaves pos_ after the
            // closing parenthesis.
            value = expand_.substitute(std::string(substitution()));
            // The shell drops the trailing newlines of a substitution's output.
            while (!value.empty() && value.back() == '\n')
                value.pop_back();
        } else if (pos_ < line_.size() && line_[pos_] == '{') {
            size_t close = line_.find('}', pos_);
            if (close == std::string_view::npos)
                throw ScriptError("missing '}'");
            std::string name(line_.substr(pos_ + 1, close - pos_ - 1));
            if (!valid_name(name))
                throw ScriptError("bad substitution '" +
                                  std::string(line_.substr(start, close + 1 - start)) + "'");
            pos_ = close + 1;
            value = expand_.variable(name);
        } else if (pos_ < line_.size() && line_[pos_] == '?') {
            pos_++;
            value = expand_.variable("?");
        } else if (pos_ < line_.size() && name_start(line_[pos_])) {
            size_t end = pos_;
            while (end < line_.size() && name_char(line_[end]))
                end++;
            std::string name(line_.substr(pos_, end - pos_));
            pos_ = end;
            value = expand_.variable(name);
        } else {
            append('$', in_quotes); // a lone '$' is itself
            return;
        }
        if (in_quotes) {
            // In double quotes the value joins the word whole, blanks included.
            word_ += value;
            return;
        }
        // Unquoted, the value is split into words at blanks.
        for (char c : value) {
            // With x holding "1 2", a$x gives the words "a1" and "2"; an empty x on its own gives
            // no word. Characters are added as quoted, so parse_command_line does not take an
            // expanded word for a process prefix or for "=".
            if (blank(c))
                end_word();
            else
                append(c, true);
        }
    }

    // The command inside $( ... ), with nested parentheses and quotes; pos_ is at '('.
    std::string_view substitution()
    {
        size_t start = ++pos_;
        int depth = 1;
        char quote = 0;
        for (; pos_ < line_.size(); pos_++) {
            char c = line_[pos_];
            if (quote) {
                // Skips the escaped character, so that \" does not close the quote; in single
                // quotes a backslash means nothing.
                if (c == '\\' && quote == '"')
                    pos_++;
                else if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '\\') {
                pos_++;
            } else if (c == '(') {
                depth++;
            } else if (c == ')' && --depth == 0) {
                // Only an unquoted ')' that brings depth to 0 gets here: in $(a $(b)) the first
                // one lowers it from 2 to 1. The result excludes both outer parentheses, and pos_
                // moves past the last.
                return line_.substr(start, pos_++ - start);
            }
        }
        throw ScriptError("missing ')'");
    }

    static bool valid_name(const std::string &name)
    {
        // Lets ${?} through, although '?' cannot start an ordinary name.
        if (name == "?")
            return true;
        if (name.empty() || !name_start(name[0]))
            return false;
        for (char c : name)
            if (!name_char(c))
                return false;
        return true;
    }

    std::string_view line_;
    const Expansions &expand_;
    size_t pos_ = 0;
    std::vector<Token> tokens_;
    std::string word_;
    bool in_word_ = false;
    bool quoted_ = false;
};

} // namespace

std::vector<Token> split_words(std::string_view line, const Expansions &expand)
{
    return Splitter(line, expand).run();
}

bool ends_inside_quote(std::string_view line)
{
    // Nothing is run to find out: every variable and substitution is taken as empty.
    Expansions nothing{[](const std::string &) { return std::string(); },
                       [](const std::string &) { return std::string(); }};
    try {
        // Values are not scanned for quotes, so empty ones give the same answer as the real ones
        // would.
        Splitter(line, nothing).run();
    } catch (const OpenQuote &) {
        // This handler must come before the ScriptError one, which would catch OpenQuote as well.
        // Other errors, such as a missing '}', give false, since another line is not what they
        // wait for.
        return true;
    } catch (const ScriptError &) {
    }
    return false;
}

} // namespace tolmsh
