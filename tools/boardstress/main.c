/* /init of the stress's initramfs: brings the board up, then for each load of the modules (with
 * tolm's tracing off, then on) makes the device nodes, runs the workers under the supervisor and
 * unloads every module; it ends with one verdict line and powers the board off. The kernel's own
 * reports go to the console with everything else, where the host looks for them.
 *
 * The initramfs holds the modules in /modules (tools/board-initramfs.sh). */

#include "format.h"
#include "lib.h"
#include "stress.h"
#include "supervisor.h"
#include "sysx.h"

#define MODULES "/modules/"

/* The kernel's hang detectors, lowered so that a hang shows within the run. */
#define HUNG_TASK_SECONDS  5
#define SOFTLOCKUP_SECONDS 10

struct load {
    const char *tolm_params;
    uint32_t steps;
};

static const struct load loads[] = {
    {"param_tolm_debug=0", 3000},
    /* CRIT, ASSERT and timestamps: the trace's line buffer under local interrupts off. */
    {"param_tolm_debug=0x803", 1500},
};

/* In dependency order: tolm needs board_events' sources; board_msg and board_voice need tolm. */
static const char *const modules[] = {"board_events", "board_net", "tolm", "board_msg",
                                      "board_voice"};
#define NMODULES (sizeof modules / sizeof modules[0])

static uint8_t image[512 * 1024];
static uint32_t faults;

static void init_fault(const char *what, long r)
{
    say("stress: FAULT init: %s: %ld", what, r);
    faults++;
}

static long read_file(const char *path, void *buf, size_t cap)
{
    long fd = sys_open(path, O_RDONLY, 0);
    if (fd < 0)
        return fd;
    size_t len = 0;
    long n = 0;
    while (len < cap && (n = sys_read((int)fd, (char *)buf + len, cap - len)) > 0)
        len += (size_t)n;
    sys_close((int)fd);
    return n < 0 ? n : (long)len;
}

static void write_file(const char *path, const char *text)
{
    long fd = sys_open(path, O_WRONLY, 0);
    long r = fd < 0 ? fd : sys_write((int)fd, text, strlen(text));
    if (fd >= 0)
        sys_close((int)fd);
    if (r < 0)
        init_fault(path, r);
}

static bool load_module(const char *name, const char *params)
{
    char path[64];
    format(path, sizeof path, MODULES "%s.ko", name);
    long n = read_file(path, image, sizeof image);
    if (n < 0 || (size_t)n == sizeof image) {
        init_fault(path, n);
        return false;
    }
    long r = sys_init_module(image, (size_t)n, params);
    if (r < 0) {
        say("stress: FAULT init: insmod %s %s: %ld", name, params, r);
        faults++;
        return false;
    }
    return true;
}

/* The major tolm published; 0 when it published none. */
static unsigned tolm_major(void)
{
    char text[16];
    long n = read_file("/proc/driver/tolm", text, sizeof text - 1);
    unsigned major = 0;
    for (long i = 0; i < n && text[i] >= '0' && text[i] <= '9'; i++)
        major = major * 10 + (unsigned)(text[i] - '0');
    return major;
}

static void make_nodes(unsigned major)
{
    static const struct {
        const char *path;
        unsigned minor;
    } nodes[] = {{NODE_MSG, 0}, {NODE_EVENTS, 1}, {NODE_CONTROL, 2}, {NODE_UNKNOWN, 7}};
    for (size_t i = 0; i < sizeof nodes / sizeof nodes[0]; i++) {
        sys_unlink(nodes[i].path);
        long r = sys_mknod(nodes[i].path, S_IFCHR | 0666, DEV_MAKE(major, nodes[i].minor));
        if (r < 0)
            init_fault(nodes[i].path, r);
    }
}

/* Every module goes, in the reverse order: one that stays has a use left (a file, a module). */
static void unload_all(size_t loaded)
{
    while (loaded--) {
        long r = sys_delete_module(modules[loaded], O_NONBLOCK);
        if (r < 0) {
            say("stress: FAULT init: rmmod %s: %ld", modules[loaded], r);
            faults++;
        }
    }
}

/* False when a worker is stuck in the kernel: unloading would wait on it too. */
static bool run_load(const struct load *l, uint32_t seed)
{
    size_t loaded = 0;
    while (loaded < NMODULES &&
           load_module(modules[loaded], str_eq(modules[loaded], "tolm") ? l->tolm_params : ""))
        loaded++;
    if (loaded == NMODULES) {
        unsigned major = tolm_major();
        if (!major) {
            say("stress: FAULT init: no major in /proc/driver/tolm");
            faults++;
        }
        make_nodes(major);
        struct supervision s;
        uint32_t began = now_ms();
        supervise(l->steps, seed, &s);
        say("stress: %s: %u ms; %u worker starts, %u signals, %u stops, %u kills", l->tolm_params,
            now_ms() - began, s.starts, s.signals, s.stops, s.kills);
        faults += s.faults + s.stuck;
        if (s.stuck) {
            /* Time for the hung-task detector to show where it is stuck. */
            sleep_ms(3 * HUNG_TASK_SECONDS * 1000);
            say("stress: the modules stay loaded: a worker is stuck in the kernel");
            return false;
        }
    }
    unload_all(loaded);
    return true;
}

static void summary(void)
{
    struct counts t;
    memset(&t, 0, sizeof t);
    for (size_t i = 0; i < WORKERS_MAX; i++) {
        const struct counts *c = &shared->counts[i];
        t.iterations += c->iterations;
        t.opens += c->opens;
        t.reads += c->reads;
        t.messages += c->messages;
        t.snapshots += c->snapshots;
        t.polls += c->polls;
        t.ioctls += c->ioctls;
        t.sent += c->sent;
        t.interrupted += c->interrupted;
    }
    say("stress: %u iterations: %u opens, %u reads (%u messages checked, %u snapshots), %u polls, "
        "%u control commands, %u writes to the stand-ins, %u calls ended by signals",
        t.iterations, t.opens, t.reads, t.messages, t.snapshots, t.polls, t.ioctls, t.sent,
        t.interrupted);
    /* A run that checked next to nothing proves nothing. */
    if (t.messages < 100 || t.snapshots < 20 || t.ioctls < 200) {
        say("stress: FAULT init: too little was checked");
        faults++;
    }
}

static void bring_up(void)
{
    SYSCALL2(SYS_mkdir, "/proc", 0555);
    long r = sys_mount("proc", "/proc", "proc");
    if (r < 0)
        init_fault("mount /proc", r);
    /* Every kernel message goes to the console. */
    sys_syslog(SYSLOG_LEVEL, NULL, 8);
    char n[8];
    format(n, sizeof n, "%d", HUNG_TASK_SECONDS);
    write_file("/proc/sys/kernel/hung_task_timeout_secs", n);
    format(n, sizeof n, "%d", SOFTLOCKUP_SECONDS);
    write_file("/proc/sys/kernel/softlockup_thresh", n);
    long addr =
        sys_mmap(NULL, sizeof *shared, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (addr < 0 && addr > -4096) {
        init_fault("mmap", addr);
        sys_power_off();
    }
    shared = (struct shared *)addr;
}

__attribute__((noreturn)) void init_main(void)
{
    bring_up();
    say("stress: begin");
    uint32_t began = now_ms();
    for (size_t i = 0; i < sizeof loads / sizeof loads[0]; i++)
        if (!run_load(&loads[i], 0x9e3779b9u * (uint32_t)(i + 1)))
            break;
    summary();
    say("stress: %s in %u ms", faults ? "FAILED" : "passed", now_ms() - began);
    sys_power_off();
}
