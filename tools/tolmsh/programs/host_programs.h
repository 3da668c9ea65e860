#ifndef TOLMSH_HOST_PROGRAMS_H
#define TOLMSH_HOST_PROGRAMS_H

// Host programs run as board processes (`run PROGRAM`): each runs on the host with the board's
// preload library, which hands the console its calls on the board's paths; the console makes them
// in the program's board process, shows them as any process's, and shows what the program prints.
//
// The program's own code runs on the host, as a process's user code: while it runs, the board
// waits for it the way it waits for any user code, so a session shows the same lines every run.

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tolmsh
{

class Session;
struct Process;

struct HostProgram {
    Process *process = nullptr;
    pid_t host_pid = -1;
    int socket = -1;     // the console's end of the program's calls
    int output = -1;     // its standard output and error, together, as a terminal shows them
    std::string partial; // output after its last newline
    bool foreground = false;
    bool in_call = false; // a call is on the board: the program waits for its reply
    bool done = false;
};

class HostPrograms
{
  public:
    explicit HostPrograms(Session &session);
    // Programs still running are killed with the board.
    ~HostPrograms();
    HostPrograms(const HostPrograms &) = delete;
    HostPrograms &operator=(const HostPrograms &) = delete;

    // Starts argv[0] (a board program by name, or a host path) in a new process named name, or
    // after the program when name is empty. A ^C at the terminal goes to the process of the
    // program in the foreground while its own code runs.
    // Throws ScriptError when the process cannot be made; a program that cannot be executed
    // ends its process with 127, as a shell's child does, and that is shown.
    HostProgram &start(const std::vector<std::string> &argv, const std::string &name,
                       bool foreground);

    // Lets each program that runs its own code go on to its next board call or its end, and
    // makes that call. Waits for the host meanwhile. Returns whether anything happened, so that
    // the board is settled again.
    bool step();

  private:
    bool step(HostProgram &p);
    void serve(HostProgram &p);
    void show_output(HostProgram &p, bool all);
    void end(HostProgram &p);

    Session &session_;
    std::vector<std::unique_ptr<HostProgram>> programs_;
};

} // namespace tolmsh

#endif
