#include "player_lookup.h"

#include "vgm_writer.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

namespace sonorak {
namespace {

bool isExecutable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

std::string joinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

} // namespace

std::string FindPlayer(const std::string& programDir, const std::string& currentDir,
                       const std::string& searchPath)
{
    for (const std::string& dir : {programDir, currentDir}) {
        if (!dir.empty() && isExecutable(joinPath(dir, kPlayerName)))
            return joinPath(dir, kPlayerName);
    }
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        const auto end = searchPath.find(':', start);
        const std::string dir =
            searchPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && isExecutable(joinPath(dir, kPlayerName)))
            return joinPath(dir, kPlayerName);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

void SystemPlayerStarter::startPlayer(const std::string& file)
{
    const char* path = std::getenv("PATH");
    const std::string player = FindPlayer(m_programDir, currentDirectory(), path ? path : "");
    if (player.empty()) {
        std::fprintf(stderr, "sonorak: %s introuvable\n", kPlayerName);
        return;
    }
    // Fork twice so the player is not our child: it is never waited for and leaves no zombie.
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("sonorak: fork");
        return;
    }
    if (child == 0) {
        if (::fork() == 0) {
            ::setsid();
            char* const argv[] = {const_cast<char*>(kPlayerName), const_cast<char*>(file.c_str()),
                                  nullptr};
            ::execv(player.c_str(), argv);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
}

void PlayPattern(const Document& doc, PlayerStarter& player)
{
    VgmFile file(kWorkFile, WriteFailure::Io);
    RenderPattern(doc, file);
    file.commit();
    player.startPlayer(kWorkFile);
}

void PlayMelody(Document& doc, PlayerStarter& player)
{
    VgmFile file(kWorkFile, WriteFailure::Io);
    RenderMelody(doc, file);
    file.commit();
    player.startPlayer(kWorkFile);
}

} // namespace sonorak
