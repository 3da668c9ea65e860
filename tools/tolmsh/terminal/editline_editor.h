#ifndef TOLMSH_EDITLINE_EDITOR_H
#define TOLMSH_EDITLINE_EDITOR_H

// The prompt with libedit: emacs keys, the history in a file, ^R search, Tab completion, lines
// wider than the terminal, multi-byte characters (the locale's). Keys are read here, so that the
// idle routine runs between them and ^C, SIGTERM and SIGHUP end the wait for a key.

#include <cwchar>
#include <string>

#include "terminal/line_editor.h"

struct editline;
struct history;

namespace tolmsh
{

class EditlineEditor : public LineEditor
{
  public:
    // Null when libedit cannot work the terminal.
    static std::unique_ptr<EditlineEditor> open(int fd, EditorSetup setup);
    ~EditlineEditor() override;

    Read read_line(const std::string &prompt, std::string &line,
                   const std::function<void()> &idle) override;
    void remember(const std::string &command) override;
    void clear_for_output() override;

  private:
    EditlineEditor(int fd, EditorSetup setup);
    static const char *prompt_of(struct editline *el);
    static int read_key(struct editline *el, wchar_t *key);
    static unsigned char complete_key(struct editline *el, int key);

    int next_key(wchar_t *key);
    unsigned char complete();
    // Takes the cursor to the start of the row below the line being edited.
    void leave_line();
    int columns() const;

    int fd_;
    EditorSetup setup_;
    struct editline *el_ = nullptr;
    struct history *history_ = nullptr;
    std::string prompt_;
    const std::function<void()> *idle_ = nullptr;
    bool reading_ = false;
    bool left_line_ = false; // output went below the line: it is drawn again before the next key
    std::mbstate_t key_state_{};
};

} // namespace tolmsh

#endif
