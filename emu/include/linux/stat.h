#ifndef _LINUX_STAT_H
#define _LINUX_STAT_H

/* File modes; they replace any the host's headers brought (the values are the same). */
#undef S_IFMT
#define S_IFMT 00170000
#undef S_IFREG
#define S_IFREG 0100000
#undef S_IFDIR
#define S_IFDIR 0040000
#undef S_IFCHR
#define S_IFCHR 0020000
#undef S_IRUSR
#define S_IRUSR 00400
#undef S_IWUSR
#define S_IWUSR 00200
#undef S_IRGRP
#define S_IRGRP 00040
#undef S_IWGRP
#define S_IWGRP 00020
#undef S_IROTH
#define S_IROTH 00004
#undef S_IWOTH
#define S_IWOTH 00002
#undef S_IXUGO
#define S_IXUGO 00111
#define S_IRUGO (S_IRUSR | S_IRGRP | S_IROTH)
#define S_IWUGO (S_IWUSR | S_IWGRP | S_IWOTH)

#endif
