/* /init of the board's initramfs: brings the board up as a busybox system has it, runs every
 * scenario of the run in turn, each between marker lines that the host splits the output at, and
 * powers the board off.
 *
 * The initramfs holds the modules in /boardrun/modules, /boardrun/scenarios/ with the scenarios and
 * the list of those to run (scenarios.list, one path a line), and /board: the scenarios' root, with
 * /dev (console, null, tty) and /proc. Everything the run needs is read into memory, then the
 * runner goes into /board, so that a scenario sees only the board's own tree. */

#include "abi.h"
#include "channel.h"
#include "lib.h"
#include "modfiles.h"
#include "output.h"
#include "reset.h"
#include "script.h"
#include "sys.h"
#include "text.h"

#define MAX_SCENARIOS 256

/* Kernel code that keeps the CPU this many seconds stops the board: the kernel's soft-lockup
 * watchdog then panics, and the panic reboots (QEMU, told -no-reboot, ends), so that a scenario
 * that stops the board ends its boot within seconds of the limit. */
#define SOFTLOCKUP_SECONDS "10"

struct scenario {
    char path[128]; /* as listed: "kernel/nodes.tsh" */
    const char *text;
};

static struct scenario scenarios[MAX_SCENARIOS];
static size_t nscenarios;

/* A copy of a file that outlives every scenario; NULL when it cannot be read. */
static const char *keep_file(const char *path)
{
    size_t mark = arena_mark();
    char *text = NULL;
    long n = read_whole_file(path, &text);
    const char *kept = NULL;
    if (n >= 0) {
        long addr = sys_mmap(NULL, (size_t)n + 1, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (addr > 0 || addr < -4096) {
            memcpy((char *)addr, text, (size_t)n + 1);
            kept = (const char *)addr;
        }
    }
    arena_release(mark);
    return kept;
}

static void load_scenarios(void)
{
    const char *list = keep_file("/boardrun/scenarios.list");
    if (!list) {
        out_errf("boardrun: no /boardrun/scenarios.list\n");
        return;
    }
    for (const char *line = list; *line && nscenarios < MAX_SCENARIOS;) {
        const char *end = strchr(line, '\n');
        size_t n = end ? (size_t)(end - line) : strlen(line);
        if (n > 0) {
            size_t mark = arena_mark();
            const char *name = arena_strdup(line, n);
            const char *text = keep_file(arena_printf("/boardrun/scenarios/%s", name));
            if (text && copy_string(scenarios[nscenarios].path, sizeof scenarios[0].path, name)) {
                scenarios[nscenarios].text = text;
                nscenarios++;
            } else {
                out_errf("boardrun: cannot read scenario %s\n", name);
            }
            arena_release(mark);
        }
        line = end ? end + 1 : line + n;
    }
}

/* The console's text goes out as it is: the tty must not turn "\n" into "\r\n". */
static void raw_output(int fd)
{
    uint32_t termios[16];
    if (sys_ioctl(fd, TCGETS, (unsigned long)termios) == 0) {
        termios[1] &= ~(uint32_t)OPOST;
        sys_ioctl(fd, TCSETS, (unsigned long)termios);
    }
}

static void set_sysctl(const char *path, const char *value)
{
    long fd = sys_open(path, O_WRONLY, 0);
    long w = fd < 0 ? fd : sys_write((int)fd, value, strlen(value));
    if (fd >= 0)
        sys_close((int)fd);
    if (w < 0)
        out_errf("boardrun: cannot set %s: %ld\n", path, w);
}

static void bring_up(void)
{
    /* The runner's own open file of the console, so that a flag a scenario sets on its processes'
     * descriptors 0, 1 and 2 (O_NONBLOCK) leaves it alone. */
    long fd = sys_open("/dev/console", O_WRONLY | O_NOCTTY, 0);
    if (fd >= 0)
        output_fd = (int)fd;
    raw_output(output_fd);
    /* The kernel's messages stay in its log, where the scenarios read them, off the console. */
    sys_syslog(SYSLOG_LEVEL, NULL, 1);
    long r = SYSCALL5(SYS_mount, "proc", "/board/proc", "proc", 0, 0);
    if (r < 0)
        out_errf("boardrun: cannot mount /board/proc: %ld\n", r);
    set_sysctl("/board/proc/sys/kernel/softlockup_thresh", SOFTLOCKUP_SECONDS);
    set_sysctl("/board/proc/sys/kernel/softlockup_panic", "1");
    set_sysctl("/board/proc/sys/kernel/panic", "1");
    r = modfiles_load("/boardrun/modules");
    if (r < 0)
        out_errf("boardrun: cannot read the modules: %ld\n", r);
    load_scenarios();
    r = channel_init();
    if (r < 0)
        out_errf("boardrun: no memory for the processes' slots: %ld\n", r);
    if (SYSCALL1(SYS_chdir, "/board") < 0 || SYSCALL1(SYS_chroot, ".") < 0 ||
        SYSCALL1(SYS_chdir, "/") < 0)
        out_errf("boardrun: cannot go into /board\n");
}

/* Errors name the script by its file name, as the console does. */
static const char *base_name(const char *path)
{
    const char *base = path;
    for (const char *c = path; *c; c++)
        if (*c == '/')
            base = c + 1;
    return base;
}

__attribute__((noreturn)) void boardrun_main(void)
{
    bring_up();
    reset_tree();
    for (size_t i = 0; i < nscenarios; i++) {
        out_start_line();
        out_printf("@@@ boardrun: begin %s\n", scenarios[i].path);
        bool clean;
        int status = run_script(base_name(scenarios[i].path), scenarios[i].text, &clean);
        out_start_line();
        out_printf("@@@ boardrun: end %s status %d\n", scenarios[i].path, status);
        /* A board that a scenario left unclean (or with a kernel bug) would spoil the next ones:
         * the host boots a fresh one for them. */
        if (!clean) {
            out_printf("@@@ boardrun: unclean\n");
            break;
        }
        reset_tree();
    }
    out_printf("@@@ boardrun: done\n");
    for (;;)
        SYSCALL3(SYS_reboot, REBOOT_MAGIC1, REBOOT_MAGIC2, REBOOT_POWER_OFF);
}
