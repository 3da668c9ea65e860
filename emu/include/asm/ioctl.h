#ifndef _EMU_ASM_IOCTL_H
#define _EMU_ASM_IOCTL_H

/* The board's (MIPS) encoding: number 0-7, type 8-15, size 16-28 (13 bits), direction 29-31. */
#undef _IOC_NRBITS
#undef _IOC_TYPEBITS
#undef _IOC_SIZEBITS
#undef _IOC_DIRBITS
#undef _IOC_NRSHIFT
#undef _IOC_TYPESHIFT
#undef _IOC_SIZESHIFT
#undef _IOC_DIRSHIFT
#undef _IOC_NRMASK
#undef _IOC_NONE
#undef _IOC_READ
#undef _IOC_WRITE
#undef _IOC
#undef _IO
#undef _IOR
#undef _IOW
#undef _IOWR
#undef _IOC_DIR
#undef _IOC_TYPE
#undef _IOC_NR
#undef _IOC_SIZE

#define _IOC_NRBITS    8
#define _IOC_TYPEBITS  8
#define _IOC_SIZEBITS  13
#define _IOC_DIRBITS   3
#define _IOC_NRSHIFT   0
#define _IOC_TYPESHIFT (_IOC_NRSHIFT + _IOC_NRBITS)
#define _IOC_SIZESHIFT (_IOC_TYPESHIFT + _IOC_TYPEBITS)
#define _IOC_DIRSHIFT  (_IOC_SIZESHIFT + _IOC_SIZEBITS)
#define _IOC_NONE      1U
#define _IOC_READ      2U
#define _IOC_WRITE     4U

#define _IOC(dir, type, nr, size)                                                                  \
    ((unsigned int)(((dir) << _IOC_DIRSHIFT) | ((type) << _IOC_TYPESHIFT) |                        \
                    ((nr) << _IOC_NRSHIFT) | ((size) << _IOC_SIZESHIFT)))
#define _IO(type, nr)         _IOC(_IOC_NONE, (type), (nr), 0)
#define _IOR(type, nr, size)  _IOC(_IOC_READ, (type), (nr), sizeof(size))
#define _IOW(type, nr, size)  _IOC(_IOC_WRITE, (type), (nr), sizeof(size))
#define _IOWR(type, nr, size) _IOC(_IOC_READ | _IOC_WRITE, (type), (nr), sizeof(size))

#define _IOC_DIR(nr)  (((nr) >> _IOC_DIRSHIFT) & ((1U << _IOC_DIRBITS) - 1))
#define _IOC_TYPE(nr) (((nr) >> _IOC_TYPESHIFT) & ((1U << _IOC_TYPEBITS) - 1))
#define _IOC_NR(nr)   (((nr) >> _IOC_NRSHIFT) & ((1U << _IOC_NRBITS) - 1))
#define _IOC_SIZE(nr) (((nr) >> _IOC_SIZESHIFT) & ((1U << _IOC_SIZEBITS) - 1))

/* Handled by the VFS before the driver sees the call. */
#undef FIONREAD
#define FIONREAD 0x467f
#undef FIONBIO
#define FIONBIO 0x667e
#undef FIOASYNC
#define FIOASYNC 0x667d
#undef FIOCLEX
#define FIOCLEX 0x6601
#undef FIONCLEX
#define FIONCLEX 0x6602
#undef FIOQSIZE
#define FIOQSIZE 0x667f
#undef FIGETBSZ
#define FIGETBSZ _IO(0x00, 2)
#undef FIFREEZE
#define FIFREEZE _IOWR('X', 119, int)
#undef FITHAW
#define FITHAW _IOWR('X', 120, int)
/* Its argument is a struct fiemap of 32 bytes. */
#undef FS_IOC_FIEMAP
#define FS_IOC_FIEMAP _IOC(_IOC_READ | _IOC_WRITE, 'f', 11, 32)

#endif
