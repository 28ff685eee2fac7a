#include "player_lookup.h"

#include "os7/console_render.h"

#include "vgm_writer.h"


namespace sonorak {

void PlayPattern(const Document& doc, PlayerStarter& player, bool console)
{
    VgmFile file(kWorkFile, WriteFailure::Io);
    if (console)
        os7::RenderConsolePattern(doc, file);
    else
        RenderPattern(doc, file);
    file.commit();
    player.startPlayer(kWorkFile);
}

void PlayMelody(Document& doc, PlayerStarter& player, bool console)
{
    VgmFile file(kWorkFile, WriteFailure::Io);
    if (console) {
        EqualiseMelody(doc);
        os7::RenderConsoleMelody(doc, file);
    } else {
        RenderMelody(doc, file);
    }
    file.commit();
    player.startPlayer(kWorkFile);
}

} // namespace sonorak
