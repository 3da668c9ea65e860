/*
 * Turns the text of a buf= option into a spec, then a spec into a buffer that one system call can
 * be given. parse_buffer_spec settles the kind, and buffer_make fills the slot and records which
 * pages to protect. The protection itself travels in the request, so the runner can still write
 * the bytes here. buffer_read later hands back what the process could read.
 */
#include "buffers.h"

#include "abi.h"
#include "channel.h"
#include "fail.h"
#include "lib.h"
#include "numbers.h"

#define KERNEL_ADDRESS 0x80000000u

static size_t round_up(size_t n)
{
    return (n + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE;
}

bool parse_buffer_spec(const char *text, struct buffer_spec *spec)
{
    struct buffer_spec s = {BUFFER_PLAIN, 0, 0};
    long long n = 0;
    if (str_eq(text, "plain")) {
        s.kind = BUFFER_PLAIN;
    } else if (str_eq(text, "readonly")) {
        s.kind = BUFFER_READONLY;
    } else if (str_eq(text, "unmapped")) {
        s.kind = BUFFER_UNMAPPED;
    } else if (str_eq(text, "kernel")) {
        s.kind = BUFFER_KERNEL;
    } else if (str_eq(text, "fault")) {
        fail("buf=fault needs the emulated board's user faults; the real kernel has none to hold");
    } else if (starts_with(text, "short:") && parse_integer(text + 6, &n, 0, 1 << 20)) {
        /* The limit of 1 << 20 keeps the usable part and its guard page well inside a 2 MiB slot. */
        s.kind = BUFFER_SHORT;
        s.usable = (size_t)n;
    } else if (str_eq(text, "null")) {
        s.kind = BUFFER_ADDRESS;
    } else if (starts_with(text, "0x") && parse_u32(text, &s.address)) {
        s.kind = BUFFER_ADDRESS;
    } else {
        return false;
    }
    *spec = s;
    return true;
}

void buffer_make(struct user_buffer *b, uint8_t *slot, const struct buffer_spec *spec, size_t size,
                 const void *data, size_t data_len)
{
    memset(b, 0, sizeof *b);
    b->spec = *spec;
    /* A size of 0 still takes one page, because a protect_len of 0 would mean no protection at
       all. */
    size_t len = round_up(size > 0 ? size : 1);
    switch (spec->kind) {
    case BUFFER_PLAIN:
    case BUFFER_READONLY:
        if (len > SLOT_SIZE)
            fail("a buffer of %zu bytes is more than a process's slot holds (%u)", size, SLOT_SIZE);
        b->data = slot;
        b->readable = len;
        memset(slot, 0, len);
        memcpy(slot, data, data_len);
        if (spec->kind == BUFFER_READONLY) {
            b->protect_addr = (uint32_t)(uintptr_t)slot;
            b->protect_len = (uint32_t)len;
            b->protect_prot = PROT_READ;
        }
        break;
    case BUFFER_SHORT: {
        /* The usable bytes end where an inaccessible page begins. */
        size_t usable = round_up(spec->usable);
        if (usable + PAGE_SIZE > SLOT_SIZE)
            fail("buf=short:%zu is more than a process's slot holds", spec->usable);
        memset(slot, 0, usable);
        /* For short:10, usable is 4096, so the data starts at slot + 4086 and its tenth byte is
           the last before the protected page at slot + 4096. */
        b->data = slot + (usable - spec->usable);
        b->readable = spec->usable;
        memcpy(b->data, data, data_len < spec->usable ? data_len : spec->usable);
        b->protect_addr = (uint32_t)(uintptr_t)(slot + usable);
        b->protect_len = PAGE_SIZE;
        b->protect_prot = PROT_NONE;
        break;
    }
    case BUFFER_UNMAPPED:
        /* Returning here skips the last line, which would replace the address with the NULL data
           pointer; data staying NULL makes buffer_read refuse. */
        b->address = unmapped_address();
        return;
    case BUFFER_KERNEL:
        b->address = KERNEL_ADDRESS;
        return;
    case BUFFER_ADDRESS:
        b->address = spec->address;
        return;
    }
    b->address = (uint32_t)(uintptr_t)b->data;
}

const uint8_t *buffer_read(const struct user_buffer *b, size_t n)
{
    if (!b->data || n > b->readable)
        return NULL;
    return b->data;
}
