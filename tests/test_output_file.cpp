// The careful writer against a disk that reports a failure only when asked to sync: the file
// counts as saved only once its bytes are on the disk, so such a failure must leave the old file.
#include "os/ending_signals.h"
#include "os/output_file.h"
#include "os/shared_library.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Set by a test: the next sync of a regular file fails with EIO (a write-back error).
bool g_failNextSync = false;
// Set by a test: this many syncs of a regular file pass, the next fails with EIO; -1 for none.
int g_syncsBeforeFailure = -1;
// Filled while a test asks: each regular file synced, by its inode, and whether the target of
// that test already named it when it was synced.
struct Synced {
    ino_t inode;
    bool named;
};
std::vector<Synced>* g_synced = nullptr;
std::string g_target;

} // namespace

// Stands in for the C library's fsync in this program, which the writer calls.
extern "C" int fsync(int fd)
{
    struct stat info {};
    if ((g_failNextSync || g_syncsBeforeFailure >= 0) && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (g_syncsBeforeFailure > 0) {
            --g_syncsBeforeFailure;
        } else {
            g_failNextSync = false;
            g_syncsBeforeFailure = -1;
            errno = EIO;
            return -1;
        }
    }
    if (g_synced && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        struct stat named {};
        g_synced->push_back({info.st_ino, ::stat(g_target.c_str(), &named) == 0 && named.st_ino == info.st_ino});
    }
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace {

using sonorak::os::OutputFailure;
using sonorak::os::OutputFile;

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The three ways a file is saved: a new file and a file replaced are renamed into place, a file
// with two links is written in place after a backup copy.
struct SaveKind {
    const char* name;
    const char* before; // the target's bytes, or null for no target
    bool hardLink;      // a second link: written in place after a backup copy
};
constexpr SaveKind kSaveKinds[] = {
    {"a new file", nullptr, false},
    {"a file replaced", "old bytes", false},
    {"a file with two links, written in place", "old bytes", true},
};

} // namespace

TEST(OutputFile, ASyncFailureLeavesTheOldFile)
{
    for (const SaveKind& c : kSaveKinds) {
        SCOPED_TRACE(c.name);
        const test::TempDir tmp;
        const std::string target = tmp.path() + "/song.mus";
        if (c.before)
            test::WriteFile(target, c.before);
        if (c.hardLink) {
            ASSERT_EQ(::link(target.c_str(), (tmp.path() + "/other").c_str()), 0);
        }
        const std::vector<std::string> namesBefore = Names(tmp.path());
        {
            OutputFile out(target);
            ASSERT_EQ(out.inPlace(), c.hardLink);
            out.write("new bytes", 9);
            g_failNextSync = true;
            try {
                out.commit();
                ADD_FAILURE() << "saved although the sync failed";
            } catch (const OutputFailure& failure) {
                EXPECT_EQ(failure.stage, OutputFailure::Write);
                EXPECT_EQ(failure.code, EIO);
            }
            g_failNextSync = false;
        }
        EXPECT_EQ(Names(tmp.path()), namesBefore); // no temporary file left behind
        if (c.before) {
            EXPECT_EQ(test::ReadFile(target), c.before);
        }
    }
}

// A file with two links is written in place in three synced steps: the new bytes whole in a
// temporary file, the old ones in a backup, then the new ones over the old. A failure at any of
// them leaves the old bytes under both names and no other file; a new content longer and one
// shorter than the old are both put back whole.
TEST(OutputFile, AnInPlaceWriteThatFailsAtAnyStepLeavesTheOldBytes)
{
    const std::string longer(3 << 20, 'n'); // past the writer's buffer and the copy's blocks
    for (const std::string& content : {std::string("new"), longer}) {
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE("step " + std::to_string(step) + ", " + std::to_string(content.size()) + " bytes");
            const test::TempDir tmp;
            const std::string target = tmp.path() + "/song.mus";
            const std::string old(100000, 'o');
            test::WriteFile(target, old);
            ASSERT_EQ(::link(target.c_str(), (tmp.path() + "/other").c_str()), 0);
            struct stat before {};
            ASSERT_EQ(::stat(target.c_str(), &before), 0);
            {
                OutputFile out(target);
                ASSERT_TRUE(out.inPlace());
                out.write(content.data(), content.size());
                g_syncsBeforeFailure = step;
                EXPECT_THROW(out.commit(), OutputFailure);
                g_syncsBeforeFailure = -1;
            }
            EXPECT_EQ(test::ReadFile(target), old);
            EXPECT_EQ(test::ReadFile(tmp.path() + "/other"), old);
            EXPECT_EQ(Names(tmp.path()), (std::vector<std::string>{"other", "song.mus"}));
            struct stat after {};
            ASSERT_EQ(::stat(target.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
    }
}

// A user who may write a file but does not own it (another's mode-666 file in a shared folder)
// cannot give a new file that owner: the file is written in place and keeps its owner, group and
// inode. Needs root, to be that other user.
TEST(OutputFile, ANonOwnerWritesInPlaceAndKeepsTheOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const test::TempDir tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0777), 0);
    const std::string target = tmp.path() + "/song.mus";
    test::WriteFile(target, "root's bytes");
    ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                OutputFile out(target);
                out.write("nobody's bytes", 14);
                out.commit();
                code = out.inPlace() ? 0 : 2;
            } catch (const OutputFailure&) {
                code = 3;
            }
        }
        ::_exit(code);
    }
    ASSERT_GT(pid, 0);
    const int status = test::Wait(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFile(target), "nobody's bytes");
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, 0u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"song.mus"});
}

