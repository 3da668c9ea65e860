/*
 * Turns the board's error numbers into names and texts from a single table. Both lookups go
 * through find(), and a number missing from the table gets a made-up text that contains it, so
 * callers always receive a printable string. error_text() does the same for the raw negative
 * result of a system call.
 */
#include "errnos.h"

#include "abi.h"
#include "text.h"

/* One row ties a number to its symbol and its message, so the two cannot disagree about which
   error is meant. */
struct errno_name {
    int number;
    const char *name;
    const char *text;
};

/* The kernel's restart codes never reach user code; strace names them when a kernel lets one out.
 */
static const struct errno_name table[] = {
    {EPERM, "EPERM", "Operation not permitted"},
    {ENOENT, "ENOENT", "No such file or directory"},
    {ESRCH, "ESRCH", "No such process"},
    {EINTR, "EINTR", "Interrupted system call"},
    {EIO, "EIO", "Input/output error"},
    {ENXIO, "ENXIO", "No such device or address"},
    {E2BIG, "E2BIG", "Argument list too long"},
    {ENOEXEC, "ENOEXEC", "Exec format error"},
    {EBADF, "EBADF", "Bad file descriptor"},
    {ECHILD, "ECHILD", "No child processes"},
    {EAGAIN, "EAGAIN", "Resource temporarily unavailable"},
    {ENOMEM, "ENOMEM", "Cannot allocate memory"},
    {EACCES, "EACCES", "Permission denied"},
    {EFAULT, "EFAULT", "Bad address"},
    {ENOTBLK, "ENOTBLK", "Block device required"},
    {EBUSY, "EBUSY", "Device or resource busy"},
    {EEXIST, "EEXIST", "File exists"},
    {EXDEV, "EXDEV", "Invalid cross-device link"},
    {ENODEV, "ENODEV", "No such device"},
    {ENOTDIR, "ENOTDIR", "Not a directory"},
    {EISDIR, "EISDIR", "Is a directory"},
    {EINVAL, "EINVAL", "Invalid argument"},
    {ENFILE, "ENFILE", "Too many open files in system"},
    {EMFILE, "EMFILE", "Too many open files"},
    {ENOTTY, "ENOTTY", "Inappropriate ioctl for device"},
    {ETXTBSY, "ETXTBSY", "Text file busy"},
    {EFBIG, "EFBIG", "File too large"},
    {ENOSPC, "ENOSPC", "No space left on device"},
    {ESPIPE, "ESPIPE", "Illegal seek"},
    {EROFS, "EROFS", "Read-only file system"},
    {EMLINK, "EMLINK", "Too many links"},
    {EPIPE, "EPIPE", "Broken pipe"},
    {EDOM, "EDOM", "Numerical argument out of domain"},
    {ERANGE, "ERANGE", "Numerical result out of range"},
    {EDEADLK, "EDEADLK", "Resource deadlock avoided"},
    {ENAMETOOLONG, "ENAMETOOLONG", "File name too long"},
    {EOVERFLOW, "EOVERFLOW", "Value too large for defined data type"},
    {ENOSYS, "ENOSYS", "Function not implemented"},
    {ELOOP, "ELOOP", "Too many levels of symbolic links"},
    {ENOTEMPTY, "ENOTEMPTY", "Directory not empty"},
    {EOPNOTSUPP, "EOPNOTSUPP", "Operation not supported"},
    {ETIMEDOUT, "ETIMEDOUT", "Connection timed out"},
    {ERESTARTSYS, "ERESTARTSYS", "To be restarted if SA_RESTART is set"},
    {ERESTARTNOINTR, "ERESTARTNOINTR", "To be restarted"},
    {ERESTARTNOHAND, "ERESTARTNOHAND", "To be restarted if no handler"},
    {ENOIOCTLCMD, "ENOIOCTLCMD", "No ioctl command"},
};

/* A linear search, so rows may stand in any order. Where two symbols share a number, as EAGAIN and
   EWOULDBLOCK do on Linux, the first row found decides the name. NULL tells the callers to build
   their own text. */
static const struct errno_name *find(int number)
{
    for (size_t i = 0; i < sizeof table / sizeof table[0]; i++)
        if (table[i].number == number)
            return &table[i];
    return NULL;
}

const char *errno_name(int number)
{
    const struct errno_name *e = find(number);
    /* Known names are constants and unknown ones come from the arena, so the caller must free
       neither. */
    return e ? e->name : arena_printf("ERRNO_%d", number);
}

const char *errno_text(int number)
{
    const struct errno_name *e = find(number);
    return e ? e->text : arena_printf("Unknown error %d", number);
}

const char *error_text(long result)
{
    /* The result must be a negative error: -14 becomes 14, which is EFAULT, "Bad address". A
       positive 5 would be looked up as -5 and give "Unknown error -5". */
    return errno_text((int)-result);
}
