#include "commands/file_status.h"

#include <cstdio>

namespace tolmsh
{

namespace
{

struct TypeName {
    std::uint32_t type;
    const char *name;
};

// File types by the board's numbers.
const TypeName types[] = {
    {board_S_IFREG, "S_IFREG"},   {board_S_IFDIR, "S_IFDIR"}, {board_S_IFCHR, "S_IFCHR"},
    {board_S_IFBLK, "S_IFBLK"},   {board_S_IFIFO, "S_IFIFO"}, {board_S_IFLNK, "S_IFLNK"},
    {board_S_IFSOCK, "S_IFSOCK"},
};

std::string hex_number(std::uint32_t n)
{
    char text[16];
    snprintf(text, sizeof text, n ? "%#x" : "0", n);
    return text;
}

} // namespace

std::string stat64_text(const Stat64 &st)
{
    const std::uint32_t type = st.mode & static_cast<std::uint32_t>(board_S_IFMT);
    std::string text = "{st_mode=";
    const char *name = nullptr;
    for (const TypeName &t : types)
        if (t.type == type)
            name = t.name;
    char perms[16];
    snprintf(perms, sizeof perms, "%04o", st.mode & 07777);
    text += name ? std::string(name) + "|" + perms : hex_number(st.mode);
    if (type == static_cast<std::uint32_t>(board_S_IFCHR) ||
        type == static_cast<std::uint32_t>(board_S_IFBLK)) {
        text += ", st_rdev=makedev(" + hex_number(dev_major(st.rdev)) + ", " +
                hex_number(dev_minor(st.rdev)) + ")";
    } else {
        text += ", st_size=" + std::to_string(st.size);
    }
    return text + ", ...}";
}

std::string fcntl_cmd_string(std::uint32_t cmd)
{
    for (const FcntlEntry &e : board_fcntl_commands)
        if (static_cast<std::uint32_t>(e.number) == cmd)
            return e.name;
    return std::to_string(cmd);
}

std::string fd_flags_string(std::uint32_t flags)
{
    const auto cloexec = static_cast<std::uint32_t>(board_FD_CLOEXEC);
    std::string text = flags & cloexec ? "FD_CLOEXEC" : "";
    if (flags & ~cloexec)
        text += (text.empty() ? "" : "|") + hex_number(flags & ~cloexec);
    return text.empty() ? "0" : text;
}

} // namespace tolmsh
