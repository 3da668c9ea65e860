#include "language/sources.h"

#include <unistd.h>

#include "terminal/output.h"
#include "terminal/prompt_signals.h"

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
    // A ^C that came while the last command ran was shown by the terminal on its line.
    if (interrupt_pending()) {
        clear_interrupt();
        write_all(STDOUT_FILENO, "\n");
    }
    LineEditor::Read read;
    while ((read = editor_.read_line("~ # ", line, idle_)) == LineEditor::Read::Interrupted) {
    }
    return read == LineEditor::Read::Line;
}

bool PromptSource::more(std::string &line)
{
    LineEditor::Read read = editor_.read_line("> ", line, idle_);
    dropped_ = read == LineEditor::Read::Interrupted;
    return read == LineEditor::Read::Line;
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
