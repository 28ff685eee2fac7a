#include "text_file.h"

#include "model/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonorak {

std::vector<std::string> SplitLines(std::string_view text)
{
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                         [](char c) { return c == '\r' || c == '\n'; })) + 1);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        lines.emplace_back(p, static_cast<std::size_t>(q - p));
        if (q == end)
            break;
        p = q + 1;
        if (*q == '\r' && p < end && *p == '\n')
            ++p;
    }
    return lines;
}

std::size_t JoinedSize(const std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    return size;
}

void AppendLine(std::string& text, std::string_view line)
{
    text += line;
    text += "\r\n";
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    text.reserve(JoinedSize(lines));
    for (const std::string& line : lines)
        AppendLine(text, line);
    return text;
}

std::string ReadFileBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileOpenError(path);
    std::string content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            throw FileOpenError(path);
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

namespace {

[[noreturn]] void fail(WriteFailure failure, const std::string& path, int code)
{
    if (failure == WriteFailure::Io)
        throw IoError(code);
    throw FileCreateError(path);
}

bool writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

void WriteFileReplacing(const std::string& path, std::string_view content, WriteFailure failure)
{
    // Write through a link to the file it names, so the link survives.
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        fail(failure, path, EISDIR);

    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        fail(failure, path, errno);
    mode_t mode = exists ? (existing.st_mode & 07777) : 0;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    bool written = writeAll(fd, content);
    int code = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        code = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        fail(failure, path, code);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        code = errno;
        ::unlink(temporary.c_str());
        fail(failure, path, code);
    }
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension)
{
    const auto slash = path.find_last_of('/');
    const auto name = slash == std::string::npos ? 0 : slash + 1;
    if (name >= path.size() || path.find('.', name) != std::string::npos)
        return path;
    return path + extension;
}

} // namespace sonorak
