#pragma once
// Writing a file the way a careful program does: a regular file is written to a temporary file
// beside it, flushed to the disk and renamed over it, so a failure never leaves half a file; a
// FIFO or a character device is written into directly, as a shell redirect does. The owner, the
// group and the mode of a replaced file are kept, and a symbolic link stays a link to its target.
#include <cstddef>
#include <string>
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

    // Appends bytes (buffered); throws OutputFailure.
    void write(const void* data, std::size_t size);
    // Flushes and syncs everything, then renames the temporary file over the target and syncs
    // the folder; only then is the file saved. Throws OutputFailure.
    void commit();

private:
    void flush();
    void discard();

    std::string m_target;    // the path with its symbolic links followed
    std::string m_temporary; // empty when writing directly
    int m_fd = -1;
    bool m_existed = false;
    unsigned m_uid = 0, m_gid = 0, m_mode = 0;
    std::vector<char> m_buffer;
};

// Whether both paths name one existing file (same device and inode, links followed).
bool SameFile(const std::string& a, const std::string& b);

// Makes every signal that would end the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, the
// user and timer signals, the resource limits) remove the temporary file being written before the
// process ends as the signal says; a signal ignored at start stays ignored. Call once at start-up
// of a program that writes files. An ending signal that comes before the rename of commit()
// leaves the target as it was.
void RemoveTemporaryFileOnSignals();

} // namespace sonorak::os
