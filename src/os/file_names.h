#pragma once
// What a path names for a program that writes it: its folder, the descriptor it stands for, the
// file at the end of its links, and whether two of them are one file.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sonorak::os {

// The folder holding `path`: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);

// The descriptor a path names when it is one of ours, as bash reads them in a redirect:
// "/dev/stdout", "/dev/stderr", "/dev/fd/N", "/proc/self/fd/N"; -1 otherwise.
int NamedDescriptor(const std::string& path);

// Follows the chain of symbolic links at the end of `path`, also to a target that does not
// exist yet, so saving through a link writes its target and leaves the link. Empty when the
// chain is too long or loops (ELOOP).
std::optional<std::string> FollowLinks(std::string path);

// A file as a program reaches it: by its path, or through an open descriptor (a standard stream,
// as a command line names it with "-").
struct FileAt {
    FileAt(std::string path) : path(std::move(path)) {}
    FileAt(const char* path) : path(path) {}
    FileAt(int fd) : fd(fd) {}
    std::string path;
    int fd = -1;
};

// Whether both are one existing regular file (same device and inode, links followed), so that
// writing the one would write over the other: a path and a link to it, or standard output opened
// on the input. A terminal, a FIFO or a device keeps nothing a write could destroy.
bool SameFile(const FileAt& a, const FileAt& b);

// Sends standard error to /dev/null when it is opened on one of `files`, a program's inputs
// ("2<>song.mus"): no message may be written into what the user gave to be read. Call it once an
// output named "/dev/stderr" has been compared with the inputs: it then names /dev/null.
void KeepMessagesOutOf(const std::vector<FileAt>& files);

} // namespace sonorak::os
