/*
 * Reads whole files under a size limit, cuts text into lines, and writes files through an
 * os::OutputFile. Loading takes the bytes from ReadFileBytes, drops a byte order mark, then
 * LoadedLines gathers views of the text, checks their number against its size and moves them to a
 * list. Writing goes through FileWriter, whose calls must end in commit(); its handlers turn the
 * OutputFailure they catch into the errors of the model. The last functions only look at the text
 * of a path.
 */
#include "text_file.h"

#include "model/errors.h"
#include "model/line_list.h"
#include "os/output_file.h"

#include <algorithm>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonorak {
namespace {

// Reads at most `size` bytes of `fd` into `into`, again when a signal cuts the read short: the
// bytes that came, 0 at the end of the file.
std::size_t readSome(int fd, char* into, std::size_t size, const std::string& path)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw FileOpenError(path, errno);
    }
}

} // namespace

// Copies each line, so the result may outlive `text`: "a\r\nb\r" gives "a" and "b", "a\n\nb" gives
// "a", "" and "b".
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// `line` is not searched for breaks: one inside it reads back as several lines. JoinedSize counts
// two bytes a line for this ending, so the two change together.
void AppendLine(std::string& text, std::string_view line)
{
    text += line;
    text += "\r\n";
}

std::string ReadFileBytes(const std::string& path, FileKinds kinds)
{
    // Opened without waiting when only a regular file will do: a FIFO opens at once and is
    // refused; a regular file then reads as ever.
    const bool regularOnly = kinds == FileKinds::RegularOnly;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0));
    if (fd < 0) {
        // Takes errno before lstat() can change it. A path that is missing for open() but present
        // for lstat() is a link whose target is gone.
        FileOpenError error(path, errno);
        struct stat link {};
        if (errno == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            error.setReason("le lien symbolique mène à un fichier qui n'existe pas");
        throw error;
    }
    struct stat info {};
    // A directory opens for reading without an error, so it is refused here. Once the file is
    // known to be regular, O_NONBLOCK is taken off again.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || (regularOnly && !S_ISREG(info.st_mode)) ||
        (regularOnly && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
        // Chosen before close(), which may change errno. The directory test comes first, so a
        // directory gives EISDIR with RegularOnly too.
        const int code = S_ISDIR(info.st_mode) ? EISDIR : regularOnly && !S_ISREG(info.st_mode) ? EINVAL : errno;
        ::close(fd);
        throw FileOpenError(path, code);
    }
    // Checked before any memory is taken for the content; a file of exactly 16 MiB still passes.
    if (S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > kLargestTextFile) {
        ::close(fd);
        throw FileTooLargeError(path, kLargestTextFile);
    }
    std::string content;
    try {
        // A regular file is read straight into its room, at the size it has; what a FIFO, a
        // device or a file that grows meanwhile gives comes through the buffer.
        std::size_t got = 0;
        if (S_ISREG(info.st_mode)) {
            content.resize(static_cast<std::size_t>(info.st_size));
            // One read may give less than asked, so reading goes on from `got`. If the file
            // shrinks meanwhile, the resize below cuts off the part never filled.
            while (got < content.size()) {
                const std::size_t n = readSome(fd, content.data() + got, content.size() - got, path);
                if (n == 0)
                    break;
                got += n;
            }
            content.resize(got);
        }
        char buffer[1 << 16];
        // The two are equal on entry and after each append, so the loop ends at a read of 0 or at
        // a throw. For a regular file, the first read here finds the end or what was added since
        // fstat().
        while (got == content.size()) {
            const std::size_t n = readSome(fd, buffer, sizeof buffer, path);
            if (n == 0)
                break;
            // A FIFO or a device has no size to check first: stop as soon as it says too much.
            if (content.size() + n > kLargestTextFile)
                throw FileTooLargeError(path, kLargestTextFile);
            content.append(buffer, n);
            got = content.size();
        }
    } catch (...) {
        ::close(fd);
        // No object owns the descriptor, so failed reads, excess size and failed allocations all
        // pass through this handler to close it.
        throw;
    }
    ::close(fd);
    return content;
}

