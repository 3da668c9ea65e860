#include "module/module_params.h"

#include <cstdint>

#include "linux/errno.h"
#include "linux/kernel.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

// The board's long and unsigned long: 32 bits, whatever the host's are.
using board_long = std::int32_t;
using board_ulong = std::uint32_t;

constexpr std::size_t max_string_param = 1024;

// The kernel's ctype: Latin-1 no-break space counts as a space.
bool is_space(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r') || u == 0xa0;
}

char *skip_spaces(char *s)
{
    while (is_space(*s))
        ++s;
    return s;
}

// strict_strtoul: the whole string is the number, one trailing newline allowed.
int strict_strtoul(const char *cp, board_ulong *res)
{
    *res = 0;
    const std::size_t len = strlen(cp);
    if (len == 0)
        return -EINVAL;
    char *tail;
    // Base 0 and no overflow check; bits beyond the board's width go, as its own arithmetic drops
    // them.
    const auto val = static_cast<board_ulong>(simple_strtoul(cp, &tail, 0));
    if (tail == cp)
        return -EINVAL;
    if (*tail == '\0' || (len == static_cast<std::size_t>(tail - cp) + 1 && *tail == '\n')) {
        *res = val;
        return 0;
    }
    return -EINVAL;
}

int strict_strtol(const char *cp, board_long *res)
{
    board_ulong u;
    const bool negative = *cp == '-';
    const int ret = strict_strtoul(negative ? cp + 1 : cp, &u);
    *res = static_cast<board_long>(negative ? 0u - u : u);
    return ret;
}

template <typename T>
int set_signed(const char *val, const struct kernel_param *kp)
{
    board_long l;
    if (!val || strict_strtol(val, &l) != 0 || static_cast<T>(l) != l)
        return -EINVAL;
    *static_cast<T *>(kp->arg) = static_cast<T>(l);
    return 0;
}

template <typename T>
int set_unsigned(const char *val, const struct kernel_param *kp)
{
    board_ulong l;
    if (!val || strict_strtoul(val, &l) != 0 || static_cast<T>(l) != l)
        return -EINVAL;
    *static_cast<T *>(kp->arg) = static_cast<T>(l);
    return 0;
}

int set_bool(const char *val, const struct kernel_param *kp)
{
    // A bare name sets it.
    if (!val)
        val = "1";
    bool v;
    switch (val[0]) {
    case 'y':
    case 'Y':
    case '1':
        v = true;
        break;
    case 'n':
    case 'N':
    case '0':
        v = false;
        break;
    default:
        return -EINVAL;
    }
    if (kp->flags & KPARAM_ISBOOL)
        *static_cast<bool *>(kp->arg) = v;
    else
        *static_cast<int *>(kp->arg) = v;
    return 0;
}

int set_charp(const char *val, const struct kernel_param *kp)
{
    if (!val) {
        printk(KERN_ERR "%s: string parameter expected\n", kp->name);
        return -EINVAL;
    }
    if (strlen(val) > max_string_param) {
        printk(KERN_ERR "%s: string parameter too long\n", kp->name);
        return -ENOSPC;
    }
    *static_cast<const char **>(kp->arg) = val;
    return 0;
}

int set_param(const char *val, const struct kernel_param *kp)
{
    switch (kp->type) {
    case param_type_int:
        return set_signed<int>(val, kp);
    case param_type_uint:
        return set_unsigned<unsigned int>(val, kp);
    // A long parameter holds what the board's long would: the value of a 32-bit long.
    case param_type_long:
        return set_signed<long>(val, kp);
    case param_type_ulong:
        return set_unsigned<unsigned long>(val, kp);
    case param_type_short:
        return set_signed<short>(val, kp);
    case param_type_ushort:
        return set_unsigned<unsigned short>(val, kp);
    case param_type_bool:
        return set_bool(val, kp);
    case param_type_charp:
        return set_charp(val, kp);
    }
    return -EINVAL;
}

// '-' in what the user wrote matches '_' in the parameter's name.
bool param_eq(const char *input, const char *name)
{
    for (std::size_t i = 0; (input[i] == '-' ? '_' : input[i]) == name[i]; ++i)
        if (input[i] == '\0')
            return true;
    return false;
}

// Cuts the next word off args: *param is its name, *val the text after the first '=' (null when
// there is none), without the double quotes around a value or the whole word.
char *next_arg(char *args, char **param, char **val)
{
    std::size_t i, equals = 0;
    bool in_quote = false, quoted = false;
    if (*args == '"') {
        ++args;
        in_quote = true;
        quoted = true;
    }
    for (i = 0; args[i]; ++i) {
        if (is_space(args[i]) && !in_quote)
            break;
        if (equals == 0 && args[i] == '=')
            equals = i;
        if (args[i] == '"')
            in_quote = !in_quote;
    }
    *param = args;
    if (!equals) {
        *val = nullptr;
    } else {
        args[equals] = '\0';
        *val = args + equals + 1;
        if (**val == '"') {
            ++*val;
            if (args[i - 1] == '"')
                args[i - 1] = '\0';
        }
        if (quoted && args[i - 1] == '"')
            args[i - 1] = '\0';
    }
    char *next;
    if (args[i]) {
        args[i] = '\0';
        next = args + i + 1;
    } else {
        next = args + i;
    }
    return skip_spaces(next);
}

} // namespace

int parse_module_args(const char *module_name, char *args,
                      std::span<const struct kernel_param *const> params)
{
    args = skip_spaces(args);
    while (*args) {
        char *param, *val;
        args = next_arg(args, &param, &val);
        int ret = -ENOENT;
        for (const struct kernel_param *kp : params) {
            if (param_eq(param, kp->name)) {
                ret = set_param(val, kp);
                break;
            }
        }
        switch (ret) {
        case 0:
            break;
        case -ENOENT:
            printk(KERN_ERR "%s: Unknown parameter `%s'\n", module_name, param);
            return ret;
        case -ENOSPC:
            printk(KERN_ERR "%s: `%s' too large for parameter `%s'\n", module_name, val ? val : "",
                   param);
            return ret;
        default:
            printk(KERN_ERR "%s: `%s' invalid for parameter `%s'\n", module_name, val ? val : "",
                   param);
            return ret;
        }
    }
    return 0;
}

} // namespace kernel
