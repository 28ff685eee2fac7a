/* sonorak_melody.c: the _Melodie of a Sonorak module through the ColecoVision BIOS, by the
 * routine of sonorak_sound.c, compiled into this one object so that a one-song module still
 * links with this file alone. */
#include "sonorak_sound.c"
#include "sonorak_melody.h"

extern const unsigned char Melodie[]; /* _Melodie of the module */

void melody_init(void)
{
    sound_init(SONORAK_AREAS);
}

void melody_start(void)
{
    song_start(Melodie);
}

void melody_frame(void)
{
    song_frame();
}

void melody_nmi(void)
{
    sound_nmi();
}

/* The sounds playing end on their own. */
void melody_stop(void)
{
    playing = 0;
}

unsigned char melody_playing(void)
{
    return playing;
}
