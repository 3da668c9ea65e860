/* File commands as busybox has them: mknod, rm, mkdir, ls, cat. */

#include "abi.h"
#include "commands.h"
#include "errnos.h"
#include "lib.h"
#include "output.h"
#include "process_calls.h"
#include "processes.h"
#include "sys.h"

/* Runs the call in the script's process. On failure the path and the error's text are printed and
   the status is 1. */
static int mknod(struct invocation *call)
{
    unsigned mode = 0666;
    size_t i = 1;
    if (call->argc > 2 && str_eq(call->args[1], "-m")) {
        mode = (unsigned)number_argument(call, 2, "mode", 0, 07777);
        i = 3;
    }
    /* Four words must follow the options: "mknod /dev/x c 10 5" has argc 5 with i at 1, and "-m
       600" makes that 7 with i at 3. */
    if (call->argc != i + 4 || !str_eq(call->args[i + 1], "c"))
        usage_error(call);
    const char *path = call->args[i];
    /* The ranges are the 12 bits of major and 20 bits of minor that DEV_MAKE can hold; a larger
       value would spill into the other field's bits. Major 10 and minor 300 (0x12c) pack to
       0x100a2c. */
    unsigned major = (unsigned)number_argument(call, i + 2, "major", 0, 4095);
    unsigned minor = (unsigned)number_argument(call, i + 3, "minor", 0, 0xfffff);
    check_idle(call->process, "mknod");
    long result = step_path_call(call->process, "mknod", SYS_mknod, path, S_IFCHR | mode,
                                 (long)DEV_MAKE(major, minor));
    /* This comes before the result is looked at, so that it happens on failure as well as on
       success. */
    process_command_done(call->process);
    if (result < 0) {
        out_errf("mknod: %s: %s\n", path, error_text(result));
        return 1;
    }
    return 0;
}

/* rm and mkdir: one call for each path; a failure is reported and the other paths still go on. */
static int for_each_path(struct invocation *call, const char *failed, int nr, long arg)
{
    if (call->argc < 2)
        usage_error(call);
    const char *name = call->args[0];
    int status = 0;
    for (size_t i = 1; i < call->argc; i++) {
        check_idle(call->process, name);
        long result = step_path_call(call->process, name, nr, call->args[i], arg, 0);
        process_command_done(call->process);
        if (result < 0) {
            out_errf("%s: %s '%s': %s\n", name, failed, call->args[i], error_text(result));
            status = 1;
        }
    }
    return status;
}

static int rm(struct invocation *call)
{
    return for_each_path(call, "can't remove", SYS_unlink, 0);
}

/* The mode is the widest one; the kernel takes the process's umask off it. */
static int mkdir(struct invocation *call)
{
    return for_each_path(call, "can't create directory", SYS_mkdir, 0777);
}

struct entry {
    const char *name;
    struct board_stat64 st;
};

/* Gives the ten characters of a long listing, so 020644 becomes "crw-r--r--". The string lives in
   the arena, and a type other than directory, character device or link shows as '-'. */
static const char *mode_string(unsigned mode)
{
    char *m = arena_alloc(11);
    unsigned type = mode & S_IFMT;
    m[0] = type == S_IFDIR ? 'd' : type == S_IFCHR ? 'c' : type == S_IFLNK ? 'l' : '-';
    const char *rwx = "rwxrwxrwx";
    /* The mask walks from 0400, the owner's read bit, down to 0001, execute for others, in step
       with the letters of rwx. */
    for (int bit = 0; bit < 9; bit++)
        m[bit + 1] = (mode & (0400u >> bit)) ? rwx[bit] : '-';
    m[10] = '\0';
    return m;
}

/* A character device shows its major and minor where other entries show their size. The owner and
   group are fixed text, not taken from uid and gid. */
static void long_entry(struct text *out, const struct entry *e)
{
    const char *mode = mode_string(e->st.mode);
    if ((e->st.mode & S_IFMT) == S_IFCHR)
        text_addf(out, "%s %4u root     root     %4u, %3u %s\n", mode, e->st.nlink,
                  DEV_MAJOR(e->st.rdev), DEV_MINOR(e->st.rdev), e->name);
    else
        text_addf(out, "%s %4u root     root     %9lld %s\n", mode, e->st.nlink,
                  (long long)e->st.size, e->name);
}

