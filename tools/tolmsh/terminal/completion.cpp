/*
 * Splits the text before the cursor into the earlier words and the one being typed, and offers
 * what could finish it. complete() picks the source, command names or a directory's entries, and
 * from_candidates() narrows either to an insertion, a list of matches or both. match_columns()
 * lays such a list out for the terminal.
 */
#include "terminal/completion.h"

#include <algorithm>

namespace tolmsh
{

namespace
{

std::vector<std::string> words_of(std::string_view text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        size_t end = text.find_first_of(" \t", at);
        // With no blank after the last word, end is npos: substr() stops at the end of the text
        // and the next search finds nothing.
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// Whether the words before the one being completed leave a command to come: none, a prefix
// "PROC:", "VAR =", or both.
bool command_comes(const std::vector<std::string> &before)
{
    // "p:" "x" "=" moves i to 1, then to 3, past all the words, so a command comes; "open" leaves
    // i at 0 of 1, so none does.
    size_t i = 0;
    if (i < before.size() && before[i].size() > 1 && before[i].back() == ':')
        i++;
    if (i + 1 < before.size() && before[i + 1] == "=")
        i += 2;
    return i == before.size();
}

struct Candidate {
    std::string name;
    std::string after; // what follows it once completed: " " or "/"
};

Completion from_candidates(const std::string &word, std::vector<Candidate> candidates)
{
    Completion c;
    std::erase_if(candidates, [&](const Candidate &k) { return k.name.rfind(word, 0) != 0; });
    if (candidates.empty())
        return c;
    if (candidates.size() == 1) {
        c.insert = candidates[0].name.substr(word.size()) + candidates[0].after;
        return c;
    }
    // Once sorted, what the first and last names share is shared by all between. For the word "d"
    // with "dev" and "devices", common goes from 1 to 3 and "ev" is inserted.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate &a, const Candidate &b) { return a.name < b.name; });
    const std::string &first = candidates.front().name, &last = candidates.back().name;
    size_t common = word.size();
    while (common < first.size() && common < last.size() && first[common] == last[common])
        common++;
    c.insert = first.substr(word.size(), common - word.size());
    for (const Candidate &k : candidates)
        c.matches.push_back(k.name + (k.after == "/" ? "/" : ""));
    return c;
}

Completion complete_path(const std::string &word, const CompletionSources &sources)
{
    // The word must hold a slash; complete() passes only words that begin with one. "/de" gives
    // "/" and "de"; "/dev/t" gives "/dev" and "t".
    size_t slash = word.rfind('/');
    std::string dir = slash == 0 ? "/" : word.substr(0, slash);
    std::string base = word.substr(slash + 1);
    std::vector<Candidate> candidates;
    for (const CompletionSources::Entry &e : sources.list_dir(dir)) {
        // Names that begin with a dot only when asked for, as ls shows them.
        if (e.name[0] == '.' && (base.empty() || base[0] != '.'))
            continue;
        candidates.push_back({e.name, e.directory ? "/" : " "});
    }
    Completion c = from_candidates(base, std::move(candidates));
    return c;
}

} // namespace

Completion complete(std::string_view before_cursor, const CompletionSources &sources)
{
    size_t start = before_cursor.find_last_of(" \t");
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string word(before_cursor.substr(start));
    if (command_comes(words_of(before_cursor.substr(0, start)))) {
        std::vector<Candidate> candidates;
        for (const std::string &name : sources.commands)
            candidates.push_back({name, " "});
        return from_candidates(word, std::move(candidates));
    }
    if (!word.empty() && word[0] == '/' && sources.list_dir)
        return complete_path(word, sources);
    return {};
}

std::string match_columns(const std::vector<std::string> &matches, size_t width)
{
    size_t widest = 0;
    for (const std::string &m : matches)
        widest = std::max(widest, m.size());
    size_t column = widest + 2;
    // The last column needs no gap, hence width + 2: at width 16 with a widest match of 4, 18 / 6
    // gives 3 columns. The minimum of 1 keeps the next line from dividing by zero when a match is
    // too wide.
    size_t per_row = std::max<size_t>(1, (width + 2) / column);
    size_t rows = (matches.size() + per_row - 1) / per_row;
    std::string text;
    // Down the columns, as ls lists.
    for (size_t r = 0; r < rows; r++) {
        std::string row;
        // With 5 matches in 2 rows, row 0 takes 0, 2 and 4, and row 1 takes 1 and 3.
        for (size_t k = r; k < matches.size(); k += rows) {
            if (!row.empty())
                row += std::string(column - (matches[k - rows].size()), ' ');
            row += matches[k];
        }
        text += row + "\n";
    }
    return text;
}

} // namespace tolmsh
