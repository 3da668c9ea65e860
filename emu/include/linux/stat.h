/*
 * Inside the emulated kernel the C library's <sys/stat.h> asks for "linux/stat.h" for its statx
 * types, before it has them; that is not this header, which stands aside until it is done.
 */
#if !(defined(_SYS_STAT_H) && defined(__USE_GNU) && !defined(__statx_defined))
#ifndef _EMU_LINUX_STAT_H
#define _EMU_LINUX_STAT_H

#include "compiler.h"

/* File modes. */
enum {
#define BOARD_FILE_MODE(name, value) name = value,
#include "stat.def"
#undef BOARD_FILE_MODE
};

#define S_IRUGO (S_IRUSR | S_IRGRP | S_IROTH)
#define S_IWUGO (S_IWUSR | S_IWGRP | S_IWOTH)

#define S_ISDIR(m) (((m)&S_IFMT) == S_IFDIR)
#define S_ISREG(m) (((m)&S_IFMT) == S_IFREG)
#define S_ISCHR(m) (((m)&S_IFMT) == S_IFCHR)
#define S_ISBLK(m) (((m)&S_IFMT) == S_IFBLK)
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)

#endif
#endif
