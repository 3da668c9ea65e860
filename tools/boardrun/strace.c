#include "strace.h"

#include "abi.h"
#include "errnos.h"
#include "fail.h"
#include "lib.h"
#include "text.h"

void call_text_arg(struct call_text *c, const char *arg)
{
    size_t used = strlen(c->in);
    if (used == 0 && !copy_string(c->first_in, sizeof c->first_in, arg))
        fail("%s: argument too long", c->name);
    /* The length without the final NUL: adding 64 to 3 needs 1 + 2 + 2 = 5 for "3, 64". It must
       stay below the size of the array to leave room for the NUL. */
    size_t need = used + (used ? 2 : 0) + strlen(arg);
    if (need >= sizeof c->in)
        fail("%s: arguments too long", c->name);
    if (used)
        memcpy(c->in + used, ", ", 2), used += 2;
    memcpy(c->in + used, arg, strlen(arg) + 1);
}

const char *result_text(long result)
{
    if (result >= 0)
        return arena_printf(" = %ld", result);
    int err = (int)-result;
    /* A restart code has no errno for user space: the call would have been restarted. */
    bool restart = err == ERESTARTSYS || err == ERESTARTNOINTR || err == ERESTARTNOHAND;
    return arena_printf(" = %s %s (%s)", restart ? "?" : "-1", errno_name(err), errno_text(err));
}

static void tail(struct text *t, const char *update, const char *note, long result)
{
    text_adds(t, update);
    text_addc(t, ')');
    text_adds(t, result_text(result));
    if (*note) {
        text_addc(t, ' ');
        text_adds(t, note);
    }
}

const char *call_line(const struct call_text *c, const char *out, const char *update,
                      const char *note, long result)
{
    struct text t = text_of(c->name);
    text_addc(&t, '(');
    text_adds(&t, c->in);
    if (*c->in && *out)
        text_adds(&t, ", ");
    text_adds(&t, out);
    tail(&t, update, note, result);
    return t.s;
}

const char *unfinished_line(const struct call_text *c)
{
    /* The comma is put here because resumed_line adds no separator before out: with 3 known and
       has_out set, this gives read(3, <unfinished ...>. */
    return arena_printf("%s(%s%s <unfinished ...>", c->name, c->in,
                        c->has_out && *c->in ? "," : "");
}

const char *in_flight_line(const struct call_text *c)
{
    return arena_printf("%s(%s%s)", c->name, c->in, c->has_out ? (*c->in ? ", ..." : "...") : "");
}

const char *resumed_line(const struct call_text *c, const char *out, const char *update,
                         const char *note, long result)
{
    struct text t = text_new();
    text_addf(&t, "<... %s resumed>%s", c->name, out);
    tail(&t, update, note, result);
    return t.s;
}

const char *interrupted_line(const struct call_text *c)
{
    return arena_printf("<... %s resumed> <unfinished ...>) = ?", c->name);
}
