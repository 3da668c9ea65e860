#ifndef BOARDRUN_PROCESSES_H
#define BOARDRUN_PROCESSES_H

/* The processes of a scenario: the shell's own "sh" and the ones made with `proc`, each a real
 * process of the board that the runner drives through its channel; the system call each may have
 * going on in the background, and the reporting of what they did, strace-style. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "buffers.h"
#include "channel.h"
#include "strace.h"
#include "text.h"

struct process;

/* A system call as the console makes it, and what it shows once the call returned. */
struct call {
    struct call_text text;
    char result_variable[64]; /* set to the result once the call returned; "" for none */
    /* Fills in out, update, note and after (lines shown below the call: a dump of its buffer)
     * for the call of process p (strace.h). */
    void (*leave)(const struct process *p, const struct call *c, long result, struct text *out,
                  struct text *update, struct text *note, struct text *after);
    struct user_buffer buffer;
    uint32_t count; /* read: COUNT; poll: the number of entries */
    long dumped;    /* read: the bytes its dump shows, or -1 for its result's */
    bool events;    /* read: of tolm's event channel, whose snapshot is decoded */
    int arg_kind;   /* ioctl: how its argument is shown */
    uint32_t cmd;   /* ioctl: the command, for a record of tolm's */
    uint32_t arg_value;
    size_t arg_size;
};

struct process {
    char name[16];
    int pid;
    int fd;     /* the runner's end of its channel */
    int slot;   /* its part of the shared memory */
    bool ended; /* its end was shown: "+++ exited with 0 +++" */
    bool dead;  /* reaped */
    int wait_status;
    bool eof;

    /* A request is out: a system call (has_call) or a step of a board command ("cat"). */
    bool busy;
    bool result_ready;
    long result;
    bool has_call;
    struct call call;
    char command[16];

    int caught[64]; /* signals its handlers caught, not shown yet */
    int ncaught;
    uint8_t in[sizeof(struct message)];
    size_t inlen;
};

struct process *process_shell(void);
/* The latest process of that name, ended or not; NULL when there is none. */
struct process *process_find(const char *name);
/* A new process; with a parent it shares the parent's open files. A script error when it cannot
 * be made. */
struct process *process_create(const char *name, struct process *parent);
size_t process_count(void);
struct process *process_at(size_t i);
uint8_t *process_slot(const struct process *p);

/* "[reader] " once the scenario has processes besides the shell; "" before. */
const char *process_prefix(const struct process *p);
/* A script error when the process has ended; check_idle also when it is inside a call. */
void check_alive(const struct process *p, const char *what);
void check_idle(const struct process *p, const char *what);
/* What a busy process is in: its call's name, or the command's. */
const char *busy_in(const struct process *p);

/* Makes a system call in the process and shows it. In the background it shows
 * "<unfinished ...>" and goes on; its end is shown after a later command. A call in the
 * foreground that blocks goes on in the background, and a script error says so. Returns the
 * command's status: 1 when the call failed. */
int process_call(struct process *p, const struct call *c, const struct request *r, bool background);
/* One system call of a board command that runs in the process ("cat" opens, reads, closes); a
 * script error when it stays blocked in the kernel. The result, or -ESRCH when the process
 * ended in it. */
long process_step(struct process *p, const char *what, const struct request *r, int pass_fd);
/* After a board command that ran in the process: the kernel log, signals it caught, its end. */
void process_command_done(struct process *p);

/* Lets the board settle: every process asleep in the kernel, back waiting for the runner, or
 * ended; what they told meanwhile is taken in. */
void settle(void);
/* After the board settled: per process in the order they were made, the signals caught, the
 * calls that returned, the processes that ended. */
void processes_report(void);
/* Every process of the scenario ends; a process that will not end is named, and false returned. */
bool processes_end_all(void);

#endif
