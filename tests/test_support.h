#pragma once
// Small helpers shared by the tests.
#include "editor/document.h"
#include "chip/sn76489.h"
#include "vgm/vgm_format.h"
#include "vgm/vgm_writer.h"

#include <cerrno>
#include <cstdlib>
#include <future>
#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

// The chip's registers once each frame's writes are done, one entry a frame (a wait of 1/60 s
// or 1/50 s).
inline std::vector<sonorak::chip::Registers> FrameStates(const sonorak::Bytes& vgm)
{
    std::vector<sonorak::chip::Registers> frames;
    sonorak::chip::Registers registers;
    for (sonorak::VgmWalk walk(vgm.data(), vgm.size()); !walk.done(); walk.next()) {
        if (walk.isWrite())
            registers.write(walk.written());
        else if (walk.command()[0] == sonorak::kVgmWaitNtsc || walk.command()[0] == sonorak::kVgmWaitPal)
            frames.push_back(registers);
    }
    return frames;
}

// Whether two states make the same sound: the same attenuations, and the same period or noise
// control where a channel is heard (the noise at tone channel 2's rate hears its period too).
inline bool SoundsLike(const sonorak::chip::Registers& a, const sonorak::chip::Registers& b)
{
    for (int c = 0; c < sonorak::chip::kChannels; ++c)
        if (a.attenuation(c) != b.attenuation(c))
            return false;
    for (int c = 0; c < sonorak::chip::kToneChannels; ++c)
        if (a.attenuation(c) != sonorak::chip::kSilent && a.period(c) != b.period(c))
            return false;
    return a.attenuation(sonorak::chip::kNoiseChannel) == sonorak::chip::kSilent ||
           (a.noise() == b.noise() && ((a.noise() & 3) != 3 || a.period(2) == b.period(2)));
}


// Three step lists rendered as "Jouer la Pattern" renders the voice lists, through its own entry
// point: the first list sets the number of steps, the others read as "-" beyond their end.
inline sonorak::Bytes RenderVoices(const sonorak::LineList& voice1, const sonorak::LineList& voice2,
                                   const sonorak::LineList& voice3, const sonorak::Tempo& tempo)
{
    sonorak::Document doc;
    doc.voices = {voice1, voice2, voice3};
    doc.tempo = tempo;
    sonorak::MemorySink sink;
    sonorak::RenderPattern(doc, sink);
    return std::move(sink.bytes);
}

// Records the messages the core shows.
struct RecordingMessenger : sonorak::Messenger {
    std::vector<std::string> shown;
    void showMessage(const std::string& text) override { shown.push_back(text); }
};

inline std::vector<std::string> Lines(const sonorak::LineList& list)
{
    return list.lines().strings();
}

// The lines of a program's text longer than `columns` characters (UTF-8 letters count one each).
inline std::vector<std::string> LinesWiderThan(const std::string& text, std::size_t columns)
{
    std::vector<std::string> wide;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t letters = 0;
        for (std::size_t i = start; i < end; ++i)
            letters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (letters > columns)
            wide.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return wide;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder in the system's temporary folder for one test, removed with everything in it
// when the object goes.
class TempDir {
public:
    TempDir()
    {
        std::string name = (std::filesystem::temp_directory_path() / "sonorak-test-XXXXXX").string();
        if (::mkdtemp(name.data()))
            m_path = name;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Works in `folder` until it goes out of scope, then returns to the previous folder.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// True when `dir` holds no temporary file left by a failed or interrupted write.
inline bool NoTemporaryFileIn(const std::string& dir)
{
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".sonorak-", 0) == 0)
            return false;
    return true;
}

// Reads a FIFO to its end on another thread: the bytes once its writer has closed it.
inline std::future<std::string> ReadFifoLater(const std::string& path)
{
    return std::async(std::launch::async, [path] { return ReadFile(path); });
}

// Writes `size` zero bytes into a FIFO on another thread, until they are all written or the
// reader goes away (SIGPIPE is ignored for that).
inline std::future<void> FeedFifoLater(const std::string& path, std::size_t size)
{
    std::signal(SIGPIPE, SIG_IGN);
    return std::async(std::launch::async, [path, size] {
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        const std::string block(65536, '\0');
        for (std::size_t left = size; left > 0;) {
            const ssize_t n = ::write(fd, block.data(), std::min(left, block.size()));
            if (n <= 0)
                break;
            left -= static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
}

// Starts a program with no shell: `args[0]` is looked up in PATH when it holds no '/'. Standard
// input, output and error are the descriptors given (standard input /dev/null, the others the
// test's own, when -1). The pid, or -1 when it could not start.
inline pid_t Start(const std::vector<std::string>& args, int out = -1, int err = -1, int in = -1)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&files, in, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&files, out, STDOUT_FILENO);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&files, err, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return started == 0 ? pid : -1;
}

// The raw wait status of a started program.
inline int Wait(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Runs a program with no shell between. Standard input is the file `in`; standard output goes to
// the file `out`, standard error to the file `err` (the same file when `err` is empty). The exit
// status, or -1 when it did not exit.
inline int Run(const std::vector<std::string>& args, const std::string& out, const std::string& err = {},
               const std::string& in = "/dev/null")
{
    const int input = ::open(in.c_str(), O_RDONLY);
    const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int error = err.empty() ? output : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = input < 0 || output < 0 || error < 0 ? -1 : Start(args, output, error, input);
    for (const int fd : {input, output, err.empty() ? -1 : error})
        if (fd >= 0)
            ::close(fd);
    if (pid < 0)
        return -1;
    const int status = Wait(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string DataPath(const std::string& name)
{
    return std::string(SONORAK_TEST_DATA) + "/" + name;
}

} // namespace test