/* The entries of a directory, sorted by name; a negative error number when it cannot be read. */
static long list_dir(const char *path, struct entry **entries, size_t *n)
{
    long fd = sys_open(path, O_RDONLY, 0);
    if (fd < 0)
        return fd;
    size_t cap = 64, count = 0;
    struct entry *list = arena_alloc(cap * sizeof *list);
    /* One getdents64 call fills this with as many records as fit, and the outer loop asks again
       until it gets 0 or an error. */
    static char buf[4096];
    long got;
    while ((got = sys_getdents64((int)fd, buf, sizeof buf)) > 0) {
        for (long at = 0; at < got;) {
            struct board_dirent64 *d = (struct board_dirent64 *)(buf + at);
            /* Step on before the test below: its continue would otherwise meet the same record
               again for ever. */
            at += d->reclen;
            if (str_eq(d->name, ".") || str_eq(d->name, ".."))
                continue;
            if (count == cap) {
                /* The list grows by copying into a new arena block of twice the size: 64 entries,
                   then 128, then 256. */
                struct entry *grown = arena_alloc(2 * cap * sizeof *list);
                memcpy(grown, list, cap * sizeof *list);
                list = grown;
                cap *= 2;
            }
            list[count].name = arena_strdup(d->name, strlen(d->name));
            const char *full = arena_printf("%s/%s", path, d->name);
            /* lstat describes a link itself, not its target. An entry that cannot be examined
               keeps its name, with zeros for the rest. */
            if (sys_lstat64(full, &list[count].st) < 0)
                memset(&list[count].st, 0, sizeof list[count].st);
            count++;
        }
    }
    /* Closed before got is checked, so a failed read does not leave the descriptor open. */
    sys_close((int)fd);
    if (got < 0)
        return got;
    /* An insertion sort: each entry moves down past the names greater than its own, so the part
       before i is always in order. */
    for (size_t i = 1; i < count; i++)
        for (size_t j = i; j > 0 && strcmp(list[j - 1].name, list[j].name) > 0; j--) {
            struct entry t = list[j];
            list[j] = list[j - 1];
            list[j - 1] = t;
        }
    *entries = list;
    *n = count;
    return 0;
}

/* Makes its calls directly from the runner, not as steps of a script's process as the other
   commands here do. A path that fails sets the status to 1 and the remaining paths are still
   listed. */
static int ls(struct invocation *call)
{
    bool long_form = false;
    const char *paths[MAX_TOKENS];
    size_t npaths = 0;
    for (size_t i = 1; i < call->argc; i++) {
        const char *a = call->args[i];
        if (str_eq(a, "-l"))
            long_form = true;
        else if (a[0] == '-' && a[1])
            usage_error(call);
        else
            paths[npaths++] = a;
    }
    if (npaths == 0)
        paths[npaths++] = "/";
    int status = 0;
    for (size_t i = 0; i < npaths; i++) {
        const char *path = paths[i];
        struct entry self = {path, {0}};
        /* stat follows links, so a path that is a link to a directory lists that directory. */
        long result = sys_stat64(path, &self.st);
        /* A path that is not a directory is printed as a list of one, under the name it was given;
           list_dir replaces both values for a directory. */
        struct entry *entries = &self;
        size_t n = 1;
        bool dir = result == 0 && (self.st.mode & S_IFMT) == S_IFDIR;
        if (dir)
            result = list_dir(path, &entries, &n);
        if (result < 0) {
            out_errf("ls: %s: %s\n", path, error_text(result));
            status = 1;
            continue;
        }
        struct text out = text_new();
        /* Headings appear only when several paths were given, with a blank line before each but
           one for the first path. */
        if (npaths > 1 && dir)
            text_addf(&out, "%s%s:\n", i > 0 ? "\n" : "", path);
        for (size_t k = 0; k < n; k++) {
            if (long_form)
                long_entry(&out, &entries[k]);
            else
                text_addf(&out, "%s\n", entries[k].name);
        }
        out_text(out.s, out.len);
    }
    return status;
}

/* Opens, reads and closes each file through the script's process, and prints its text once the
   process is done with it. */
static int cat(struct invocation *call)
{
    if (call->argc < 2)
        usage_error(call);
    const size_t chunk = 4096;
    int status = 0;
    struct process *p = call->process;
    for (size_t i = 1; i < call->argc; i++) {
        const char *path = call->args[i];
        check_idle(p, "cat");
        /* got starts at 0 so that a file that never opened is not also taken for a read error. */
        long opened = step_open(p, "cat", path, O_RDONLY, 0), got = 0;
        struct text text = text_new();
        if (opened >= 0) {
            const uint8_t *data;
            while ((got = step_read(p, "cat", (int)opened, chunk, &data)) > 0)
                text_add(&text, (const char *)data, (size_t)got);
            step_close(p, "cat", (int)opened);
        }
        process_command_done(p);
        /* What was read before an error is printed too, ahead of the error's own line. */
        out_text(text.s, text.len);
        if (opened < 0) {
            out_errf("cat: can't open '%s': %s\n", path, error_text(opened));
            status = 1;
        } else if (got < 0) {
            out_errf("cat: read error: %s\n", error_text(got));
            status = 1;
        }
    }
    return status;
}

static const struct command commands[] = {
    {"mknod", "mknod [-m MODE] PATH c MAJOR MINOR", WHERE_PROCESS, mknod},
    {"rm", "rm PATH...", WHERE_PROCESS, rm},
    {"mkdir", "mkdir DIR...", WHERE_PROCESS, mkdir},
    {"ls", "ls [-l] [PATH]...", WHERE_SHELL, ls},
    {"cat", "cat FILE...", WHERE_PROCESS, cat},
};

const struct command_group file_commands = {commands, sizeof commands / sizeof commands[0]};
