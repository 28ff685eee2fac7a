#include "player_lookup.h"

#include "vgm_writer.h"


namespace sonorak {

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
