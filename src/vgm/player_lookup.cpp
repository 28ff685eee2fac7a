#include "player_lookup.h"

#include "flatten.h"
#include "vgm_writer.h"


namespace sonorak {

void PlayPattern(const Document& doc, PlayerStarter& player)
{
    GenerateVGM(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo, kWorkFile);
    player.startPlayer(kWorkFile);
}

void PlayMelody(Document& doc, PlayerStarter& player)
{
    FlattenMelody(doc);
    GenerateVGM(doc.flattened[0], doc.flattened[1], doc.flattened[2], doc.tempo, kWorkFile);
    player.startPlayer(kWorkFile);
}

} // namespace sonorak
