#include "terminal/editline_editor.h"

#include <cerrno>
#include <cstdio>
#include <histedit.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "terminal/output.h"
#include "terminal/prompt_signals.h"

namespace tolmsh
{

namespace
{

constexpr int idle_interval_ms = 10;
constexpr int history_size = 1000;

// How many columns libedit gives a character: ^X for a control character.
int display_width(wchar_t c)
{
    if (c < 0x20 || c == 0x7f)
        return 2;
    int w = wcwidth(c);
    return w < 0 ? 1 : w;
}

} // namespace

std::unique_ptr<EditlineEditor> EditlineEditor::open(int fd, EditorSetup setup)
{
    std::unique_ptr<EditlineEditor> editor(new EditlineEditor(fd, std::move(setup)));
    if (!editor->el_)
        return nullptr;
    return editor;
}

EditlineEditor::EditlineEditor(int fd, EditorSetup setup) : fd_(fd), setup_(std::move(setup))
{
    el_ = el_init("tolmsh", stdin, stdout, stderr);
    if (!el_)
        return;
    history_ = history_init();
    HistEvent event;
    history(history_, &event, H_SETSIZE, history_size);
    history(history_, &event, H_SETUNIQUE, 1);
    if (!setup_.history_file.empty())
        history(history_, &event, H_LOAD, setup_.history_file.c_str());

    el_set(el_, EL_CLIENTDATA, this);
    el_set(el_, EL_EDITOR, "emacs");
    el_set(el_, EL_SIGNAL, 0); // the session's own handlers (prompt_signals.h)
    el_set(el_, EL_PROMPT, prompt_of);
    el_set(el_, EL_HIST, history, history_);
    el_set(el_, EL_GETCFN, read_key);
    // The wide call: the narrow one copies the name and help and never frees them.
    el_wset(el_, EL_ADDFN, L"tolmsh-complete", L"complete a command name or a board path",
            complete_key);
    el_set(el_, EL_BIND, "^I", "tolmsh-complete", nullptr);
    el_set(el_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    el_set(el_, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
    el_set(el_, EL_BIND, "^U", "em-kill-line", nullptr);
    // Keys of the usual terminals, whatever their terminfo says.
    const char *const keys[][2] = {
        {"\033[H", "ed-move-to-beg"},       {"\033OH", "ed-move-to-beg"},
        {"\033[1~", "ed-move-to-beg"},      {"\033[F", "ed-move-to-end"},
        {"\033OF", "ed-move-to-end"},       {"\033[4~", "ed-move-to-end"},
        {"\033[3~", "ed-delete-next-char"},
    };
    for (const auto &k : keys)
        el_set(el_, EL_BIND, k[0], k[1], nullptr);
    // The user's ~/.editrc comes last, so that it can change any of these.
    el_source(el_, nullptr);
}

EditlineEditor::~EditlineEditor()
{
    if (el_)
        el_end(el_); // puts the terminal back
    if (history_)
        history_end(history_);
}

const char *EditlineEditor::prompt_of(struct editline *el)
{
    void *self = nullptr;
    el_get(el, EL_CLIENTDATA, &self);
    return static_cast<EditlineEditor *>(self)->prompt_.c_str();
}

int EditlineEditor::read_key(struct editline *el, wchar_t *key)
{
    void *self = nullptr;
    el_get(el, EL_CLIENTDATA, &self);
    return static_cast<EditlineEditor *>(self)->next_key(key);
}

unsigned char EditlineEditor::complete_key(struct editline *el, int)
{
    void *self = nullptr;
    el_get(el, EL_CLIENTDATA, &self);
    return static_cast<EditlineEditor *>(self)->complete();
}

int EditlineEditor::next_key(wchar_t *key)
{
    char bytes[MB_LEN_MAX];
    size_t have = 0;
    for (;;) {
        if (ending_signal()) {
            errno = EINTR;
            return -1;
        }
        if (interrupt_pending()) {
            write_all(STDOUT_FILENO, "^C");
            leave_line();
            errno = EINTR;
            return -1;
        }
        if (take_window_change()) {
            el_resize(el_);
            el_set(el_, EL_REFRESH);
        }
        pollfd p = {fd_, POLLIN, 0};
        int ready = poll(&p, 1, idle_interval_ms);
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready < 0)
            continue;
        if (ready == 0) {
            if (*idle_)
                (*idle_)();
            if (left_line_) {
                left_line_ = false;
                el_set(el_, EL_REFRESH);
            }
            continue;
        }
        char byte;
        ssize_t n = read(fd_, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return static_cast<int>(n);
        bytes[have++] = byte;
        // The state holds the bytes of the character seen so far; only the new one is given.
        size_t used = mbrtowc(key, &byte, 1, &key_state_);
        if (used == static_cast<size_t>(-2) && have < sizeof bytes)
            continue; // more bytes of the character to come
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            // Not a character of the locale: the byte as it is.
            key_state_ = std::mbstate_t{};
            *key = static_cast<unsigned char>(bytes[0]);
        }
        return 1;
    }
}

LineEditor::Read EditlineEditor::read_line(const std::string &prompt, std::string &line,
                                           const std::function<void()> &idle)
{
    prompt_ = prompt;
    idle_ = &idle;
    reading_ = true;
    left_line_ = false;
    key_state_ = std::mbstate_t{};
    // The terminal is the editor's before the prompt shows: libedit itself would draw the prompt
    // first, and keys typed at once would be the terminal's line discipline's.
    el_set(el_, EL_PREP_TERM, 1);
    int count = 0;
    const char *text = el_gets(el_, &count);
    reading_ = false;
    if (text && count > 0) {
        line.assign(text, static_cast<size_t>(count));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return Read::Line;
    }
    if (!ending_signal() && interrupt_pending()) {
        clear_interrupt();
        return Read::Interrupted;
    }
    write_all(STDOUT_FILENO, "\n");
    return Read::End;
}

void EditlineEditor::remember(const std::string &command)
{
    if (command.find_first_not_of(" \t") == std::string::npos)
        return;
    HistEvent event;
    history(history_, &event, H_ENTER, command.c_str());
    if (!setup_.history_file.empty())
        history(history_, &event, H_SAVE, setup_.history_file.c_str());
}

void EditlineEditor::clear_for_output()
{
    if (reading_ && !left_line_) {
        leave_line();
        left_line_ = true;
    }
}

int EditlineEditor::columns() const
{
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void EditlineEditor::leave_line()
{
    // The rows that the prompt and the line take, wrapped at the terminal's width, and the row of
    // the cursor among them.
    const LineInfoW *li = el_wline(el_);
    int prompt_width = 0;
    {
        std::mbstate_t state{};
        const char *p = prompt_.c_str();
        wchar_t c;
        size_t used;
        while (*p && (used = mbrtowc(&c, p, MB_LEN_MAX, &state)) > 0 &&
               used != static_cast<size_t>(-1) && used != static_cast<size_t>(-2)) {
            prompt_width += display_width(c);
            p += used;
        }
    }
    int before = prompt_width, all = prompt_width;
    for (const wchar_t *c = li->buffer; c < li->lastchar; c++) {
        int w = display_width(*c);
        all += w;
        if (c < li->cursor)
            before += w;
    }
    int cols = columns();
    int cursor_row = before / cols;
    int last_row = all > 0 ? (all - 1) / cols : 0;
    std::string moves = "\r";
    for (int row = cursor_row; row <= last_row; row++)
        moves += "\n";
    write_all(STDOUT_FILENO, moves);
}

unsigned char EditlineEditor::complete()
{
    const LineInfo *li = el_line(el_);
    std::string before(li->buffer, static_cast<size_t>(li->cursor - li->buffer));
    Completion c = tolmsh::complete(before, setup_.completion);
    if (!c.insert.empty()) {
        el_insertstr(el_, c.insert.c_str());
        return CC_REFRESH;
    }
    if (c.matches.empty())
        return CC_REFRESH_BEEP;
    leave_line();
    write_all(STDOUT_FILENO, match_columns(c.matches, static_cast<size_t>(columns())));
    return CC_REDISPLAY;
}

} // namespace tolmsh
