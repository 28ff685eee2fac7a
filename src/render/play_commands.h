#pragma once
// The two play commands: render the work file, then hand it to the outside player.
#include "editor/document.h"
#include "os/work_folder.h"
#include "vgm/vgm_writer.h"

#include <cstdint>

namespace sonorak {

inline constexpr const char* kPlayerName = "VGMPLAY";

// Starts the player on the work file of a folder; never waits for it. The window keeps the process.
class PlayerStarter {
public:
    virtual ~PlayerStarter() = default;
    // The player runs in `work` and is given the work file by its name alone ("tmp.vgm");
    // `tune` holds the file's bytes, for a player that plays them from memory, and `timeline`
    // where its lines sound, as the rendering recorded it.
    virtual void startPlayer(const os::WorkFolder& work, const Bytes& tune, const Timeline& timeline) = 0;
};

// "Jouer la Pattern": renders the voice lists into the work file, then starts the player, and
// gives the length rendered in samples at kVgmSampleRate. With `console` ("Écouter comme la
// console"), the rendering is their sound data as the console plays it.
std::uint64_t PlayPattern(const Document& doc, const os::WorkFolder& work, PlayerStarter& player,
                          bool console = false);
// "Jouer la Melodie": renders the melody, expanded from the slots as the flattening does, into
// the work file, then starts the player, and gives the length rendered. The melody lists are
// padded to equal length; the flattened lists are left as they were. With `console`, the
// rendering is the module as the console plays it.
std::uint64_t PlayMelody(Document& doc, const os::WorkFolder& work, PlayerStarter& player, bool console = false);

} // namespace sonorak
