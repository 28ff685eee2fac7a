#pragma once
// Text files as the editor reads and writes them: one byte per character, CR LF after every
// line written; reading takes CR LF, lone CR and lone LF and stops at a NUL byte.
#include "model/errors.h"
#include "model/line_texts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace sonorak::os {
class OutputFile;
}

namespace sonorak {

namespace detail {

// One bit per byte of a block of 64 bytes, the first byte the lowest bit.
using ByteMask = std::uint64_t;
inline constexpr std::size_t kMaskedBlock = 64;

struct BreakMasks {
    ByteMask lf, cr, nul;
};

// Where the LF, CR and NUL bytes of the 64 bytes at `p` are.
inline BreakMasks BreakMasksOf(const char* p)
{
    BreakMasks masks{0, 0, 0};
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
    for (std::size_t k = 0; k < kMaskedBlock; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const auto mask = [&](__m128i c) { return ByteMask{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c)))} << k; };
        masks.lf |= mask(lf);
        masks.cr |= mask(cr);
        masks.nul |= mask(nul);
    }
#else
    for (std::size_t k = 0; k < kMaskedBlock; ++k) {
        masks.lf |= ByteMask{p[k] == '\n'} << k;
        masks.cr |= ByteMask{p[k] == '\r'} << k;
        masks.nul |= ByteMask{p[k] == '\0'} << k;
    }
#endif
    return masks;
}

} // namespace detail

// Calls `take` with each line of `text` in order, by the rules of SplitLines: the text ends at
// its first NUL byte. One pass, 64 bytes at a time: each block gives the places of all its line
// ends at once (an LF, a CR but the one of a CR LF, the NUL), so a line costs a few
// instructions however short it is.
template <typename Take>
void ForEachLine(std::string_view text, Take take)
{
    using detail::ByteMask;
    constexpr std::size_t kBlock = detail::kMaskedBlock;
    const char* const begin = text.data();
    const std::size_t size = text.size();
    std::size_t line = 0;    // where the current line starts
    ByteMask crBefore = 0;   // 1 when the block before ended with a CR
    for (std::size_t at = 0; at < size; at += kBlock) {
        char tail[kBlock];
        const char* bytes = begin + at;
        if (size - at < kBlock) { // the last bytes, padded with bytes that end nothing
            std::memset(tail, 'x', sizeof tail);
            bytes = static_cast<const char*>(std::memcpy(tail, bytes, size - at));
        }
        const detail::BreakMasks m = detail::BreakMasksOf(bytes);
        // A CR followed by an LF, here or at the start of the next block, ends no line: the LF
        // does, and its line leaves the CR out.
        const ByteMask lfNext = size - at > kBlock && begin[at + kBlock] == '\n';
        const ByteMask crlf = m.lf & ((m.cr << 1) | crBefore);
        crBefore = m.cr >> 63;
        ByteMask ends = m.lf | (m.cr & ~((m.lf >> 1) | (lfNext << 63)));
        if (m.nul != 0)
            ends &= (m.nul & (~m.nul + 1)) - 1; // the ends before the first NUL
        for (; ends != 0; ends &= ends - 1) {
            const auto i = static_cast<unsigned>(__builtin_ctzll(ends));
            const std::size_t end = at + i;
            take(std::string_view(begin + line, end - line - ((crlf >> i) & 1)));
            line = end + 1;
        }
        if (m.nul != 0) {
            const std::size_t end = at + static_cast<std::size_t>(__builtin_ctzll(m.nul));
            if (line < end)
                take(std::string_view(begin + line, end - line));
            return;
        }
    }
    if (line < size)
        take(std::string_view(begin + line, size - line));
}

// The lines of a text; a break at the very end makes no empty last line.
std::vector<std::string> SplitLines(std::string_view text);
// Appends `line` and CR LF to `text`.
void AppendLine(std::string& text, std::string_view line);
namespace detail {

template <typename Lines>
std::size_t JoinedSize(const Lines& lines)
{
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    return size;
}

template <typename Lines>
std::string JoinLines(const Lines& lines)
{
    std::string text;
    text.reserve(JoinedSize(lines));
    for (const auto& line : lines)
        AppendLine(text, line);
    return text;
}

} // namespace detail

// Every line followed by CR LF.
inline std::string JoinLines(const std::vector<std::string>& lines) { return detail::JoinLines(lines); }
inline std::string JoinLines(LineRange lines) { return detail::JoinLines(lines); }
// The size of JoinLines(lines), so a text of several parts is sized once.
inline std::size_t JoinedSize(const std::vector<std::string>& lines) { return detail::JoinedSize(lines); }
inline std::size_t JoinedSize(LineRange lines) { return detail::JoinedSize(lines); }

// A song or voice file above the size the editor reads.
class FileTooLargeError : public Error {
public:
    FileTooLargeError(const std::string& path, unsigned long long limit);
};

// A song or voice once loaded, its text still held, takes at most this many times the file's
// size (plus 1 MiB); a file of nothing but line breaks would take far more.
inline constexpr std::size_t kLoadedTimesTheFile = 16;

// A song or voice file whose lines would take more than kLoadedTimesTheFile times its size once
// loaded: lines of a byte, each of which costs its view of the file and its mark.
class TooManyLinesError : public Error {
public:
    TooManyLinesError(const std::string& path, unsigned long long lines, unsigned long long bytes);
};

// The largest song or voice file read: real songs stay below a few MB, and a song of notes
// takes about 5 times its size in memory once loaded, at most kLoadedTimesTheFile.
inline constexpr std::size_t kLargestTextFile = std::size_t{16} << 20;

