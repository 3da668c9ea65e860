// The shell's own commands: echo, variables, options, help, exit.

#include "commands/commands.h"
#include "language/script_error.h"
#include "language/escape.h"
#include "commands/help.h"
#include "language/numbers.h"
#include "commands/processes.h"
#include "session.h"
#include "board/board_numbers.h"

namespace tolmsh
{

namespace
{

// Options are read first, then the remaining words are joined, decoded if asked, and written in
// one piece.
int echo(Session &s, Invocation &call)
{
    bool newline = true, escapes = false;
    size_t i = 1;
    // Like busybox echo: leading words of -n, -e and -E (or several, -neE) are options, anything
    // else is text; of -e and -E the last one counts.
    for (; i < call.args.size(); i++) {
        const std::string &a = call.args[i];
        // A lone "-" and a word with any other letter, such as "-n5", end the options and are
        // printed. "-neE" is accepted and leaves escapes off, since E comes after e.
        if (a.size() < 2 || a[0] != '-' || a.find_first_not_of("neE", 1) != std::string::npos)
            break;
        for (char c : a.substr(1)) {
            if (c == 'n')
                newline = false;
            else
                escapes = c == 'e';
        }
    }
    std::string text;
    // Words are joined by one space each, whatever stood between them on the command line; with no
    // words left the text stays empty.
    for (size_t first = i; i < call.args.size(); i++) {
        if (i > first)
            text += ' ';
        text += call.args[i];
    }
    if (escapes) {
        std::string decoded;
        // Decoding comes before the newline is added and before any output, so a bad escape prints
        // nothing at all.
        if (!unescape(text, decoded))
            throw ScriptError("echo: bad escape in '" + text + "'");
        text = decoded;
    }
    if (newline)
        text += '\n';
    s.out.out(text);
    return 0;
}

// Accepts exactly "on" and "off". There is no return at the end because usage_error does not come
// back; it has to stay that way.
bool on_off(const std::string &value, const Invocation &call)
{
    if (value == "on")
        return true;
    if (value == "off")
        return false;
    usage_error(call);
}

std::string on_off(bool value)
{
    return value ? "on" : "off";
}

int set(Session &s, Invocation &call)
{
    if (call.args.size() == 1) {
        s.out.out("log " + on_off(s.options.log) + "\n");
        s.out.out("dump " + on_off(s.options.dump) + "\n");
        s.out.out("echo " + on_off(s.options.echo) + "\n");
        s.out.out("strsize " + std::to_string(s.options.strsize) + "\n");
        s.out.out(std::string("clock ") + (s.options.real_clock ? "real" : "virtual") + "\n");
        s.out.out("softlockup " + std::to_string(s.board().softlockup_thresh()) + "\n");
        for (const auto &[name, value] : s.variables())
            s.out.out(name + "=" + value + "\n");
        return 0;
    }
    if (call.args.size() != 3)
        usage_error(call);
    const std::string &option = call.args[1], &value = call.args[2];
    if (option == "log") {
        s.options.log = on_off(value, call);
    } else if (option == "dump") {
        s.options.dump = on_off(value, call);
    } else if (option == "echo") {
        s.options.echo = on_off(value, call);
    } else if (option == "strsize") {
        long long n = 0;
        if (!parse_integer(value, n, 0, 1 << 20))
            throw ScriptError("set: bad string size '" + value + "'");
        s.options.strsize = static_cast<size_t>(n);
    } else if (option == "clock") {
        if (value != "real" && value != "virtual")
            usage_error(call);
        s.options.real_clock = value == "real";
    } else if (option == "softlockup") {
        // The kernel's watchdog limit, in seconds of real time, as the board's softlockup_thresh.
        long long n = 0;
        if (!parse_integer(value, n, 0, 3600))
            throw ScriptError("set: bad soft-lockup limit '" + value + "'");
        s.board().set_softlockup_thresh(static_cast<unsigned long>(n));
    } else {
        throw ScriptError("set: unknown option '" + option + "'");
    }
    return 0;
}

// At least one name is needed: a bare unset is a usage error and does not clear all variables.
int unset(Session &s, Invocation &call)
{
    if (call.args.size() < 2)
        usage_error(call);
    for (size_t i = 1; i < call.args.size(); i++)
        s.unset_variable(call.args[i]);
    return 0;
}

int help(Session &s, Invocation &call)
{
    if (call.args.size() == 1) {
        s.out.out(command_list());
        return 0;
    }
    for (size_t i = 1; i < call.args.size(); i++) {
        // Help is printed word by word, so commands named before an unknown one have been shown
        // when the error is thrown.
        const Command *c = find_command(call.args[i]);
        if (!c)
            throw ScriptError("help: unknown command '" + call.args[i] + "'");
        s.out.out(command_help(*c));
    }
    return 0;
}

int exit_command(Session &s, Invocation &call)
{
    if (call.args.size() > 2)
        usage_error(call);
    long long status = s.last_status;
    if (call.args.size() == 2 && !parse_integer(call.args[1], status, 0, 255))
        throw ScriptError("exit: bad status '" + call.args[1] + "'");
    int code = static_cast<int>(status);
    if (call.process != &s.processes().shell()) {
        SystemCall sc;
        sc.text.name = "exit";
        sc.text.in = {std::to_string(code)};
        sc.enter = {board_NR_exit, {static_cast<std::uint32_t>(code)}};
        sc.ends_process = true;
        return s.processes().call(*call.process, std::move(sc), call.background);
    }
    s.exit_requested = true;
    s.exit_status = code;
    return code;
}

const Command commands[] = {
    {"echo", "echo [-neE] [TEXT]...",
     "print the text (-n: no newline, -e: decode escapes, -E: do not)", Command::Process, echo},
    {"set", "set [log|dump|echo on|off] [strsize|softlockup N] [clock real|virtual]",
     "show or change the console's options", Command::Shell, set},
    {"unset", "unset NAME...", "forget variables", Command::Shell, unset},
    {"help", "help [COMMAND]...", "list the commands, or show how to use some", Command::Shell,
     help},
    {"exit", "exit [STATUS]",
     "end the session, or with a prefix the process (default status: the last command's)",
     Command::Process, exit_command, true},
};

} // namespace

const CommandGroup shell_commands = {"Shell", commands};

} // namespace tolmsh
