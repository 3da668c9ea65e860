#ifndef _EMU_ASM_PAGE_H
#define _EMU_ASM_PAGE_H

/* The board's pages are 4 KiB; a proc read callback gets one page to write its text into. */
#define PAGE_SHIFT 12
#define PAGE_SIZE  (1UL << PAGE_SHIFT)
#define PAGE_MASK  (~(PAGE_SIZE - 1))

#endif