FileTooLargeError::FileTooLargeError(const std::string& path, unsigned long long limit)
    : Error("Le fichier " + path + " dépasse " + std::to_string(limit >> 20) +
            " Mio, la taille la plus grande qu'un morceau peut avoir") {}

TooManyLinesError::TooManyLinesError(const std::string& path, unsigned long long lines, unsigned long long bytes)
    : Error("Le fichier " + path + " compte trop de lignes pour sa taille (" + std::to_string(lines) +
            " lignes en " + std::to_string(bytes) + " octets) : les charger prendrait plus de " +
            std::to_string(kLoadedTimesTheFile) + " fois sa taille") {}

void CheckLoadedSize(std::size_t lines, std::size_t textBytes, const std::string& name)
{
    // With views of 16 bytes, a text of 1 MiB may have 16777216 / 17 = 986895 lines: one made only
    // of LF has 1048576 and is refused.
    if (lines > MostLoadedLines(textBytes))
        throw TooManyLinesError(name, lines, textBytes);
}

void GatheredLines::spill()
{
    // Runs when the room is full, and leaves count() unchanged: the 65536 lines pass to m_full or
    // to m_dropped. Dropping starts only once count() is over m_most, so a text within its limit
    // loses no line.
    if (count() > m_most) // the text is refused: what comes next is only counted
        m_dropped += kRoom;
    else
        m_full.push_back(std::exchange(m_room, newRoom()));
    m_out = m_room.get();
}

std::size_t GatheredLines::moveTo(std::vector<std::string_view>& lines)
{
    const auto inRoom = static_cast<std::size_t>(m_out - m_room.get());
    const std::size_t size = lines.size() + m_full.size() * kRoom + inRoom;
    // Growing by half keeps repeated calls from copying all the earlier lines each time: a
    // capacity of 1000 becomes 1500 or more.
    if (lines.capacity() < LineList::capacityFor(size))
        lines.reserve(std::max(LineList::capacityFor(size), lines.capacity() + lines.capacity() / 2));
    std::size_t textBytes = 0;
    const auto move = [&](const std::string_view* first, std::size_t n) {
        for (const std::string_view* line = first; line != first + n; ++line)
            textBytes += line->size();
        lines.insert(lines.end(), first, first + n);
    };
    // The full rooms in the order they filled, then the current one, keep the lines in the order
    // of the text.
    for (const Room& room : m_full)
        move(room.get(), kRoom);
    move(m_room.get(), inRoom);
    // The lines leave the rooms but stay in count(), which covers all calls.
    m_moved += m_full.size() * kRoom + inRoom;
    if (!m_full.empty()) {
        // Keeps one room for the lines to come and frees the others; add() needs m_room to hold
        // storage.
        m_room = std::move(m_full.front());
        m_full.clear();
    }
    m_out = m_room.get();
    return textBytes;
}

LineTexts LoadedLines(const TextBlock& bytes, std::string_view text, const std::string& name)
{
    GatheredLines gathered(MostLoadedLines(text.size()));
    ForEachLine(text, [&](std::string_view line) { gathered.add(line); });
    // Must come before moveTo(): past the limit, the rooms may lack lines that were only counted.
    CheckLoadedSize(gathered.count(), text.size(), name);
    std::vector<std::string_view> lines;
    const std::size_t textBytes = gathered.moveTo(lines);
    return LineTexts(std::move(lines), bytes, textBytes);
}

std::string_view SkipByteOrderMark(std::string_view text)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    // substr() stops at the end of a shorter text, which then compares unequal and is returned
    // whole.
    if (text.substr(0, kMark.size()) == kMark)
        text.remove_prefix(kMark.size());
    return text;
}