// Which files a reader takes: any it can read (a FIFO, a device, as a command line may name), or
// regular files only, refused at once otherwise, as the window opens them: it never waits in
// open() for a FIFO's writer.
enum class FileKinds { Any, RegularOnly };

// The whole file; throws FileOpenError when it cannot be opened or read (or is not a regular
// file, with RegularOnly), FileTooLargeError (before reading it all) when it holds more than
// kLargestTextFile bytes.
std::string ReadFileBytes(const std::string& path, FileKinds kinds = FileKinds::Any);

// What holding a line of a loaded text costs beside the text itself, in bytes: its view of the
// text and its check mark.
inline constexpr std::size_t kLoadedLineBytes = sizeof(std::string_view) + 1;

// The most lines a text of `textBytes` bytes may have: with the text still held, they take at
// most kLoadedTimesTheFile times the text plus 1 MiB.
inline std::size_t MostLoadedLines(std::size_t textBytes)
{
    return ((kLoadedTimesTheFile - 1) * textBytes + (std::size_t{1} << 20)) / kLoadedLineBytes; // the text is one of them
}

// Throws TooManyLinesError when the text of `textBytes` has more than MostLoadedLines of them.
void CheckLoadedSize(std::size_t lines, std::size_t textBytes, const std::string& name);

// The lines of a text as it is read, gathered in rooms of 1 MiB that stay in the cache and whose
// memory is reused from load to load, then moved to their list at its size: a list's lines are
// copied once, its vector never moves as it fills, and the part of a room no line takes is
// never touched. Past the most lines a text may have they are only counted, a room at a time.
class GatheredLines {
public:
    explicit GatheredLines(std::size_t most) : m_most(most), m_room(newRoom()), m_out(m_room.get()) {}
    void add(std::string_view line)
    {
        if (m_out == m_room.get() + kRoom)
            spill();
        new (m_out++) std::string_view(line);
    }
    // The lines added so far.
    std::size_t count() const { return m_moved + m_full.size() * kRoom + static_cast<std::size_t>(m_out - m_room.get()) + m_dropped; }
    // Appends the lines gathered since the last call to `lines`, which then has the room of a
    // loaded list and grows by half again at least when it must; the bytes the lines take.
    std::size_t moveTo(std::vector<std::string_view>& lines);

private:
    static constexpr std::size_t kRoom = std::size_t{1} << 16;
    // Storage for kRoom views, left unset: the views are made in it as the lines come.
    struct FreeRoom {
        void operator()(std::string_view* room) const { std::allocator<std::string_view>().deallocate(room, kRoom); }
    };
    using Room = std::unique_ptr<std::string_view[], FreeRoom>;
    static Room newRoom() { return Room(std::allocator<std::string_view>().allocate(kRoom)); }
    void spill();

    std::size_t m_most;
    std::size_t m_moved = 0;   // lines moved to their lists
    std::size_t m_dropped = 0; // lines past the most, counted and not kept
    std::vector<Room> m_full;  // the rooms filled before this one
    Room m_room;
    std::string_view* m_out;
};

// The lines of the text `text` in `bytes` (past a byte order mark), as views of it with the room
// an assigned list gets; throws TooManyLinesError, naming `name`, before holding more lines than
// the text may have.
LineTexts LoadedLines(const TextBlock& bytes, std::string_view text, const std::string& name);

// The text without a UTF-8 byte order mark at its start.
std::string_view SkipByteOrderMark(std::string_view text);

// How a failed write is reported: "Ne peut créer le fichier …", or the input/output error.
enum class WriteFailure { Create, Io };

// Writes `content` to a temporary file beside `path`, flushed to the disk and renamed over
// `path`, so a failed write never destroys the file that was there. A link is written through,
// a FIFO or device written into, the owner and mode of a replaced file kept, a read-only file
// refused ("Accès au fichier refusé"), a full disk reported as "Disque plein".
void WriteFileReplacing(const std::string& path, std::string_view content, WriteFailure failure);

// The same for content produced piece by piece: nothing replaces `path` before commit().
class FileWriter {
public:
    FileWriter(const std::string& path, WriteFailure failure);
    ~FileWriter();
    // Sets aside the room of a content of known size: a full disk is told before any write.
    void reserve(std::uint64_t size);
    void write(const void* data, std::size_t size);
    // A long output written once from start to end goes to the disk past the page cache.
    void bypassPageCache();
    // Room for `size` bytes (at most os::OutputFile::kRoom) in the file's buffer, to write into
    // without a copy; keep() appends the first `used` of them.
    char* room(std::size_t size);
    void keep(std::size_t used);
    // Whether seek() may be used: false for a FIFO, a device or standard output.
    bool seekable() const;
    // Where the next write goes, and the bytes written so far (the furthest end).
    std::uint64_t position() const;
    std::uint64_t size() const;
    // Moves the next write to `offset`, for a format that finishes its header last.
    void seek(std::uint64_t offset);
    // Hands what was written to the file: a device that cannot take it fails here.
    void push();
    void commit();

private:
    std::string m_path;
    WriteFailure m_failure;
    std::unique_ptr<os::OutputFile> m_file;
};

// What to tell, before writing or opening `path`, of each backup that an interrupted write of it
// in place left beside it (os::LeftBackups): where the old bytes are.
std::vector<std::string> LeftBackupTexts(const std::string& path);

enum class OpenedKind { None, Song, Voice, Midi, Vgm };
// What a file is by its name's extension, in any case: ".mus" a song, ".voi" a voice, ".mid" or
// ".midi" a MIDI file, ".vgm" or ".vgz" a VGM file.
OpenedKind KindOfFile(const std::string& path);

// `path` with `extension` (".mus") added when its file name has none.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

} // namespace sonorak
