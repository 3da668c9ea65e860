/*
 * Keeps the run's module files in memory and finds them again by name or index. modfiles_load must
 * run first: it fills the table and records the directory that module_file_path later builds paths
 * from. Names containing '/' bypass the table and are read from the file system on each request.
 */
#include "modfiles.h"

#include <stdbool.h>

#include "abi.h"
#include "fail.h"
#include "lib.h"
#include "sys.h"
#include "text.h"

#define MAX_MODULES 64

struct module_file {
    char name[64];   /* "tolm.ko" */
    char module[64]; /* "tolm" */
    uint8_t *data;
    size_t size;
};

/* Entries are only ever added, so data pointers given out stay valid. */
static struct module_file files[MAX_MODULES];
static size_t nfiles;
/* Holds the caller's pointer, not a copy, so the string passed to modfiles_load must stay in
   place. */
static const char *modules_dir = "";

static long size_of(const char *path)
{
    struct board_stat64 st;
    long r = sys_stat64(path, &st);
    return r < 0 ? r : (long)st.size;
}

static long load(const char *path, const char *name)
{
    long size = size_of(path);
    if (size < 0)
        return size;
    long fd = sys_open(path, O_RDONLY, 0);
    if (fd < 0)
        return fd;
    /* The extra byte keeps the length above zero for an empty file, which mmap would refuse, and
       leaves a zero after the data. */
    long addr = sys_mmap(NULL, (size_t)size + 1, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    /* Only -4095 to -1 are error numbers; a high address can also look negative as a long. */
    if (addr < 0 && addr > -4096) {
        sys_close((int)fd);
        return addr;
    }
    uint8_t *data = (uint8_t *)addr;
    long got = 0;
    /* A read may return less than asked. On an early end or an error, the file is kept with the
       bytes received so far. */
    while (got < size) {
        long n = sys_read((int)fd, data + got, (size_t)(size - got));
        if (n <= 0)
            break;
        got += n;
    }
    sys_close((int)fd);
    struct module_file *f = &files[nfiles++];
    copy_string(f->name, sizeof f->name, name);
    copy_string(f->module, sizeof f->module, name);
    /* Cuts ".ko" off: "tolm.ko" has 7 characters and ends at index 4. The caller admits only names
       with that suffix. */
    f->module[strlen(f->module) - 3] = '\0';
    f->data = data;
    f->size = (size_t)got;
    return 0;
}

long modfiles_load(const char *dir)
{
    modules_dir = dir;
    long fd = sys_open(dir, O_RDONLY, 0);
    if (fd < 0)
        return fd;
    static char buf[4096];
    long n;
    long status = 0;
    while ((n = sys_getdents64((int)fd, buf, sizeof buf)) > 0) {
        for (long at = 0; at < n;) {
            struct board_dirent64 *d = (struct board_dirent64 *)(buf + at);
            /* Advanced before the checks below, so that a skipped entry cannot stall the loop. */
            at += d->reclen;
            size_t len = strlen(d->name);
            if (len < 4 || !str_eq(d->name + len - 3, ".ko") || nfiles == MAX_MODULES)
                continue;
            char path[256];
            /* The 2 stands for the '/' and the NUL. */
            if (strlen(dir) + len + 2 > sizeof path)
                continue;
            memcpy(path, dir, strlen(dir));
            path[strlen(dir)] = '/';
            memcpy(path + strlen(dir) + 1, d->name, len + 1);
            /* A file that fails does not stop the others; the last error is what the caller gets. */
            long r = load(path, d->name);
            if (r < 0)
                status = r;
        }
    }
    sys_close((int)fd);
    return status;
}

size_t module_file_count(void)
{
    return nfiles;
}

const char *module_file_name(size_t i, const uint8_t **data)
{
    *data = files[i].data;
    return files[i].module;
}

size_t module_file_size(size_t i)
{
    return files[i].size;
}

long read_whole_file(const char *path, char **data)
{
    long fd = sys_open(path, O_RDONLY, 0);
    if (fd < 0)
        return fd;
    struct text t = text_new();
    static char buf[4096];
    long n;
    while ((n = sys_read((int)fd, buf, sizeof buf)) > 0)
        text_add(&t, buf, (size_t)n);
    sys_close((int)fd);
    /* After a failed read *data is not set, so callers must check the result first. */
    if (n < 0)
        return n;
    *data = t.s;
    return (long)t.len;
}

const char *module_file_path(const char *given)
{
    if (strchr(given, '/'))
        return given;
    size_t len = strlen(given);
    bool has_ko = len > 3 && str_eq(given + len - 3, ".ko");
    return arena_printf("%s/%s%s", modules_dir, given, has_ko ? "" : ".ko");
}

long module_file(const char *given, const uint8_t **data)
{
    if (strchr(given, '/')) {
        char *text = NULL;
        long n = read_whole_file(given, &text);
        *data = (const uint8_t *)text;
        return n;
    }
    size_t len = strlen(given);
    bool has_ko = len > 3 && str_eq(given + len - 3, ".ko");
    for (size_t i = 0; i < nfiles; i++) {
        size_t flen = strlen(files[i].name);
        /* Every stored name ends in ".ko", so for "tolm" a length of 4 + 3 and the same first 4
           characters prove the match. */
        bool same = has_ko ? str_eq(files[i].name, given)
                           : flen == len + 3 && strncmp(files[i].name, given, len) == 0;
        if (same) {
            *data = files[i].data;
            return (long)files[i].size;
        }
    }
    return -ENOENT;
}
