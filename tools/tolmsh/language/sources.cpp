#include "language/sources.h"

namespace tolmsh
{

FileSource::~FileSource()
{
    if (file_ && file_ != stdin)
        fclose(file_);
}

bool FileSource::next(std::string &line)
{
    line.clear();
    int c;
    while ((c = fgetc(file_)) != EOF) {
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
    }
    return !line.empty(); // a last line without its newline still counts
}

bool PromptSource::next(std::string &line)
{
    return editor_.read_line("~ # ", line, idle_);
}

bool StringSource::next(std::string &line)
{
    if (pos_ > text_.size())
        return false;
    size_t nl = text_.find('\n', pos_);
    if (nl == std::string::npos)
        nl = text_.size();
    line = text_.substr(pos_, nl - pos_);
    pos_ = nl + 1;
    return true;
}

} // namespace tolmsh
