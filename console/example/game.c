/* A cartridge with a whole soundtrack: the title tune, the level tune and two sound effects of
 * a Sonorak sound bank, played on the keys of controller 1. Build it as sonorak_melody(3) shows.
 *
 *   1  the shot (SOUND_tir)         2  the explosion (SOUND_boum)
 *   3  the level tune               0  the title tune again        *  silence */
#include "sonorak_sound.h"
#include "sounds.h" /* sonorak-export bank game.snb -o sounds.s --header sounds.h */

/* The VDP's control port: register 1 with the 16K bit and the frame interrupt (NMI) on. */
__sfr __at 0xBF vdp_control;
/* Controller 1: a write to 0x80 selects its keypad, 0xFC reads it. */
__sfr __at 0x80 keypad_mode;
__sfr __at 0xFC controller1;

/* The keypad's codes in the low four bits of controller 1; 0x0F is no key. */
#define KEY_0 0x0A
#define KEY_1 0x0D
#define KEY_2 0x07
#define KEY_3 0x0C
#define KEY_STAR 0x09

static unsigned char last_key = 0x0F;

/* Once a frame: the sound first, then the key pressed since the last frame, if any. A sound
 * started here is heard from the next frame. */
void nmi(void)
{
    unsigned char key;
    sound_nmi();
    keypad_mode = 0;
    key = controller1 & 0x0F;
    if (key == last_key)
        return;
    last_key = key;
    if (key == KEY_1)
        sound_play(SOUND_tir);
    else if (key == KEY_2)
        sound_play(SOUND_boum);
    else if (key == KEY_3)
        song_start(Melodie_niveau);
    else if (key == KEY_0)
        song_start(Melodie_titre);
    else if (key == KEY_STAR)
        song_stop();
}

void main(void)
{
    sound_init(SND_AREAS);
    song_start(Melodie_titre);
    vdp_control = 0xA0;
    vdp_control = 0x81;
    for (;;) {
    }
}
