/*
 * Packs direction, type, number and size into one ioctl command and takes them apart again, both
 * with the shifts that ioctl.def supplies as enum constants.
 */
#ifndef _EMU_ASM_IOCTL_H
#define _EMU_ASM_IOCTL_H

#include "../linux/compiler.h"

/* The board's (MIPS) encoding, and the commands the VFS handles before the driver sees the call. */
enum {
#define BOARD_IOC(name, value)   name = value,
#define BOARD_IOCTL(name, value) name = value,
#include "ioctl.def"
#undef BOARD_IOC
#undef BOARD_IOCTL
};

/* Each argument must fit its field, since nothing masks it here and a wider value would run into
   the neighbouring bits. */
#define _IOC(dir, type, nr, size)                                                                  \
    ((unsigned int)(((unsigned int)(dir) << _IOC_DIRSHIFT) |                                       \
                    ((unsigned int)(type) << _IOC_TYPESHIFT) |                                     \
                    ((unsigned int)(nr) << _IOC_NRSHIFT) |                                         \
                    ((unsigned int)(size) << _IOC_SIZESHIFT)))
#define _IO(type, nr)         _IOC(_IOC_NONE, (type), (nr), 0)
/* The size argument is a type or object, not a byte count: passing int encodes sizeof(int), 4. */
#define _IOR(type, nr, size)  _IOC(_IOC_READ, (type), (nr), sizeof(size))
#define _IOW(type, nr, size)  _IOC(_IOC_WRITE, (type), (nr), sizeof(size))
#define _IOWR(type, nr, size) _IOC(_IOC_READ | _IOC_WRITE, (type), (nr), sizeof(size))

/* The mask keeps the field's low bits after the shift: a width of 8 gives (1U << 8) - 1 = 255. */
#define _IOC_DIR(nr)  (((nr) >> _IOC_DIRSHIFT) & ((1U << _IOC_DIRBITS) - 1))
#define _IOC_TYPE(nr) (((nr) >> _IOC_TYPESHIFT) & ((1U << _IOC_TYPEBITS) - 1))
#define _IOC_NR(nr)   (((nr) >> _IOC_NRSHIFT) & ((1U << _IOC_NRBITS) - 1))
#define _IOC_SIZE(nr) (((nr) >> _IOC_SIZESHIFT) & ((1U << _IOC_SIZEBITS) - 1))

#endif
