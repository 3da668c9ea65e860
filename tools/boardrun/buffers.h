#ifndef BOARDRUN_BUFFERS_H
#define BOARDRUN_BUFFERS_H

/* A buffer in a process's memory for one system call, as the script asks for it (buf=KIND): in
 * the process's slot, readable by the runner at the same address, or memory the kernel's copy
 * cannot use. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

enum buffer_kind {
    BUFFER_PLAIN,    /* read-write memory */
    BUFFER_READONLY, /* buf=readonly: pages the process may only read during the call */
    BUFFER_SHORT,    /* buf=short:N: N usable bytes, then a page the process cannot touch */
    BUFFER_UNMAPPED, /* buf=unmapped: an address with nothing mapped */
    BUFFER_KERNEL,   /* buf=kernel: 0x80000000, which access_ok refuses */
    BUFFER_ADDRESS,  /* buf=0xADDR or buf=null: that address, whatever is there */
};

struct buffer_spec {
    enum buffer_kind kind;
    size_t usable;    /* BUFFER_SHORT */
    uint32_t address; /* BUFFER_ADDRESS */
};

struct user_buffer {
    struct buffer_spec spec;
    uint32_t address; /* what the call is given */
    uint8_t *data;    /* where the runner sees the bytes; NULL when they are not in the slot */
    size_t readable;  /* how many of its bytes the process can read */
    uint32_t protect_addr, protect_len, protect_prot; /* for the request */
};

/* "readonly", "short:10", "0x1000" ... (the text after "buf="); a script error on "fault", which
 * needs the emulated board's user faults, false on anything else it is not. */
bool parse_buffer_spec(const char *text, struct buffer_spec *spec);

/* Lays the buffer out at the start of the slot: size bytes, the first data_len of them data, the
 * rest zero. A script error when the slot is too small. */
void buffer_make(struct user_buffer *b, uint8_t *slot, const struct buffer_spec *spec, size_t size,
                 const void *data, size_t data_len);

/* The first n bytes as the process sees them; NULL when it could not read them all. */
const uint8_t *buffer_read(const struct user_buffer *b, size_t n);

#endif
