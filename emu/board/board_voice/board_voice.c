/*
 * board_voice: the driver of the board's VINETIC voice processor, as far as tolm sees it. Writing
 * a number (decimal, or hex after 0x) to /proc/board/dtmf reports it as a DTMF digit through
 * tolm_vinetic_int_dtmf_ind, once, in the writing process.
 */

#include <linux/errno.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/types.h>
#include <linux/uaccess.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("the board's VINETIC voice processor driver: reports DTMF digits to tolm");

/* tolm's export; its low eight bits carry the digit. */
extern void tolm_vinetic_int_dtmf_ind(int digit);

/* Room for "0xffffffff" and blanks around it. */
#define DTMF_TEXT_MAX 31

static int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

static int digit_value(char c, unsigned int base)
{
    unsigned int v;

    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return -1;
    return v < base ? (int)v : -1;
}

/* len characters of a decimal or 0x-hex number that fits 32 bits: 0 and *value, or -EINVAL. */
static int parse_number(const char *text, size_t len, u32 *value)
{
    unsigned int base = 10;
    u32 v = 0;
    size_t i = 0;

    if (len > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i == len)
        return -EINVAL;
    for (; i < len; i++) {
        int d = digit_value(text[i], base);

        if (d < 0 || v > (0xffffffffU - d) / base)
            return -EINVAL;
        v = v * base + d;
    }
    *value = v;
    return 0;
}

static int dtmf_write(struct file *file, const char __user *buffer, unsigned long count, void *data)
{
    char text[DTMF_TEXT_MAX];
    size_t start = 0, end = count;
    u32 value;

    (void)file;
    (void)data;
    if (count > DTMF_TEXT_MAX) {
        printk(KERN_WARNING "board_voice: a digit is a number of at most %d characters\n",
               DTMF_TEXT_MAX);
        return -EINVAL;
    }
    if (copy_from_user(text, buffer, count))
        return -EFAULT;
    while (start < end && is_blank(text[start]))
        start++;
    while (end > start && is_blank(text[end - 1]))
        end--;
    if (parse_number(text + start, end - start, &value)) {
        printk(KERN_WARNING "board_voice: '%.*s' is not a number of 32 bits\n", (int)(end - start),
               text + start);
        return -EINVAL;
    }
    tolm_vinetic_int_dtmf_ind((int)value);
    return count;
}

static int __init board_voice_init(void)
{
    struct proc_dir_entry *entry = create_proc_entry("board/dtmf", S_IFREG | 0200, NULL);

    /* /proc/board is board_events', which tolm, and so this module, needs loaded. */
    if (!entry) {
        printk(KERN_ERR "board_voice: cannot make /proc/board/dtmf (is board_events loaded?)\n");
        return -ENOMEM;
    }
    entry->write_proc = dtmf_write;
    return 0;
}

static void __exit board_voice_exit(void)
{
    remove_proc_entry("board/dtmf", NULL);
}

module_init(board_voice_init);
module_exit(board_voice_exit);