// The bytes that end up under the target's name were synced before they got it: a new file and
// a file replaced are synced whole before the rename (a crash then leaves old bytes or new, never
// a file named but empty); a file with two links keeps its inode and is synced after the copy.
TEST(OutputFile, TheFileNamedAtTheEndWasSyncedBeforeItsName)
{
    for (const SaveKind& c : kSaveKinds) {
        SCOPED_TRACE(c.name);
        const test::TempDir tmp;
        g_target = tmp.path() + "/song.mus";
        if (c.before)
            test::WriteFile(g_target, c.before);
        if (c.hardLink) {
            ASSERT_EQ(::link(g_target.c_str(), (tmp.path() + "/other").c_str()), 0);
        }
        std::vector<Synced> synced;
        {
            OutputFile out(g_target);
            out.write("new bytes", 9);
            g_synced = &synced;
            out.commit();
            g_synced = nullptr;
        }
        ASSERT_EQ(test::ReadFile(g_target), "new bytes");
        struct stat named {};
        ASSERT_EQ(::stat(g_target.c_str(), &named), 0);
        const auto last = std::find_if(synced.rbegin(), synced.rend(),
                                       [&](const Synced& sync) { return sync.inode == named.st_ino; });
        ASSERT_NE(last, synced.rend()) << "the file under the target's name was never synced";
        EXPECT_EQ(last->named, c.hardLink); // renamed files: synced while still unnamed
    }
}

// In a program of several threads (the editor's audio and Qt's), an ending signal that the
// system hands to another thread while the writer copies a file in place is passed on to the
// writer and waits for it: the file is saved whole, then the signal ends the program. Taken in
// the other thread, it would put the old bytes back under the copy's feet.
TEST(OutputFile, ASignalToAnotherThreadWaitsForTheCopyInPlace)
{
    const test::TempDir tmp;
    const std::string target = tmp.path() + "/song.mus";
    test::WriteFile(target, "old bytes");
    ASSERT_EQ(::link(target.c_str(), (tmp.path() + "/other").c_str()), 0);
    int said[2], idle[2];
    ASSERT_EQ(::pipe(said), 0);
    ASSERT_EQ(::pipe(idle), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(said[1], STDERR_FILENO);
        sonorak::os::RemoveTemporaryFileOnSignals();
        std::thread other([&] { // a thread that takes the signals the writer holds back
            const std::string tid = "thread " + std::to_string(::gettid()) + "\n";
            (void)!::write(STDERR_FILENO, tid.data(), tid.size());
            char c;
            (void)!::read(idle[0], &c, 1);
        });
        ::setenv("SONORAK_TEST_HOLD", "copied", 1);
        try {
            OutputFile out(target);
            out.write("new bytes, longer", 17);
            out.commit();
        } catch (const OutputFailure&) {
        }
        ::_exit(3); // not reached: the signal ends the program once the file is saved
    }
    ASSERT_GT(pid, 0);
    ::close(said[1]);
    std::string heard;
    char c = 0;
    while ((heard.find("hold copied\n") == std::string::npos || heard.back() != '\n' ||
            heard.find("thread ") == std::string::npos) &&
           ::read(said[0], &c, 1) == 1)
        heard += c;
    ::close(said[0]);
    // The system hands a signal for the process to a thread that does not hold it back: sent to
    // the other thread here, as the system would when the writer's thread is not waiting.
    const std::size_t thread = heard.find("thread ");
    ASSERT_NE(thread, std::string::npos) << heard;
    const pid_t other = static_cast<pid_t>(std::stol(heard.substr(thread + 7)));
    ASSERT_EQ(::syscall(SYS_tgkill, pid, other, SIGTERM), 0);
    const int status = test::Wait(pid);
    ::close(idle[1]);
    ::close(idle[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(test::ReadFile(target), "new bytes, longer");
    EXPECT_EQ(test::ReadFile(tmp.path() + "/other"), "new bytes, longer");
    EXPECT_EQ(Names(tmp.path()), (std::vector<std::string>{"other", "song.mus"}));
}

TEST(OutputFile, ASyncedFileIsSaved)
{
    const test::TempDir tmp;
    const std::string target = tmp.path() + "/song.mus";
    test::WriteFile(target, "old bytes");
    {
        OutputFile out(target);
        out.write("new bytes", 9);
        out.commit();
    }
    EXPECT_EQ(test::ReadFile(target), "new bytes");
    EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"song.mus"});
}

