/*
 * Renders a tune into the work file and starts the player on it, in that order: the file is
 * committed before the player is started, and an exception on the way leaves the player unstarted.
 */
#include "player_lookup.h"

#include "tune_render.h"

namespace sonorak {
namespace {

std::uint64_t play(const Document& doc, Tune tune, const os::WorkFolder& work, PlayerStarter& player, bool console)
{
    VgmFile file(work.workFile(), WriteFailure::Io);
    const std::uint64_t samples = RenderTune(doc, tune, console, file);
    file.commit();
    player.startPlayer(work);
    return samples;
}

} // namespace

std::uint64_t PlayPattern(const Document& doc, const os::WorkFolder& work, PlayerStarter& player, bool console)
{
    return play(doc, Tune::Pattern, work, player, console);
}

std::uint64_t PlayMelody(Document& doc, const os::WorkFolder& work, PlayerStarter& player, bool console)
{
    // Done here because `play` takes the document as const.
    EqualiseMelody(doc);
    return play(doc, Tune::Melody, work, player, console);
}

} // namespace sonorak
