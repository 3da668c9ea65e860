/* modinfo: what a module file says of itself, from its .modinfo section (an ELF32 big-endian
 * relocatable object: "tag=value" strings, NUL-separated), shown as the console shows it:
 * filename, the module's own tags in the order its source gives them, each parameter on one
 * line with its description and type, then the tags the kernel's module build added
 * (srcversion, depends, vermagic). */

#include <stdbool.h>
#include <stdint.h>

#include "commands.h"
#include "lib.h"
#include "modfiles.h"
#include "output.h"
#include "text.h"

/* The tags modpost's NAME.mod.c gives every module. */
static bool build_tag(const char *tag, size_t n)
{
    static const char *const tags[] = {"vermagic", "srcversion", "depends"};
    for (size_t i = 0; i < sizeof tags / sizeof tags[0]; i++)
        if (strlen(tags[i]) == n && strncmp(tags[i], tag, n) == 0)
            return true;
    return false;
}

static uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static uint16_t be16(const uint8_t *p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

/* The .modinfo section of an ELF32 big-endian object; false when it has none. */
static bool modinfo_section(const uint8_t *elf, size_t size, const char **data, size_t *len)
{
    if (size < 52 || memcmp(elf, "\177ELF", 4) != 0 || elf[4] != 1 || elf[5] != 2)
        return false;
    uint32_t shoff = be32(elf + 32);
    uint16_t shentsize = be16(elf + 46), shnum = be16(elf + 48), shstrndx = be16(elf + 50);
    if (shentsize < 40 || shstrndx >= shnum || shoff > size ||
        (size_t)shnum * shentsize > size - shoff)
        return false;
    const uint8_t *names = elf + shoff + (size_t)shstrndx * shentsize;
    uint32_t names_off = be32(names + 16), names_size = be32(names + 20);
    if (names_off > size || names_size > size - names_off)
        return false;
    for (uint16_t i = 0; i < shnum; i++) {
        const uint8_t *sh = elf + shoff + (size_t)i * shentsize;
        uint32_t name = be32(sh), off = be32(sh + 16), n = be32(sh + 20);
        if (name >= names_size || off > size || n > size - off)
            continue;
        const char *section = (const char *)elf + names_off + name;
        if (strncmp(section, ".modinfo", names_size - name) == 0) {
            *data = (const char *)elf + off;
            *len = n;
            return true;
        }
    }
    return false;
}

struct tag {
    const char *tag; /* "license" */
    const char *value;
};

static void field(struct text *out, const char *tag, const char *value)
{
    size_t n = strlen(tag);
    text_adds(out, tag);
    text_addc(out, ':');
    for (size_t w = n + 1; w < 16; w++)
        text_addc(out, ' ');
    text_adds(out, value);
    text_addc(out, '\n');
}

static bool is_parameter_tag(const struct tag *t)
{
    return str_eq(t->tag, "parm") || str_eq(t->tag, "parmtype");
}

/* The length of a parameter's name in "NAME:text"; 0 when there is no ':'. */
static size_t parameter_name(const char *value)
{
    const char *colon = strchr(value, ':');
    return colon ? (size_t)(colon - value) : 0;
}

/* The text of the parameter name in tag ("parm" or "parmtype"); NULL when it has none. */
static const char *parameter_text(const struct tag *tags, size_t n, const char *tag,
                                  const char *name, size_t name_len)
{
    for (size_t i = 0; i < n; i++)
        if (str_eq(tags[i].tag, tag) && parameter_name(tags[i].value) == name_len &&
            strncmp(tags[i].value, name, name_len) == 0)
            return tags[i].value + name_len + 1;
    return NULL;
}

static void show_modinfo(struct text *out, const char *filename, const char *data, size_t len)
{
    /* The tags in the module's own order: the compiler lays a file's tags out last first. */
    struct tag *own = arena_alloc((len / 2 + 1) * sizeof *own);
    struct tag *build = arena_alloc((len / 2 + 1) * sizeof *build);
    size_t n_own = 0, n_build = 0;
    for (size_t at = 0; at < len;) {
        size_t slen = 0;
        while (at + slen < len && data[at + slen])
            slen++;
        char *s = arena_strdup(data + at, slen);
        at += slen + 1;
        char *eq = strchr(s, '=');
        if (!eq)
            continue;
        *eq = '\0';
        struct tag t = {s, eq + 1};
        if (build_tag(s, strlen(s)))
            build[n_build++] = t;
        else
            own[n_own++] = t;
    }
    for (size_t i = 0; i < n_own / 2; i++) {
        struct tag t = own[i];
        own[i] = own[n_own - 1 - i];
        own[n_own - 1 - i] = t;
    }
    field(out, "filename", filename);
    for (size_t i = 0; i < n_own; i++)
        if (!is_parameter_tag(&own[i]))
            field(out, own[i].tag, own[i].value);
    /* Each parameter once, where its first tag comes: its description and type together. */
    for (size_t i = 0; i < n_own; i++) {
        size_t name_len = parameter_name(own[i].value);
        if (!is_parameter_tag(&own[i]) || name_len == 0)
            continue;
        bool shown = false;
        for (size_t j = 0; j < i && !shown; j++)
            shown = is_parameter_tag(&own[j]) && parameter_name(own[j].value) == name_len &&
                    strncmp(own[j].value, own[i].value, name_len) == 0;
        if (shown)
            continue;
        const char *name = arena_strdup(own[i].value, name_len);
        const char *description = parameter_text(own, n_own, "parm", name, name_len);
        const char *type = parameter_text(own, n_own, "parmtype", name, name_len);
        if (!type)
            field(out, "parm", arena_printf("%s:%s", name, description));
        else if (!description)
            field(out, "parm", arena_printf("%s (%s)", name, type));
        else
            field(out, "parm", arena_printf("%s:%s (%s)", name, description, type));
    }
    for (size_t i = 0; i < n_build; i++)
        field(out, build[i].tag, build[i].value);
}

static int modinfo(struct invocation *call)
{
    if (call->argc < 2)
        usage_error(call);
    int status = 0;
    for (size_t i = 1; i < call->argc; i++) {
        const uint8_t *image = NULL;
        long size = module_file(call->args[i], &image);
        const char *data = NULL;
        size_t len = 0;
        if (size < 0) {
            out_errf("modinfo: module '%s' not found\n", call->args[i]);
            status = 1;
            continue;
        }
        struct text out = text_new();
        if (modinfo_section(image, (size_t)size, &data, &len))
            show_modinfo(&out, module_file_path(call->args[i]), data, len);
        else
            field(&out, "filename", module_file_path(call->args[i]));
        out_text(out.s, out.len);
    }
    return status;
}

static const struct command commands[] = {
    {"modinfo", "modinfo FILE...", WHERE_SHELL, modinfo},
};

const struct command_group modinfo_commands = {commands, sizeof commands / sizeof commands[0]};
