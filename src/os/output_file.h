#pragma once
// Writing a file the way a careful program does: a regular file is written to a temporary file
// beside it, flushed to the disk and renamed over it, so a failure never leaves half a file; a
// FIFO or a character device is written into directly, as a shell redirect does. The owner, the
// group, the mode, the ACL and the extended attributes of a replaced file are kept, and a symbolic
// link stays a link to its target. A file with several hard links, or with an owner, a group or
// attributes the new file cannot be given, is not replaced but written in place: the new bytes
// are made whole in a temporary file first, then copied over the old ones with the ending signals
// held, after a backup copy beside it that puts the old bytes back when that copy fails. Every
// link, the inode and all it carries stay. Only a kill that cannot be caught, or a power cut,
// during that copy leaves the backup; LeftBackups() finds it.
#include "ending_signals.h" // RemoveTemporaryFileOnSignals, for the programs that write
#include "file_names.h"     // SameFile, KeepMessagesOutOf: what they check before they write

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sonorak::os {

// Why an output failed: at creation (nothing was written) or later; `code` is the errno value.
struct OutputFailure {
    enum Stage { Create, Write } stage;
    int code;
};

class OutputFile {
public:
    // Opens `path` for writing. Throws OutputFailure: EISDIR for a folder, EACCES for a file the
    // user may not write (also a read-only file when running as root), EINVAL for other kinds.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file when commit() was not reached.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Sets aside `size` bytes on the disk for a new file whose length the caller knows: a full
    // disk fails here (OutputFailure, ENOSPC), before a byte is written, and the writes then find
    // their room ready. The file's length still grows only with the writes. Does nothing for a
    // FIFO or a device, or where the file system cannot.
    void reserve(std::uint64_t size);
    // Appends bytes at the position (buffered); throws OutputFailure.
    void write(const void* data, std::size_t size);
    // For a long output written once from start to end (an audio export): the writes go to the
    // disk past the page cache, which costs the processor half what copying into the cache does
    // and leaves the cache to files that are read. Only for a new file, not one written in place,
    // a FIFO or a device, and only where the file system takes it; a seek, and the last bytes,
    // go the usual way. The bytes are the same either way.
    void bypassPageCache();
    // Room for `size` bytes (at most kRoom) at the position, in the buffer itself, for a
    // producer that writes there without a copy; keep() then appends the first `used` of them.
    // Throws OutputFailure.
    static constexpr std::size_t kRoom = 64 << 10;
    char* room(std::size_t size);
    void keep(std::size_t used) { m_used += used; }
    // Whether seek() may be used: a regular file, not a FIFO, a device or standard output.
    bool seekable() const { return m_kind != Kind::Direct; }
    // Where the next write goes, from the start of the file.
    std::uint64_t position() const { return m_bufferStart + m_used; }
    // Bytes written so far: the end of the furthest write.
    std::uint64_t size() const { return position() > m_end ? position() : m_end; }
    // Moves the position (seekable outputs only), so a format may finish its header last; throws
    // OutputFailure.
    void seek(std::uint64_t offset);
    // Hands the bytes written so far to the file, so that a file that cannot take them (a full
    // device) fails here rather than at commit(); throws OutputFailure.
    void push() { flush(); }
    // Whether the target is written in place after a backup copy rather than replaced.
    bool inPlace() const { return m_kind == Kind::InPlace; }
    // Flushes and syncs everything, then renames the temporary file over the target and syncs
    // the folder (or copies it in, for a file written in place); only then is the file saved.
    // Throws OutputFailure; an ending signal held up to then fails it with EINTR and leaves the
    // target as it was.
    void commit();

private:
    enum class Kind { Direct, Replace, InPlace };
    void flush();
    bool setDirect(bool on);
    void endDirect();
    void discard();
    void openInPlace();
    void makeBackup();
    void commitInPlace();

    Kind m_kind = Kind::Direct;
    std::string m_target;    // the path with its symbolic links followed
    std::string m_temporary; // the new bytes, renamed or copied over the target; empty when done
    std::string m_backup;    // the old bytes of a target written in place, while it is written
    int m_fd = -1;           // the temporary file, or the FIFO, device or descriptor written into
    int m_targetFd = -1;     // the target written in place
    std::uint64_t m_bufferStart = 0; // the offset of the buffer's first byte
    std::uint64_t m_end = 0;
    bool m_existed = false;
    unsigned m_uid = 0, m_gid = 0, m_mode = 0;
    std::uint64_t m_inode = 0;
    struct AlignedDelete {
        void operator()(char* buffer) const;
    };
    std::unique_ptr<char, AlignedDelete> m_buffer; // kBufferSize bytes, the first m_used of them written
    std::size_t m_used = 0;
    bool m_direct = false; // writing past the page cache
};

// The backup copies that a write of `path` in place left beside it when a kill that cannot be
// caught (SIGKILL) or a power cut came during its last step: the old bytes, kept until the user
// removes them. Sorted; empty when there are none.
std::vector<std::string> LeftBackups(const std::string& path);
// The start of the name of such a backup of the file with inode `inode`.
std::string BackupPrefix(std::uint64_t inode);

} // namespace sonorak::os
