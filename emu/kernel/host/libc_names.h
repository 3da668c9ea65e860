#ifndef EMU_KERNEL_HOST_LIBC_NAMES_H
#define EMU_KERNEL_HOST_LIBC_NAMES_H

// The emulated kernel is host C++, and the C++ library's headers bring in C library headers whose
// names the kernel API defines with the board's values: <string> and <mutex> include <cerrno>, and
// GoogleTest, in the white-box tests, <csignal> and <sys/stat.h>; the C++ library's own inline code
// (threads, semaphores) uses the host's errno values. So the C++ library headers the kernel uses
// are all read here first, with the host's names, and then the names the board defines are dropped;
// their include guards keep them from coming back. Whatever the order of a file's includes, the
// kernel API's names then have the board's values; a name missing from these lists, or a C++
// library header read only later that needs the host's names, stops the build. A kernel file
// includes no C library header itself: what it needs of the host is in the host layer (host/*.h).

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <climits>
#include <compare>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// asm/errno.def
#undef EPERM
#undef ENOENT
#undef ESRCH
#undef EINTR
#undef EIO
#undef ENXIO
#undef E2BIG
#undef ENOEXEC
#undef EBADF
#undef ECHILD
#undef EAGAIN
#undef EWOULDBLOCK
#undef ENOMEM
#undef EACCES
#undef EFAULT
#undef ENOTBLK
#undef EBUSY
#undef EEXIST
#undef EXDEV
#undef ENODEV
#undef ENOTDIR
#undef EISDIR
#undef EINVAL
#undef ENFILE
#undef EMFILE
#undef ENOTTY
#undef ETXTBSY
#undef EFBIG
#undef ENOSPC
#undef ESPIPE
#undef EROFS
#undef EMLINK
#undef EPIPE
#undef EDOM
#undef ERANGE
#undef EDEADLK
#undef ENAMETOOLONG
#undef EOVERFLOW
#undef ENOSYS
#undef ELOOP
#undef ENOTEMPTY
#undef EOPNOTSUPP
#undef ETIMEDOUT
#undef ERESTARTSYS
#undef ERESTARTNOINTR
#undef ERESTARTNOHAND
#undef ENOIOCTLCMD

// asm/signal.def
#undef SIGHUP
#undef SIGINT
#undef SIGQUIT
#undef SIGILL
#undef SIGTRAP
#undef SIGABRT
#undef SIGEMT
#undef SIGFPE
#undef SIGKILL
#undef SIGBUS
#undef SIGSEGV
#undef SIGSYS
#undef SIGPIPE
#undef SIGALRM
#undef SIGTERM
#undef SIGUSR1
#undef SIGUSR2
#undef SIGCHLD
#undef SIGPWR
#undef SIGWINCH
#undef SIGURG
#undef SIGIO
#undef SIGSTOP
#undef SIGTSTP
#undef SIGCONT
#undef SIGTTIN
#undef SIGTTOU
#undef SIGVTALRM
#undef SIGPROF
#undef SIGXCPU
#undef SIGXFSZ
#undef _NSIG
#undef SA_RESTART

// linux/stat.def
#undef S_IFMT
#undef S_IFREG
#undef S_IFDIR
#undef S_IFCHR
#undef S_IFBLK
#undef S_IFIFO
#undef S_IFLNK
#undef S_IFSOCK
#undef S_IRUSR
#undef S_IWUSR
#undef S_IRGRP
#undef S_IWGRP
#undef S_IROTH
#undef S_IWOTH
#undef S_IXUGO
#undef S_ISUID
#undef S_ISGID
#undef S_ISVTX
#undef S_IRWXUGO
#undef S_IALLUGO
#undef S_ISDIR
#undef S_ISREG
#undef S_ISCHR
#undef S_ISBLK
#undef S_ISLNK

#endif
