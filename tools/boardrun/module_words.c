/*
 * Reduces a path or argument to a bare module name, and words the error numbers that mean
 * something special for modules.
 */
#include "module_words.h"

#include "abi.h"
#include "errnos.h"
#include "lib.h"
#include "text.h"

char *module_name(const char *given)
{
    const char *base = given;
    for (const char *c = given; *c; c++)
        if (*c == '/')
            base = c + 1;
    char *name = arena_strdup(base, strlen(base));
    size_t len = strlen(name);
    /* Something must stand before the suffix, so a bare ".ko" stays whole; "/lib/usb-core.ko" ends
       as "usb_core". */
    if (len > 3 && str_eq(name + len - 3, ".ko"))
        name[len - 3] = '\0';
    for (char *c = name; *c; c++)
        if (*c == '-')
            *c = '_';
    return name;
}

const char *module_error(long err)
{
    /* The cases are positive, so a negative call result must be negated first. */
    switch (err) {
    case ENOEXEC:
        return "invalid module format";
    case ENOENT:
        return "unknown symbol in module, or unknown parameter";
    case ESRCH:
        return "module has wrong symbol version";
    case ENOSYS:
        return "kernel does not support requested operation";
    }
    return errno_text((int)err);
}
