/*
 * Paths are resolved in the order an output needs: FollowLinks walks symbolic links one at a time
 * and stops early at a name NamedDescriptor recognises. SameFile compares what is actually open or
 * on disk rather than spellings, and KeepMessagesOutOf uses it to protect inputs from standard
 * error.
 */
#include "file_names.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonorak::os {
namespace {

constexpr int kMaxLinks = 40;

} // namespace

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "dir/a.mus" gives "dir", and "/a.mus" gives "/" rather than an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

int NamedDescriptor(const std::string& path)
{
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        // At most five digits are accepted, so atoi cannot overflow: "/dev/fd/12" gives 12, while
        // six digits or "/dev/fd/1x" give -1.
        if (path.compare(0, n, prefix) == 0 && path.size() > n && path.size() < n + 6 &&
            path.find_first_not_of("0123456789", n) == std::string::npos)
            return std::atoi(path.c_str() + n);
    }
    return -1;
}

std::optional<std::string> FollowLinks(std::string path)
{
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        if (NamedDescriptor(path) >= 0)
            return path; // its link in /proc names no file
        struct stat info {};
        // A name that does not exist ends the walk as a result, not an error, so a new file can be
        // created there.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return path;
        target.resize(static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: "a/b" pointing to "c" becomes
        // "a/c".
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return std::nullopt;
}

bool SameFile(const FileAt& a, const FileAt& b)
{
    const auto identify = [](const FileAt& file, struct stat& info) {
        return (file.fd >= 0 ? ::fstat(file.fd, &info) : ::stat(file.path.c_str(), &info)) == 0;
    };
    struct stat first {}, second {};
    return identify(a, first) && identify(b, second) && S_ISREG(first.st_mode) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

void KeepMessagesOutOf(const std::vector<FileAt>& files)
{
    for (const FileAt& file : files) {
        // Descriptor 2 is skipped because it would match itself.
        if (file.fd != STDERR_FILENO && SameFile(FileAt(STDERR_FILENO), file)) {
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null >= 0) {
                ::dup2(null, STDERR_FILENO);
                ::close(null);
            }
            return;
        }
    }
}

} // namespace sonorak::os
