#pragma once
// The two play commands: render the work file, then hand it to the outside player.
#include "editor/document.h"

#include <string>

namespace sonorak {

inline constexpr const char* kPlayerName = "VGMPLAY";
inline constexpr const char* kWorkFile = "tmp.vgm";

// Starts the player on a file; never waits for it. The window keeps the process.
class PlayerStarter {
public:
    virtual ~PlayerStarter() = default;
    virtual void startPlayer(const std::string& file) = 0;
};

// "Jouer la Pattern": renders the voice lists into tmp.vgm, then starts the player.
void PlayPattern(const Document& doc, PlayerStarter& player);
// "Jouer la Melodie": renders the melody, expanded from the slots as the flattening does, into
// tmp.vgm, then starts the player. The flattened lists are left as they were.
void PlayMelody(Document& doc, PlayerStarter& player);

} // namespace sonorak