// Room set aside for a file changes none of its bytes: the file is as long as what was written,
// even when less was written than set aside.
TEST(OutputFile, AReservationKeepsTheBytesWritten)
{
    struct Case {
        const char* name;
        const char* before;
        bool hardLink;
        std::uint64_t reserved;
    } const cases[] = {
        {"a new file, the exact room", nullptr, false, 9},
        {"a new file, more room", nullptr, false, 1 << 20},
        {"a file replaced, more room", "old bytes and more", false, 1 << 20},
        {"a file with two links, written in place", "old bytes and more", true, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir tmp;
        const std::string target = tmp.path() + "/export.wav";
        if (c.before)
            test::WriteFile(target, c.before);
        if (c.hardLink) {
            ASSERT_EQ(::link(target.c_str(), (tmp.path() + "/other").c_str()), 0);
        }
        {
            OutputFile out(target);
            out.reserve(c.reserved);
            out.write("new bytes", 9);
            out.commit();
        }
        EXPECT_EQ(test::ReadFile(target), "new bytes");
    }
}

// Past the page cache the bytes are the same: whole blocks go straight to the disk, the rest
// through the buffer, and a seek or the end goes back to the usual way.
TEST(OutputFile, WritingPastThePageCacheKeepsEveryByte)
{
    const test::TempDir tmp;
    // Whether this file system takes writes past the cache at all: then the writer must use them.
    const std::string probe = tmp.path() + "/probe";
    const int probed = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_DIRECT, 0600);
    const bool direct = probed >= 0;
    if (probed >= 0)
        ::close(probed);
    ::unlink(probe.c_str());

    // The open flags of the writer's temporary file, from the descriptors of this process.
    const auto temporaryFlags = [&] {
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const auto to = std::filesystem::read_symlink(entry.path(), error);
            if (!error && to.filename().string().rfind(".sonorak-", 0) == 0) {
                const std::string info = test::ReadFile("/proc/self/fdinfo/" + entry.path().filename().string());
                const auto at = info.find("flags:");
                return std::stol(info.substr(at + 6), nullptr, 8);
            }
        }
        return -1L;
    };
    std::string noise(3 << 20, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 7 + i / 4096);

    struct Case {
        const char* name;
        bool before;        // a file to replace
        bool directAtEnd;   // still past the cache once written (a seek goes back to the usual way)
        std::function<void(OutputFile&, std::string&)> write;
    } const cases[] = {
        {"a header, then blocks made in the buffer, and a short end", false, true,
         [&](OutputFile& out, std::string& expected) {
             out.write(noise.data(), 44);
             expected.append(noise, 0, 44);
             for (std::size_t at = 44; at < noise.size() - 1234; at += 8192) {
                 const std::size_t size = std::min<std::size_t>(8192, noise.size() - 1234 - at);
                 std::memcpy(out.room(8192), noise.data() + at, size);
                 out.keep(size);
                 expected.append(noise, at, size);
             }
         }},
        {"a few bytes, then writes larger than the buffer", true, true,
         [&](OutputFile& out, std::string& expected) {
             out.write(noise.data(), 100);
             out.write(noise.data() + 100, (5 << 19) + 3);
             out.write(noise.data() + 7, 7);
             expected = noise.substr(0, 100 + (5 << 19) + 3) + noise.substr(7, 7);
         }},
        {"a seek back to finish the header", true, false,
         [&](OutputFile& out, std::string& expected) {
             out.write(noise.data(), noise.size());
             out.seek(4);
             out.write("SIZE", 4);
             expected = noise;
             expected.replace(4, 4, "SIZE");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = tmp.path() + "/export.wav";
        if (c.before)
            test::WriteFile(target, "old bytes");
        else
            ::unlink(target.c_str());
        std::string expected;
        {
            OutputFile out(target);
            out.bypassPageCache();
            c.write(out, expected);
            EXPECT_EQ((temporaryFlags() & O_DIRECT) != 0, direct && c.directAtEnd);
            out.commit();
        }
        ASSERT_EQ(test::ReadFile(target).size(), expected.size());
        EXPECT_TRUE(test::ReadFile(target) == expected);
        EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"export.wav"});
    }
}

