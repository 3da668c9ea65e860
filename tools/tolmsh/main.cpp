// tolmsh: the console of the emulated board.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "commands/help.h"
#include "terminal/line_editor.h"
#include "terminal/output.h"
#include "language/script.h"
#include "session.h"
#include "language/sources.h"

namespace
{

int run(tolmsh::Session &session, tolmsh::LineSource &source)
{
    int status = tolmsh::run_lines(session, source);
    session.end();
    if (session.bug_reports > 0) {
        session.out.err("tolmsh: the kernel reported " + std::to_string(session.bug_reports) +
                        (session.bug_reports == 1 ? " BUG\n" : " BUGs\n"));
        if (status == tolmsh::exit_ok)
            status = tolmsh::exit_kernel_bug;
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    std::string script, commands;
    bool have_commands = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            fputs(tolmsh::usage_text().c_str(), stdout);
            return 0;
        }
        if (a == "-c" && i + 1 < argc && !have_commands) {
            commands = argv[++i];
            have_commands = true;
        } else if ((a == "-" || a[0] != '-') && script.empty() && !have_commands) {
            script = a;
        } else {
            fprintf(stderr, "tolmsh: bad argument '%s'\n%s", a.c_str(), "Try 'tolmsh --help'.\n");
            return tolmsh::exit_script_error;
        }
    }

    FILE *file = nullptr;
    if (!script.empty() && script != "-") {
        file = fopen(script.c_str(), "r");
        if (!file) {
            fprintf(stderr, "tolmsh: can't open '%s': %s\n", script.c_str(), strerror(errno));
            return tolmsh::exit_script_error;
        }
    }

    tolmsh::Output output;
    tolmsh::Session session(output);
    if (have_commands) {
        tolmsh::StringSource source(commands);
        return run(session, source);
    }
    if (file) {
        // Errors name the script as it was given, without its directory.
        std::string name = script.substr(script.find_last_of('/') + 1);
        tolmsh::FileSource source(file, name);
        return run(session, source);
    }
    if (script.empty() && isatty(STDIN_FILENO)) {
        tolmsh::LineEditor editor(STDIN_FILENO);
        output.set_before_write([&editor] { editor.clear_for_output(); });
        session.options.real_clock = true;
        tolmsh::PromptSource source(editor, [&session] { session.follow_real_time(); });
        return run(session, source);
    }
    tolmsh::FileSource source(stdin, "stdin");
    return run(session, source);
}