namespace {

// Being noreturn lets room() end in its handler without returning a value.
[[noreturn]] void rethrow(const os::OutputFailure& failure, WriteFailure how, const std::string& path)
{
    // A file that could not be created is told as such; what fails once writing has begun, or
    // what the system names (no right, a full disk), is the input/output error.
    const int code = failure.code;
    const bool told = code == EACCES || code == EPERM || code == EROFS || code == ENOSPC || code == EDQUOT;
    // With Create, ENOENT before the Write stage gives FileCreateError, while EACCES gives
    // IoError; with Io, both give IoError.
    if (how == WriteFailure::Io || told || failure.stage == os::OutputFailure::Write)
        throw IoError(code);
    throw FileCreateError(path, code);
}

} // namespace

FileWriter::FileWriter(const std::string& path, WriteFailure failure) : m_path(path), m_failure(failure)
{
    try {
        // Made in the body rather than the initialiser list, so that the handler can still use
        // m_failure and m_path.
        m_file = std::make_unique<os::OutputFile>(path);
    } catch (const os::OutputFailure& e) {
        rethrow(e, m_failure, m_path);
    }
}

// Defined here because the header only declares os::OutputFile, and unique_ptr needs the whole
// type to delete it.
FileWriter::~FileWriter() = default;

void FileWriter::reserve(std::uint64_t size)
{
    try {
        m_file->reserve(size);
    } catch (const os::OutputFailure& e) {
        rethrow(e, m_failure, m_path);
    }
}

void FileWriter::write(const void* data, std::size_t size)
{
    try {
        m_file->write(data, size);
    } catch (const os::OutputFailure& e) {
        rethrow(e, m_failure, m_path);
    }
}

void FileWriter::bypassPageCache()
{
    m_file->bypassPageCache();
}

char* FileWriter::room(std::size_t size)
{
    try {
        return m_file->room(size);
    } catch (const os::OutputFailure& e) {
        rethrow(e, m_failure, m_path);
    }
}

void FileWriter::keep(std::size_t used)
{
    m_file->keep(used);
}

bool FileWriter::seekable() const
{
    return m_file->seekable();
}

std::uint64_t FileWriter::position() const
{
    return m_file->position();
}

std::uint64_t FileWriter::size() const
{
    return m_file->size();
}

void FileWriter::seek(std::uint64_t offset)
{
    try {
        m_file->seek(offset);
    } catch (const os::OutputFailure& e) {
        rethrow(e, m_failure, m_path);
    }
}

void FileWriter::push()
{
    try {
        m_file->push();
    } catch (const os::OutputFailure& e) {
        rethrow(e, m_failure, m_path);
    }
}

void FileWriter::commit()
{
    try {
        m_file->commit();
    } catch (const os::OutputFailure& e) {
        rethrow(e, m_failure, m_path);
    }
}

// A write that throws skips commit(), and `file` is destroyed on the way out.
void WriteFileReplacing(const std::string& path, std::string_view content, WriteFailure failure)
{
    FileWriter file(path, failure);
    file.write(content.data(), content.size());
    file.commit();
}

std::vector<std::string> LeftBackupTexts(const std::string& path)
{
    std::vector<std::string> texts;
    for (const std::string& backup : os::LeftBackups(path))
        texts.push_back(LeftBackupText(path, backup));
    return texts;
}

OpenedKind KindOfFile(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/song" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return OpenedKind::None;
    std::string suffix = path.substr(dot + 1);
    // Folds ASCII letters only, whatever the locale: "MID" becomes "mid".
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (suffix == "mus")
        return OpenedKind::Song;
    if (suffix == "voi")
        return OpenedKind::Voice;
    if (suffix == "mid" || suffix == "midi")
        return OpenedKind::Midi;
    if (suffix == "vgm" || suffix == "vgz")
        return OpenedKind::Vgm;
    return OpenedKind::None;
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension)
{
    const auto slash = path.find_last_of('/');
    const auto name = slash == std::string::npos ? 0 : slash + 1;
    // An empty path, or one ending in a slash, has no name to extend. A dot anywhere in the name
    // counts: "dir.d/song" gains the extension, "song." and ".song" do not.
    if (name >= path.size() || path.find('.', name) != std::string::npos)
        return path;
    return path + extension;
}

} // namespace sonorak