// Room the disk cannot give fails before anything is written, and leaves the old file.
TEST(OutputFile, AReservationBeyondTheDiskFailsAtOnce)
{
    const test::TempDir tmp;
    const std::string target = tmp.path() + "/export.wav";
    test::WriteFile(target, "old bytes");
    const std::uint64_t huge = std::uint64_t{1} << 60;
    {
        OutputFile out(target);
        try {
            out.reserve(huge);
            ADD_FAILURE() << "no failure for " << huge << " bytes";
        } catch (const OutputFailure& failure) {
            EXPECT_EQ(failure.stage, OutputFailure::Write);
            EXPECT_TRUE(failure.code == ENOSPC || failure.code == EFBIG) << failure.code;
        }
    }
    EXPECT_EQ(test::ReadFile(target), "old bytes");
    EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"export.wav"});
}

// A library loaded at its first use: its functions when it has them, the loader's reason when not.
TEST(SharedLibrary, FindsFunctionsAndTellsWhatIsMissing)
{
    using sonorak::os::SharedLibrary;
    SharedLibrary maths("libm.so.6");
    double (*cosine)(double) = nullptr;
    maths.bind(cosine, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(maths.error(), "");

    struct Case {
        const char* library;
        const char* function;
        const char* named; // what the error names
    };
    const Case cases[] = {
        {"libsonorak-none.so.9", "cos", "libsonorak-none.so.9"},
        {"libm.so.6", "sonorak_no_such_function", "sonorak_no_such_function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.function);
        SharedLibrary library(c.library);
        double (*function)(double) = cosine;
        library.bind(function, c.function);
        EXPECT_EQ(function, nullptr);
        EXPECT_NE(library.error().find(c.named), std::string::npos) << library.error();
    }
}

// Whether writing one would write over the other: by device and inode, whichever way each is
// reached; only a regular file keeps what a write destroys.
TEST(SameFile, OneRegularFileHoweverReached)
{
    using sonorak::os::FileAt;
    using sonorak::os::SameFile;
    const test::TempDir tmp;
    const std::string song = tmp.path() + "/song.mus", other = tmp.path() + "/other.mus";
    const std::string link = tmp.path() + "/link.mus", hard = tmp.path() + "/hard.mus", fifo = tmp.path() + "/fifo";
    test::WriteFile(song, "VOIX1:\r\n");
    test::WriteFile(other, "VOIX1:\r\n");
    ASSERT_EQ(::symlink("song.mus", link.c_str()), 0);
    ASSERT_EQ(::link(song.c_str(), hard.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int onSong = ::open(song.c_str(), O_RDONLY);
    const int onNull = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(onSong, 0);
    ASSERT_GE(onNull, 0);
    const struct {
        const char* name;
        FileAt a, b;
        bool same;
    } cases[] = {
        {"one path", song, song, true},
        {"a link to it", link, song, true},
        {"a hard link", song, hard, true},
        {"a descriptor on it", onSong, song, true},
        {"two descriptors on it", onSong, onSong, true},
        {"another file of the same bytes", song, other, false},
        {"a missing file", song, tmp.path() + "/missing", false},
        {"a FIFO", fifo, fifo, false},
        {"a device", onNull, "/dev/null", false},
        {"a folder", tmp.path(), tmp.path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameFile(c.a, c.b), c.same);
        EXPECT_EQ(SameFile(c.b, c.a), c.same);
    }
    ::close(onSong);
    ::close(onNull);
}
