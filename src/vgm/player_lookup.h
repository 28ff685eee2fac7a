#pragma once
// Starting the outside player on the rendered file, and the two play commands.
#include "editor/document.h"

#include <string>

namespace sonorak {

inline constexpr const char* kPlayerName = "VGMPLAY";
inline constexpr const char* kWorkFile = "tmp.vgm";

// Starts the player on a file; never waits for it.
class PlayerStarter {
public:
    virtual ~PlayerStarter() = default;
    virtual void startPlayer(const std::string& file) = 0;
};

// The player program: the editor's own folder first, then the current folder, then PATH.
// Empty when none is found.
std::string FindPlayer(const std::string& programDir, const std::string& currentDir,
                       const std::string& searchPath);

// Looks the player up and starts it detached, with no shell; a failure is one line on stderr.
class SystemPlayerStarter : public PlayerStarter {
public:
    explicit SystemPlayerStarter(std::string programDir) : m_programDir(std::move(programDir)) {}
    void startPlayer(const std::string& file) override;

private:
    std::string m_programDir;
};

// "Jouer la Pattern": renders the voice lists into tmp.vgm, then starts the player.
void PlayPattern(const Document& doc, PlayerStarter& player);
// "Jouer la Melodie": renders the melody, expanded from the slots as the flattening does, into
// tmp.vgm, then starts the player. The flattened lists are left as they were.
void PlayMelody(Document& doc, PlayerStarter& player);

} // namespace sonorak
