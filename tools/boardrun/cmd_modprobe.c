/* modprobe as busybox has it, with what it needs worked out as depmod does (module_deps.h):
 * modprobe NAME [NAME=VALUE]... loads what NAME needs that is not loaded, then NAME; modprobe -r
 * NAME... unloads NAME, then what it used that nothing uses any more. */

#include "abi.h"
#include "channel.h"
#include "commands.h"
#include "fail.h"
#include "lib.h"
#include "loaded_modules.h"
#include "modfiles.h"
#include "module_deps.h"
#include "module_words.h"
#include "output.h"
#include "process_calls.h"
#include "processes.h"
#include "text.h"

/* Turns a load or unload request into a run of init_module or delete_module calls made by the
   calling process. Loading takes its order from module_load_order, skips what is loaded already,
   and copies an image and its parameters into the process's slot before a call. Removal works out
   its own order by walking the users lists of the loaded modules, then deletes from the end of
   that order. Both check that the process is idle before their calls and run process_command_done
   after them, ahead of the message for a failed call. */
static size_t loaded_names(const char ***names)
{
    struct loaded_module *modules = NULL;
    size_t n = loaded_modules(&modules);
    /* The spare entry keeps the allocation above zero bytes when no module is loaded. */
    const char **list = arena_alloc(sizeof *list * (n + 1));
    for (size_t i = 0; i < n; i++)
        list[i] = modules[i].name;
    *names = list;
    return n;
}

static bool listed(const char *const *names, size_t n, const char *name)
{
    for (size_t i = 0; i < n; i++)
        if (str_eq(names[i], name))
            return true;
    return false;
}

/* init_module of one of the run's modules in the process; the result. */
static long load(struct process *p, const char *module, const char *params)
{
    const uint8_t *image = NULL;
    long size = module_file(module, &image);
    /* A negative size is handed on as the result, so modprobe_load reports it the same way as a
       failed init_module. */
    if (size < 0)
        return size;
    uint8_t *slot = process_slot(p);
    /* Parameters start at the next multiple of 8 after the image: a size of 1001 puts them at
       1008, and 1008 stays 1008. */
    size_t at = ((size_t)size + 7) & ~(size_t)7;
    /* The + 1 is for the NUL that ends the parameters. This test has to come before the copies,
       which have no bound of their own. */
    if (at + strlen(params) + 1 > SLOT_SIZE)
        fail("modprobe: %s is more than a process's slot holds", module);
    memcpy(slot, image, (size_t)size);
    memcpy(slot + at, params, strlen(params) + 1);
    return step_call(p, "modprobe", SYS_init_module, (long)(uintptr_t)slot, size,
                     (long)(uintptr_t)(slot + at), 0);
}

static int modprobe_load(struct invocation *call)
{
    const char *name = module_name(call->args[1]);
    if (!module_known(name)) {
        out_errf("modprobe: module %s not found in modules.dep\n", name);
        return 1;
    }
    struct text params = text_new();
    for (size_t i = 2; i < call->argc; i++)
        text_addf(&params, "%s%s", i > 2 ? " " : "", call->args[i]);
    struct process *p = call->process;
    check_idle(p, "modprobe");
    const char **loaded;
    size_t nloaded = loaded_names(&loaded);
    const char *order[MAX_ORDER];
    size_t n = module_load_order(name, loaded, nloaded, order);
    const char *error = NULL;
    for (size_t i = 0; i < n && !error; i++) {
        if (listed(loaded, nloaded, order[i]))
            continue;
        /* The command line's parameters go to the named module alone; one loaded because it is
           needed gets an empty string. */
        long result = load(p, order[i], str_eq(order[i], name) ? params.s : "");
        /* -EEXIST means the kernel has the module already, which serves as well as loading it.
           Another error ends the loop, since later modules may need this one; those loaded before
           it stay. */
        if (result < 0 && result != -EEXIST)
            error = arena_printf("can't load module %s (%s.ko): %s", order[i], order[i],
                                 module_error(-result));
    }
    process_command_done(p);
    if (!error)
        return 0;
    out_errf("modprobe: %s\n", error);
    return 1;
}

struct unload_walk {
    struct loaded_module *modules;
    size_t n;
    const char *seen[MAX_ORDER];
    size_t nseen;
};

/* Post-order: every module after those it uses (the modules whose users list names it). */
static void unload_visit(struct unload_walk *w, const char *name)
{
    /* A name enters seen before its modules are visited, so one reached by two paths is taken once
       and a cycle would end. A full array stops the walk too. */
    if (listed(w->seen, w->nseen, name) || w->nseen == MAX_ORDER)
        return;
    w->seen[w->nseen++] = name;
    /* Nested visits append and shift entries after this index only, so name is still here when
       they return. If A uses B and B uses C, seen grows to A B C, turns to A C B when B is done
       and to C B A when A is done. */
    size_t at = w->nseen - 1;
    for (size_t i = 0; i < w->n; i++)
        if (listed(w->modules[i].users, w->modules[i].nusers, name))
            unload_visit(w, w->modules[i].name);
    /* Move name behind what it uses. */
    for (size_t i = at; i + 1 < w->nseen; i++)
        w->seen[i] = w->seen[i + 1];
    w->seen[w->nseen - 1] = name;
}

static int modprobe_remove(struct invocation *call)
{
    struct process *p = call->process;
    for (size_t i = 2; i < call->argc; i++) {
        const char *name = module_name(call->args[i]);
        const char **loaded;
        size_t nloaded = loaded_names(&loaded);
        if (!listed(loaded, nloaded, name)) {
            /* A module that is known but not loaded needs no work. An unknown name ends the
               command, with earlier arguments already unloaded. */
            if (module_known(name))
                continue;
            out_errf("modprobe: module %s not found in modules.dep\n", name);
            return 1;
        }
        struct unload_walk w = {NULL, 0, {NULL}, 0};
        w.n = loaded_modules(&w.modules);
        unload_visit(&w, name);
        check_idle(p, "modprobe");
        const char *error = NULL;
        /* Unloading goes the other way: name first, then what it used. */
        for (size_t k = w.nseen; k > 0 && !error; k--) {
            long result = step_path_call(p, "modprobe", SYS_delete_module, w.seen[k - 1],
                                         O_NONBLOCK | O_EXCL, 0);
            /* Failure counts for the named module alone. One that it used may still serve another
               module, and the kernel's refusal then rightly leaves it loaded. */
            if (result < 0 && str_eq(w.seen[k - 1], name))
                error = arena_printf("can't unload module '%s': %s", name, module_error(-result));
        }
        process_command_done(p);
        if (error) {
            out_errf("modprobe: %s\n", error);
            return 1;
        }
    }
    return 0;
}

static int modprobe(struct invocation *call)
{
    bool remove = call->argc > 1 && str_eq(call->args[1], "-r");
    /* The count is tested first, so args[1] is read only when it exists. With -r a name must
       follow, hence three words. */
    if (call->argc < (remove ? 3u : 2u) || (!remove && call->args[1][0] == '-'))
        usage_error(call);
    return remove ? modprobe_remove(call) : modprobe_load(call);
}

static const struct command commands[] = {
    {"modprobe", "modprobe [-r] NAME [NAME=VALUE]...", WHERE_PROCESS, modprobe},
};

const struct command_group modprobe_commands = {commands, sizeof commands / sizeof commands[0]};
