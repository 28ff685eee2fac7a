#include "play_commands.h"

#include "tune_render.h"

namespace sonorak {
namespace {

// Rendered once, into memory: the work file gets the bytes, and a player that plays from memory
// gets them too. A rendering that fails its checks touches no file.
std::uint64_t play(const Document& doc, Tune tune, const os::WorkFolder& work, PlayerStarter& player, bool console)
{
    MemorySink rendered;
    Timeline timeline;
    const std::uint64_t samples = RenderTune(doc, tune, console, rendered, &timeline);
    VgmFile file(work.workFile(), WriteFailure::Io);
    file.write(rendered.bytes.data(), rendered.bytes.size());
    file.commit();
    player.startPlayer(work, rendered.bytes, timeline);
    return samples;
}

} // namespace

std::uint64_t PlayPattern(const Document& doc, const os::WorkFolder& work, PlayerStarter& player, bool console)
{
    return play(doc, Tune::Pattern, work, player, console);
}

std::uint64_t PlayMelody(Document& doc, const os::WorkFolder& work, PlayerStarter& player, bool console)
{
    EqualiseMelody(doc);
    return play(doc, Tune::Melody, work, player, console);
}

} // namespace sonorak
