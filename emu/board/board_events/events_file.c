/*
 * /proc/board/events, the control file of the event sources. It takes lines:
 *   NAME HEX...     the bytes (one or two hex digits each) go into the record from byte 0
 *   hold NAME       takes the source's semaphore and keeps it after the write returns
 *   release NAME    gives back what hold took
 * and reads as one line per source: its name, the record's bytes in hex and " held" while its
 * semaphore is taken.
 */

#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/proc_fs.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "event_sources.h"

/* The longest line that makes sense is a name and 28 bytes, about 100 characters. */
#define EVENTS_LINE_MAX 255

struct word {
    const char *text;
    size_t len;
};

static int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

/* Splits the line at blanks into at most max words; the number of words, or max + 1 for more. */
static int split_words(const char *line, size_t len, struct word *words, int max)
{
    int n = 0;
    size_t i = 0;

    for (;;) {
        size_t start;

        while (i < len && is_blank(line[i]))
            i++;
        if (i == len)
            return n;
        if (n == max)
            return max + 1;
        start = i;
        while (i < len && !is_blank(line[i]))
            i++;
        words[n].text = line + start;
        words[n].len = i - start;
        n++;
    }
}

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* One or two hex digits: the byte, or -1. */
static int hex_byte(const struct word *w)
{
    int hi, lo;

    if (w->len == 1)
        return hex_digit(w->text[0]);
    if (w->len != 2)
        return -1;
    hi = hex_digit(w->text[0]);
    lo = hex_digit(w->text[1]);
    return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

/* The length of the line at the start of text: up to its newline, or all len characters. */
static size_t line_length(const char *text, size_t len)
{
    size_t i = 0;

    while (i < len && text[i] != '\n')
        i++;
    return i;
}

static int is_word(const struct word *w, const char *text)
{
    return w->len == strlen(text) && !strncmp(w->text, text, w->len);
}

static const struct event_source *named_source(const struct word *w)
{
    const struct event_source *src = find_event_source(w->text, w->len);

    if (!src)
        printk(KERN_WARNING "board_events: unknown source '%.*s'\n", (int)w->len, w->text);
    return src;
}

/* hold NAME or release NAME. */
static int lock_line(const struct word *words, int n)
{
    const int hold = is_word(&words[0], "hold");
    const struct event_source *src;
    int err;

    if (n != 2) {
        printk(KERN_WARNING "board_events: usage: %s NAME\n", hold ? "hold" : "release");
        return -EINVAL;
    }
    src = named_source(&words[1]);
    if (!src)
        return -EINVAL;
    if (hold)
        return event_source_hold(src);
    err = event_source_release(src);
    if (err)
        printk(KERN_WARNING "board_events: %s is not held\n", src->name);
    return err;
}

/* NAME HEX...: every byte is checked before the record is touched. */
static int record_line(const struct word *words, int n)
{
    const struct event_source *src = named_source(&words[0]);
    u8 bytes[EVENT_RECORD_SIZE];
    int i;

    if (!src)
        return -EINVAL;
    if (n > 1 + EVENT_RECORD_SIZE) {
        printk(KERN_WARNING "board_events: %s holds %d bytes, not more\n", src->name,
               EVENT_RECORD_SIZE);
        return -EINVAL;
    }
    for (i = 1; i < n; i++) {
        int b = hex_byte(&words[i]);

        if (b < 0) {
            printk(KERN_WARNING "board_events: '%.*s' is not a hex byte\n", (int)words[i].len,
                   words[i].text);
            return -EINVAL;
        }
        bytes[i - 1] = (u8)b;
    }
    return event_source_set(src, bytes, n - 1);
}

static int run_line(const char *line, size_t len)
{
    /* One word more than a full record line, to tell a line that is too long. */
    struct word words[2 + EVENT_RECORD_SIZE];
    int n = split_words(line, len, words, 1 + EVENT_RECORD_SIZE);

    if (n == 0) {
        printk(KERN_WARNING "board_events: empty line\n");
        return -EINVAL;
    }
    if (is_word(&words[0], "hold") || is_word(&words[0], "release"))
        return lock_line(words, n);
    return record_line(words, n);
}

/*
 * Runs the lines of one write in turn. A line that fails ends the write: with its error when it
 * was the first, else with the count of the lines before it, which took effect.
 */
static int events_write(struct file *file, const char __user *buffer, unsigned long count,
                        void *data)
{
    char text[EVENTS_LINE_MAX + 1];
    unsigned long n = count < EVENTS_LINE_MAX ? count : EVENTS_LINE_MAX;
    unsigned long done = 0;

    (void)file;
    (void)data;
    if (copy_from_user(text, buffer, n))
        return -EFAULT;
    while (done < n) {
        const char *line = text + done;
        size_t len = line_length(line, n - done);
        int ended = done + len < n;
        int err;

        /* A line cut by the end of the buffer comes again in the writer's next write. */
        if (!ended && n < count) {
            if (done)
                break;
            printk(KERN_WARNING "board_events: line longer than %d characters\n", EVENTS_LINE_MAX);
            return -EINVAL;
        }
        err = run_line(line, len);
        if (err)
            return done ? (int)done : err;
        done += len + ended;
    }
    return done;
}

static int events_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    int len = 0;
    int i, j;

    (void)start;
    (void)off;
    (void)count;
    (void)data;
    for (i = 0; i < EVENT_SOURCES; i++) {
        const struct event_source *src = &event_sources[i];

        len += sprintf(page + len, "%s", src->name);
        for (j = 0; j < EVENT_RECORD_SIZE; j++)
            len += sprintf(page + len, " %02x", src->record[j]);
        len += sprintf(page + len, "%s\n", event_source_taken(src) ? " held" : "");
    }
    *eof = 1;
    return len;
}

int events_file_create(struct proc_dir_entry *dir)
{
    struct proc_dir_entry *entry = create_proc_entry("events", S_IFREG | 0644, dir);

    if (!entry)
        return -ENOMEM;
    entry->read_proc = events_read;
    entry->write_proc = events_write;
    return 0;
}

void events_file_remove(struct proc_dir_entry *dir)
{
    remove_proc_entry("events", dir);
}
