#ifndef _EMU_ASM_FCNTL_H
#define _EMU_ASM_FCNTL_H

/* Open flags of the board (MIPS); they replace any the host's headers brought. */
#undef O_ACCMODE
#define O_ACCMODE 0x0003
#undef O_RDONLY
#define O_RDONLY 0x0000
#undef O_WRONLY
#define O_WRONLY 0x0001
#undef O_RDWR
#define O_RDWR 0x0002
#undef O_APPEND
#define O_APPEND 0x0008
#undef O_SYNC
#define O_SYNC 0x0010
#undef O_NONBLOCK
#define O_NONBLOCK 0x0080
#undef O_NDELAY
#define O_NDELAY O_NONBLOCK
#undef O_CREAT
#define O_CREAT 0x0100
#undef O_TRUNC
#define O_TRUNC 0x0200
#undef O_EXCL
#define O_EXCL 0x0400
#undef O_NOCTTY
#define O_NOCTTY 0x0800
#undef FASYNC
#define FASYNC 0x1000
#undef O_LARGEFILE
#define O_LARGEFILE 0x2000
#undef O_DIRECTORY
#define O_DIRECTORY 0x10000
#undef O_CLOEXEC
#define O_CLOEXEC 0x80000

#endif
