#ifndef _EMU_LINUX_STAT_H
#define _EMU_LINUX_STAT_H

/* File modes; they replace any the host's headers brought (the values are the same). */
#undef S_IFMT
#define S_IFMT 00170000
#undef S_IFREG
#define S_IFREG 0100000
#undef S_IFDIR
#define S_IFDIR 0040000
#undef S_IFCHR
#define S_IFCHR 0020000
#undef S_IFBLK
#define S_IFBLK 0060000
#undef S_IFIFO
#define S_IFIFO 0010000
#undef S_IFLNK
#define S_IFLNK 0120000
#undef S_IFSOCK
#define S_IFSOCK 0140000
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
#undef S_ISUID
#define S_ISUID 0004000
#undef S_ISGID
#define S_ISGID 0002000
#undef S_ISVTX
#define S_ISVTX 0001000
#undef S_IRWXUGO
#define S_IRWXUGO 00777
#undef S_IALLUGO
#define S_IALLUGO 07777
#define S_IRUGO   (S_IRUSR | S_IRGRP | S_IROTH)
#define S_IWUGO   (S_IWUSR | S_IWGRP | S_IWOTH)

#undef S_ISDIR
#define S_ISDIR(m) (((m)&S_IFMT) == S_IFDIR)
#undef S_ISREG
#define S_ISREG(m) (((m)&S_IFMT) == S_IFREG)
#undef S_ISCHR
#define S_ISCHR(m) (((m)&S_IFMT) == S_IFCHR)
#undef S_ISBLK
#define S_ISBLK(m) (((m)&S_IFMT) == S_IFBLK)
#undef S_ISLNK
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)

#endif
