/*
 * Undoes what a scenario left on the board, in two independent parts. Unloading goes over the
 * module list in rounds until it is empty or a round removes nothing. Resetting the tree deletes
 * what is outside the kept names, then makes missing device nodes again and clears the kernel log.
 * A failed deletion is printed and the walk goes on.
 */
#include "reset.h"

#include <stdbool.h>

#include "abi.h"
#include "klog.h"
#include "lib.h"
#include "loaded_modules.h"
#include "output.h"
#include "sys.h"
#include "text.h"

#define MAX_ROUNDS 32

bool unload_all_modules(void)
{
    /* A module that another one uses cannot go before its user, so it is tried again. If A is used
       by B and comes first in the list, round 0 removes only B, round 1 removes A, and round 2
       finds the list empty and returns true. */
    for (int round = 0; round < MAX_ROUNDS; round++) {
        size_t mark = arena_mark();
        struct loaded_module *modules = NULL;
        size_t n = loaded_modules(&modules);
        bool progress = false;
        for (size_t i = 0; i < n; i++)
            progress |= SYSCALL2(SYS_delete_module, modules[i].name, O_NONBLOCK | O_EXCL) == 0;
        if (n == 0 || !progress) {
            for (size_t i = 0; i < n; i++)
                out_errf("boardrun: module '%s' stays loaded\n", modules[i].name);
            arena_release(mark);
            return n == 0;
        }
        arena_release(mark);
    }
    return false;
}

/* Removes everything under dir but the names in keep. */
static void remove_under(const char *dir, const char *const *keep)
{
    long fd = sys_open(dir, O_RDONLY, 0);
    if (fd < 0)
        return;
    /* Static, so the recursive calls share it: the directory is read to its end and the names are
       copied to the arena before the loop below descends. */
    static char buf[4096];
    size_t mark = arena_mark();
    char **names = arena_alloc(sizeof *names * 1024);
    size_t n = 0;
    long got;
    while ((got = sys_getdents64((int)fd, buf, sizeof buf)) > 0)
        for (long at = 0; at < got;) {
            struct board_dirent64 *d = (struct board_dirent64 *)(buf + at);
            at += d->reclen;
            bool kept = str_eq(d->name, ".") || str_eq(d->name, "..");
            for (const char *const *k = keep; *k && !kept; k++)
                kept = str_eq(d->name, *k);
            if (!kept && n < 1024)
                names[n++] = arena_printf("%s/%s", str_eq(dir, "/") ? "" : dir, d->name);
        }
    sys_close((int)fd);
    static const char *const nothing[] = {NULL};
    for (size_t i = 0; i < n; i++) {
        struct board_stat64 st;
        /* lstat does not follow links, so a symbolic link to a directory is unlinked itself and
           its target is not walked. */
        if (sys_lstat64(names[i], &st) == 0 && (st.mode & S_IFMT) == S_IFDIR) {
            remove_under(names[i], nothing);
            if (sys_rmdir(names[i]) < 0)
                out_errf("boardrun: cannot remove %s\n", names[i]);
        } else if (sys_unlink(names[i]) < 0) {
            out_errf("boardrun: cannot remove %s\n", names[i]);
        }
    }
    arena_release(mark);
}

struct node {
    const char *path;
    unsigned mode;
    unsigned major, minor;
};

/* The nodes the board has at boot, as a busybox system's /dev has them. */
static const struct node boot_nodes[] = {
    {"/dev/console", S_IFCHR | 0600, 5, 1},
    {"/dev/null", S_IFCHR | 0666, 1, 3},
    {"/dev/tty", S_IFCHR | 0666, 5, 0},
};

void reset_tree(void)
{
    static const char *const root_keep[] = {"dev", "proc", NULL};
    static const char *const dev_keep[] = {"console", "null", "tty", NULL};
    remove_under("/", root_keep);
    remove_under("/dev", dev_keep);
    /* With the umask at 0 the nodes get exactly the modes in the table, such as 0666 for
       /dev/null. */
    long old_umask = SYSCALL1(SYS_umask, 0);
    for (size_t i = 0; i < sizeof boot_nodes / sizeof boot_nodes[0]; i++) {
        struct board_stat64 st;
        if (sys_stat64(boot_nodes[i].path, &st) == 0)
            continue;
        sys_mkdir("/dev", 0755);
        SYSCALL3(SYS_mknod, boot_nodes[i].path, boot_nodes[i].mode,
                 DEV_MAKE(boot_nodes[i].major, boot_nodes[i].minor));
    }
    SYSCALL1(SYS_umask, old_umask);
    klog_clear();
}
