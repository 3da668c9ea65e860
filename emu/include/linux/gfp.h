/*
 * Allocation flags, each a single bit so callers can OR them; GFP_ATOMIC alone leaves out
 * __GFP_WAIT.
 */
#ifndef _EMU_LINUX_GFP_H
#define _EMU_LINUX_GFP_H

#define __GFP_WAIT 0x10u
#define __GFP_IO   0x40u
#define __GFP_FS   0x80u
#define __GFP_ZERO 0x8000u
#define __GFP_HIGH 0x20u

#define GFP_ATOMIC (__GFP_HIGH)
#define GFP_NOIO   (__GFP_WAIT)
#define GFP_KERNEL (__GFP_WAIT | __GFP_IO | __GFP_FS)

#endif
