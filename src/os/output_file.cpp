#include "output_file.h"

#include "ending_signals.h"
#include "file_attributes.h"
#include "file_names.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonorak::os {
namespace {

// Written a mebibyte at a time: an audio export of many megabytes costs the file system a
// quarter less processor time than in blocks of 64 KiB, and a larger block gains nothing more.
constexpr std::size_t kBufferSize = 1 << 20;
// Writes past the page cache start and end on this boundary, in the file and in memory: the
// logical block of every disk divides it.
constexpr std::size_t kDirectAlign = 4096;

[[noreturn]] void fail(OutputFailure::Stage stage, int code)
{
    throw OutputFailure{stage, code};
}

// The descriptor moved above the three standard streams: a file opened while one of them is
// closed would otherwise take its number, and a message or a report would go into it.
int aboveStandardStreams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0)
        return fd; // no descriptor left: the file is still written right
    ::close(fd);
    return moved;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

void OutputFile::AlignedDelete::operator()(char* buffer) const
{
    ::operator delete[](buffer, std::align_val_t{kDirectAlign});
}

OutputFile::OutputFile(const std::string& path)
    : m_buffer(static_cast<char*>(::operator new[](kBufferSize, std::align_val_t{kDirectAlign})))
{
    // Standard output named as a file is written as standard output: whatever it is (a pipe,
    // a terminal, a file opened for appending), nothing replaces it.
    const std::optional<std::string> target = FollowLinks(path);
    if (!target)
        fail(OutputFailure::Create, ELOOP);
    m_target = *target;
    if (const int named = NamedDescriptor(m_target); named >= 0) {
        m_fd = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
        if (m_fd < 0)
            fail(OutputFailure::Create, errno);
        return;
    }
    struct stat info {};
    if (::stat(m_target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            fail(OutputFailure::Create, EISDIR);
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
            m_fd = aboveStandardStreams(::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
            if (m_fd < 0)
                fail(OutputFailure::Create, errno);
            return;
        }
        if (!S_ISREG(info.st_mode))
            fail(OutputFailure::Create, EINVAL);
        if (ReadOnlyForUs(m_target, info))
            fail(OutputFailure::Create, EACCES);
        m_existed = true;
        m_uid = info.st_uid;
        m_gid = info.st_gid;
        m_mode = info.st_mode & 07777;
        m_inode = static_cast<std::uint64_t>(info.st_ino);
    } else if (errno != ENOENT) {
        fail(OutputFailure::Create, errno);
    }
    // A short name, so that a target name of 255 bytes still leaves room for it.
    std::string temporary = FolderOf(m_target) + "/.sonorak-XXXXXX";
    {
        const EndingSignalsHeld held;
        m_fd = aboveStandardStreams(::mkostemp(temporary.data(), O_CLOEXEC));
        if (m_fd < 0)
            fail(OutputFailure::Create, errno == EEXIST ? EACCES : errno);
        m_temporary = temporary;
        m_kind = Kind::Replace;
        SetPendingCleanup(Undo::Remove, m_temporary);
    }
    // Replacing a file with other names would part it from them: they would keep the old bytes.
    // One whose owner, group or attributes the new file cannot be given (another user's file in
    // a folder we may write, a security label) is not replaced either.
    if (m_existed && (info.st_nlink > 1 || !TakeOwner(m_fd, m_uid, m_gid) || !CopyAttributes(m_target, m_fd)))
        openInPlace();
    HoldForTest("created", false);
}

void OutputFile::openInPlace()
{
    // The new bytes still go to the temporary file; commit() copies them in once they are whole.
    // The target is opened now, so a target we may not write fails before any work.
    m_targetFd = aboveStandardStreams(::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (m_targetFd < 0) {
        const int code = errno;
        discard();
        fail(OutputFailure::Create, code);
    }
    m_kind = Kind::InPlace;
}

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::discard()
{
    const EndingSignalsHeld held;
    for (int* fd : {&m_fd, &m_targetFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // The target is changed only inside commitInPlace(), which puts it back itself.
    for (std::string* path : {&m_temporary, &m_backup}) {
        if (!path->empty())
            ::unlink(path->c_str());
        path->clear();
    }
    SetPendingCleanup(Undo::Nothing, std::string());
}

void OutputFile::flush()
{
    // Past the page cache, whole blocks only: the rest moves to the front and waits.
    const std::size_t size = m_direct ? m_used & ~(kDirectAlign - 1) : m_used;
    if (size > 0 && !writeAll(m_fd, m_buffer.get(), size)) {
        if (!m_direct || errno != EINVAL)
            fail(OutputFailure::Write, errno);
        // The file system took the flag but not the writes: the usual way from here, from the
        // start of the block.
        if (!setDirect(false) || ::lseek(m_fd, static_cast<off_t>(m_bufferStart), SEEK_SET) < 0)
            fail(OutputFailure::Write, errno);
        flush();
        return;
    }
    std::memmove(m_buffer.get(), m_buffer.get() + size, m_used - size);
    m_bufferStart += size;
    m_used -= size;
}

bool OutputFile::setDirect(bool on)
{
#if defined(O_DIRECT)
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) != 0)
        return false;
    m_direct = on;
    return true;
#else
    return !on;
#endif
}

void OutputFile::bypassPageCache()
{
    if (m_kind != Kind::Direct && !m_direct && m_bufferStart == 0)
        (void)setDirect(true); // where the file system refuses, the writes go the usual way
}

// The whole blocks past the page cache, then the usual way for the rest.
void OutputFile::endDirect()
{
    if (!m_direct)
        return;
    flush();
    if (!setDirect(false))
        fail(OutputFailure::Write, errno);
}

void OutputFile::seek(std::uint64_t offset)
{
    if (!seekable())
        fail(OutputFailure::Write, ESPIPE);
    if (offset == position())
        return;
    m_end = size();
    endDirect();
    flush();
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        fail(OutputFailure::Write, errno);
    m_bufferStart = offset;
}

void OutputFile::reserve(std::uint64_t size)
{
#if defined(__linux__)
    if (m_kind == Kind::Direct || size == 0 || size > static_cast<std::uint64_t>(LLONG_MAX))
        return;
    if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return;
    // Only a lack of room is an answer: a file system without the call takes the writes as ever.
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
        fail(OutputFailure::Write, errno);
#else
    (void)size;
#endif
}

void OutputFile::write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    if (m_used + size > kBufferSize) {
        flush();
        if (size >= kBufferSize && !m_direct) { // past the cache, the bytes go through the buffer
            if (!writeAll(m_fd, bytes, size))
                fail(OutputFailure::Write, errno);
            m_bufferStart += size;
            return;
        }
    }
    for (;;) {
        const std::size_t part = std::min(size, kBufferSize - m_used);
        std::memcpy(m_buffer.get() + m_used, bytes, part);
        m_used += part;
        bytes += part;
        size -= part;
        if (size == 0)
            return;
        flush();
    }
}

char* OutputFile::room(std::size_t size)
{
    static_assert(kRoom <= kBufferSize);
    assert(size <= kRoom);
    if (m_used + size > kBufferSize)
        flush();
    return m_buffer.get() + m_used;
}

void OutputFile::makeBackup()
{
    // Named after the inode, which every name of the file shares, so that the next write or open
    // of any of them finds it when a kill or a power cut left it.
    std::string backup = FolderOf(m_target) + "/" + BackupPrefix(m_inode) + "XXXXXX";
    int copy = -1;
    {
        const EndingSignalsHeld held;
        copy = aboveStandardStreams(::mkostemp(backup.data(), O_CLOEXEC));
        if (copy < 0)
            fail(OutputFailure::Write, errno == EEXIST ? EACCES : errno);
        m_backup = backup;
        SetPendingCleanup(Undo::Remove, m_temporary, m_backup);
    }
    const int source = ::open(m_target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    const bool copied = source >= 0 && CopyBytes(source, copy) && ::fsync(copy) == 0;
    const int code = errno;
    if (source >= 0)
        ::close(source);
    ::close(copy);
    if (!copied)
        fail(OutputFailure::Write, code);
}

void OutputFile::commitInPlace()
{
    if (::fsync(m_fd) != 0)
        fail(OutputFailure::Write, errno);
    makeBackup();
    const EndingSignalsHeld held;
    HoldForTest("commit", true);
    if (EndingSignalsHeld::interrupted()) {
        discard(); // the target was not touched; the signal is taken when `held` ends
        fail(OutputFailure::Write, EINTR);
    }
    // The whole new bytes over the old, with the ending signals held: no interruption that can be
    // caught leaves the target between the two. A failure (a full disk) puts the old bytes back.
    SetPendingCleanup(Undo::Restore, m_temporary, m_backup, m_target);
    bool copied = ::lseek(m_fd, 0, SEEK_SET) == 0 && ::lseek(m_targetFd, 0, SEEK_SET) == 0 &&
                  CopyBytes(m_fd, m_targetFd) && ::fsync(m_targetFd) == 0;
    int code = errno;
    HoldForTest("copied", true); // a signal from here on waits for the file to be saved
    const int target = m_targetFd;
    m_targetFd = -1;
    if (::close(target) != 0 && copied) {
        copied = false;
        code = errno;
    }
    if (!copied) {
        RestoreFromBackup(m_backup.c_str(), m_target.c_str()); // the backup stays when it cannot
        m_backup.clear();
    }
    discard();
    if (!copied)
        fail(OutputFailure::Write, code);
}

void OutputFile::commit()
{
    m_end = size();
    endDirect();
    flush();
    if (m_kind == Kind::InPlace) {
        commitInPlace();
        return;
    }
    if (m_temporary.empty()) // a FIFO or a device: nothing to sync or rename
        return;
    if (!m_existed) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        m_mode = 0666 & ~mask;
    }
    {
        // An interruption up to the rename leaves the target as it was; once renamed, the file
        // is saved whatever comes.
        const EndingSignalsHeld held;
        if (::fchmod(m_fd, m_mode) != 0 || ::fsync(m_fd) != 0)
            fail(OutputFailure::Write, errno);
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            fail(OutputFailure::Write, errno);
        HoldForTest("commit", true);
        if (EndingSignalsHeld::interrupted()) {
            discard(); // the signal is taken when `held` ends; a program that survives it is told
            fail(OutputFailure::Write, EINTR);
        }
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            fail(OutputFailure::Write, errno);
        SetPendingCleanup(Undo::Nothing, std::string());
        m_temporary.clear();
    }
    const int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const bool synced = ::fsync(folder) == 0 || errno == EINVAL;
        const int code = errno;
        ::close(folder);
        if (!synced)
            fail(OutputFailure::Write, code);
    }
}

std::string BackupPrefix(std::uint64_t inode)
{
    return ".sonorak-sauvegarde-" + std::to_string(inode) + "-";
}

std::vector<std::string> LeftBackups(const std::string& path)
{
    std::vector<std::string> found;
    const std::optional<std::string> followed = FollowLinks(path);
    if (!followed)
        return found;
    const std::string& target = *followed;
    struct stat info {};
    if (NamedDescriptor(target) >= 0 || ::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return found;
    const std::string folder = FolderOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    const std::string prefix = BackupPrefix(static_cast<std::uint64_t>(info.st_ino));
    while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            found.push_back(folder + "/" + entry->d_name);
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace sonorak::os
