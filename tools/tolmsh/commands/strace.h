#ifndef TOLMSH_STRACE_H
#define TOLMSH_STRACE_H

// System calls shown the way strace shows them:
//   read(3, "hello", 64) = 5
//   read(3, <unfinished ...>            a call that went on in the background
//   <... read resumed>"hello", 64) = 5  and its end
//   open("/dev/x", O_RDONLY) = -1 ENOENT (No such file or directory)
//   ioctl(3, TOLM_IOC_NETINFO, {if_name="lo"} => {rx_packets=2, ...}) = 0

#include <string>
#include <vector>

namespace tolmsh
{

struct CallText {
    std::string name;
    std::vector<std::string> in;  // arguments known when the call starts
    std::vector<std::string> out; // arguments shown once it returned (a buffer it filled ...)
    bool has_out = false;         // whether there are such arguments, known before they are
    // What the call changed a record argument into, once it returned: " => {rx_packets=2, ...}",
    // shown right after the arguments.
    std::string update;
    std::string note; // shown after the result: "(Timeout)", "([{fd=3, revents=POLLIN}])"
};

// " = 5", " = -1 EAGAIN (Resource temporarily unavailable)", or " = ? ERESTARTSYS (...)" for a
// restart code that should never have left the kernel.
std::string result_text(long result);

std::string call_line(const CallText &call, long result);
std::string unfinished_line(const CallText &call);
// A call still in the kernel, with what is known of it: "read(3, ...)".
std::string in_flight_line(const CallText &call);
std::string resumed_line(const CallText &call, long result);
// The end of a call whose process was killed in it: "<... read resumed> <unfinished ...>) = ?".
std::string interrupted_line(const CallText &call);
// The end of a call that ends its process (exit), once it has: "<... exit resumed>) = ?".
std::string ended_line(const CallText &call);

} // namespace tolmsh

#endif
