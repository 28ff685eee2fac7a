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

// "Jouer la Pattern": renders the voice lists into tmp.vgm, then starts the player. With
// `console` ("Écouter comme la console"), the rendering is their sound data as the console plays it.
void PlayPattern(const Document& doc, PlayerStarter& player, bool console = false);
// "Jouer la Melodie": renders the melody, expanded from the slots as the flattening does, into
// tmp.vgm, then starts the player. The melody lists are padded to equal length; the flattened
// lists are left as they were. With `console`, the rendering is the module as the console plays it.
void PlayMelody(Document& doc, PlayerStarter& player, bool console = false);

} // namespace sonorak
