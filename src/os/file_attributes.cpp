#include "file_attributes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace sonorak::os {
namespace {

// The names in a list of extended attributes as the system gives it: NUL-terminated strings.
std::vector<std::string> attributeNames(const std::vector<char>& list)
{
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// The extended attributes of `path` (links followed), or of `fd` when `path` is null; false when
// they cannot be listed. A file system without attributes has none.
bool listAttributes(const char* path, int fd, std::vector<std::string>& names)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = path ? ::listxattr(path, nullptr, 0) : ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            names.clear();
            return errno == ENOTSUP;
        }
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t n = path ? ::listxattr(path, list.data(), list.size()) : ::flistxattr(fd, list.data(), list.size());
        if (n >= 0) {
            list.resize(static_cast<std::size_t>(n));
            names = attributeNames(list);
            return true;
        }
        if (errno != ERANGE) // ERANGE: one was added since the size was asked
            return false;
    }
    return false;
}

} // namespace

bool CopyAttributes(const std::string& from, int fd)
{
    std::vector<std::string> names, own;
    if (!listAttributes(from.c_str(), -1, names) || !listAttributes(nullptr, fd, own))
        return false;
    std::vector<char> value, own_value;
    for (const std::string& name : names) {
        ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        size = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        // One the new file already has with this value is not set again: a security label that
        // the folder gives every new file may be one the user is not allowed to set.
        own_value.resize(value.size() + 1);
        const ssize_t ownSize = ::fgetxattr(fd, name.c_str(), own_value.data(), own_value.size());
        if (ownSize == size && std::equal(value.begin(), value.end(), own_value.begin()))
            continue;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    for (const std::string& name : own) {
        bool kept = false;
        for (const std::string& wanted : names)
            kept = kept || wanted == name;
        if (!kept && ::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    return true;
}

bool TakeOwner(int fd, unsigned uid, unsigned gid)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 &&
           ((info.st_uid == uid && info.st_gid == gid) || ::fchown(fd, uid, gid) == 0);
}

bool ReadOnlyForUs(const std::string& path, const struct stat& info)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return true;
    // Root may write anything; a file nobody may write is still not ours to replace.
    return ::geteuid() == 0 && (info.st_mode & 0222) == 0;
}

} // namespace sonorak::os
