/*
 * Works out which module files must be loaded, and in what order, for a given module to find its
 * symbols. Exports and imports are read from the ELF files once, on first use, into a table sorted
 * by name. A depth-first walk then picks providers for the unmet imports and lists each module
 * after the ones chosen for it.
 */
#include "module_deps.h"

#include <stdint.h>

#include "fail.h"
#include "lib.h"
#include "modfiles.h"
#include "text.h"

#define MAX_DEP_MODULES 64
#define MAX_SYMBOLS     1024
#define SHT_SYMTAB      2
#define SHN_UNDEF       0
#define STB_WEAK        2

/* The strings are not copied: they point into the module's file data, which must stay in memory. */
struct module_symbols {
    const char *name;
    const char *exports[MAX_SYMBOLS];
    size_t nexports;
    const char *imports[MAX_SYMBOLS];
    size_t nimports;
};

static struct module_symbols modules[MAX_DEP_MODULES];
static size_t nmodules;
static bool read_once;

static uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static uint16_t be16(const uint8_t *p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

struct elf {
    const uint8_t *data;
    size_t size;
    uint32_t shoff;
    uint16_t shentsize, shnum;
};

/* Does no checking itself; read_symbols first makes sure that the whole section table lies within
   the file. */
static const uint8_t *section(const struct elf *e, uint16_t i)
{
    return e->data + e->shoff + (size_t)i * e->shentsize;
}

/* The bytes of section i; NULL when they lie outside the file. */
static const uint8_t *section_bytes(const struct elf *e, uint16_t i, uint32_t *len)
{
    uint32_t off = be32(section(e, i) + 16);
    *len = be32(section(e, i) + 20);
    /* Written as a subtraction because off + *len could wrap around in 32 bits. */
    return off <= e->size && *len <= e->size - off ? e->data + off : NULL;
}

/* Reads an ELF32 big-endian module's exports and imports; false when it is none. */
static bool read_symbols(const uint8_t *data, size_t size, struct module_symbols *m)
{
    struct elf e = {data, size, 0, 0, 0};
    /* 52 bytes is the size of an ELF32 header; class 1 means 32-bit and data encoding 2
       big-endian. */
    if (size < 52 || memcmp(data, "\177ELF", 4) != 0 || data[4] != 1 || data[5] != 2)
        return false;
    e.shoff = be32(data + 32);
    e.shentsize = be16(data + 46);
    e.shnum = be16(data + 48);
    uint16_t shstrndx = be16(data + 50);
    /* A section header has 40 bytes, and section() trusts this check for each index below shnum. */
    if (e.shentsize < 40 || shstrndx >= e.shnum || e.shoff > size ||
        (size_t)e.shnum * e.shentsize > size - e.shoff)
        return false;
    uint32_t names_len;
    const char *names = (const char *)section_bytes(&e, shstrndx, &names_len);
    if (!names)
        return false;
    for (uint16_t i = 0; i < e.shnum; i++) {
        uint32_t name = be32(section(&e, i)), len;
        const char *bytes = (const char *)section_bytes(&e, i, &len);
        /* A section whose bytes or name lie out of range is passed over, not treated as a reason
           to reject the module. */
        if (!bytes || name >= names_len)
            continue;
        if (strncmp(names + name, "__ksymtab_strings", names_len - name) == 0) {
            /* This section holds the exported names one after another, each ended by a NUL, so
               "foo\0bar\0" gives two exports. Empty strings between them are skipped. */
            for (uint32_t at = 0; at < len && m->nexports < MAX_SYMBOLS;) {
                if (bytes[at])
                    m->exports[m->nexports++] = bytes + at;
                while (at < len && bytes[at])
                    at++;
                at++;
            }
        } else if (be32(section(&e, i) + 4) == SHT_SYMTAB) {
            /* A symbol table's link field is the index of the section that holds its names. */
            uint32_t link = be32(section(&e, i) + 24), strings_len;
            const char *strings =
                link < e.shnum ? (const char *)section_bytes(&e, (uint16_t)link, &strings_len)
                               : NULL;
            if (!strings)
                continue;
            for (uint32_t at = 0; at + 16 <= len && m->nimports < MAX_SYMBOLS; at += 16) {
                const uint8_t *sym = (const uint8_t *)bytes + at;
                uint32_t sym_name = be32(sym);
                /* The binding is the upper half of the info byte. A weak symbol may remain
                   undefined at load time, so it creates no dependency. */
                bool weak = sym[12] >> 4 == STB_WEAK;
                /* Undefined symbols are the ones another module or the kernel has to supply. */
                if (sym_name && sym_name < strings_len && be16(sym + 14) == SHN_UNDEF && !weak)
                    m->imports[m->nimports++] = strings + sym_name;
            }
        }
    }
    return true;
}

/* Every module file of the run, by name, read once. */
static void read_modules(void)
{
    if (read_once)
        return;
    /* Set before the work, so files added to the run later are not picked up. */
    read_once = true;
    for (size_t i = 0; i < module_file_count() && nmodules < MAX_DEP_MODULES; i++) {
        const uint8_t *data;
        const char *name = module_file_name(i, &data);
        struct module_symbols *m = &modules[nmodules];
        memset(m, 0, sizeof *m);
        /* The slot is not counted, so the next file takes it. */
        if (!read_symbols(data, module_file_size(i), m))
            continue;
        m->name = name;
        size_t k = nmodules++;
        /* Moves the new entry down to its place by name. Entries shift while this runs, so
           pointers into the table hold only once all files are read. */
        for (; k > 0 && strcmp(modules[k - 1].name, modules[k].name) > 0; k--) {
            struct module_symbols t = modules[k];
            modules[k] = modules[k - 1];
            modules[k - 1] = t;
        }
    }
}

static struct module_symbols *find(const char *name)
{
    for (size_t i = 0; i < nmodules; i++)
        if (str_eq(modules[i].name, name))
            return &modules[i];
    return NULL;
}

bool module_known(const char *name)
{
    read_modules();
    return find(name) != NULL;
}

static bool exports(const struct module_symbols *m, const char *sym)
{
    for (size_t i = 0; i < m->nexports; i++)
        if (str_eq(m->exports[i], sym))
            return true;
    return false;
}

static bool in(const char *const *names, size_t n, const char *name)
{
    for (size_t i = 0; i < n; i++)
        if (str_eq(names[i], name))
            return true;
    return false;
}

/* State of one walk: seen marks modules as soon as they are entered, while order receives them
   only when their dependencies are done. The order array belongs to the caller and needs room for
   MAX_ORDER names. */
struct walk {
    const char *const *loaded;
    size_t nloaded;
    const char *seen[MAX_ORDER];
    size_t nseen;
    const char **order;
    size_t norder;
};

static void visit(struct walk *w, const char *name)
{
    /* Marked before its dependencies are visited, so that a cycle ends here. */
    if (in(w->seen, w->nseen, name) || w->nseen == MAX_ORDER)
        return;
    w->seen[w->nseen++] = name;
    /* NULL for a name without a module file; it then has no imports and is simply appended to the
       order. */
    const struct module_symbols *m = find(name);
    /* The imports that some module exports and that no module loaded or already chosen offers. */
    const char **wanted = arena_alloc(sizeof *wanted * (m ? m->nimports + 1 : 1));
    size_t nwanted = 0;
    for (size_t i = 0; m && i < m->nimports; i++) {
        bool exported = false, offered = false;
        for (size_t k = 0; k < nmodules; k++)
            if (exports(&modules[k], m->imports[i])) {
                /* A symbol that no module file exports is left out of wanted, as no choice made
                   here could supply it. */
                exported = true;
                offered = offered || in(w->loaded, w->nloaded, modules[k].name) ||
                          in(w->seen, w->nseen, modules[k].name);
            }
        /* The same name may be imported more than once; duplicates would inflate the counts below. */
        if (exported && !offered && !in(wanted, nwanted, m->imports[i]))
            wanted[nwanted++] = m->imports[i];
    }
    /* Each time the module that offers most of what is still wanted, the first by name of
     * equals, so that one module that has it all wins over several that have parts. */
    while (nwanted > 0) {
        /* If a offers s1, b offers s2 and c offers both, the counts are 1, 1 and 2, so c is taken
           alone. Everything in wanted has at least one exporter, so best_offers ends above zero
           and each round shrinks the list. */
        size_t best = 0, best_offers = 0;
        for (size_t k = 0; k < nmodules; k++) {
            size_t offers = 0;
            for (size_t i = 0; i < nwanted; i++)
                offers += exports(&modules[k], wanted[i]);
            /* Strictly greater, so among equals the earlier one in the sorted table stays. */
            if (offers > best_offers)
                best = k, best_offers = offers;
        }
        size_t kept = 0;
        /* Compacts wanted in place, keeping what the chosen module does not offer. */
        for (size_t i = 0; i < nwanted; i++)
            if (!exports(&modules[best], wanted[i]))
                wanted[kept++] = wanted[i];
        nwanted = kept;
        visit(w, modules[best].name);
    }
    /* Appended after the recursive visits, which puts dependencies first. In a cycle, the module
       entered first comes last. */
    if (w->norder < MAX_ORDER)
        w->order[w->norder++] = name;
}

size_t module_load_order(const char *name, const char *const *loaded, size_t nloaded,
                         const char **order)
{
    read_modules();
    struct walk w = {loaded, nloaded, {NULL}, 0, order, 0};
    /* The requested name is not compared with loaded, so it appears in the result even when it is
       loaded already. */
    visit(&w, name);
    return w.norder;
}
