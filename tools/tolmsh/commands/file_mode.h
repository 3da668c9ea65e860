#ifndef TOLMSH_FILE_MODE_H
#define TOLMSH_FILE_MODE_H

// File modes as busybox's mknod and mkdir read them (-m MODE) and as ls -l shows them.

#include <string>
#include <string_view>

namespace tolmsh
{

// An octal mode ("644", "4755", at most 07777), or symbolic clauses applied to `base` as chmod
// has them ("u=rw,go=r", "a+x", "+t", "g=u"). False for anything else.
bool parse_file_mode(std::string_view text, unsigned base, unsigned &mode);

// "crwsr-xr-t": the type, then the permissions with the setuid, setgid and sticky bits shown
// in the execute places (s, t; S, T where execute is not set).
std::string mode_string(unsigned mode);

} // namespace tolmsh

#endif
