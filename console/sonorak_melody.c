/* sonorak_melody.c: walks a Sonorak module's _Melodie through the ColecoVision BIOS.
 *
 * A row of _Melodie is a frame count word, then a byte with the number of sounds less one in
 * bits 7-6 and the first sound number in bits 3-0, then one byte for each further sound; the
 * table ends with an address within it, at or before that end word: the first row's (the tune
 * starts again), the loop row's (the intro plays once, the rest loops) or the end word's own
 * (the tune ends and melody_playing() turns 0). The editor checks its modules against a model
 * of this routine (src/os7/melody_routine.cpp): the two are the same logic, function for
 * function. Change them together. */
#include "sonorak_melody.h"

extern const unsigned char snd_table[]; /* _snd_table of the module */
extern const unsigned char Melodie[];   /* _Melodie of the module */

static const unsigned char *row;
static unsigned int left;
static unsigned char playing;

/* The BIOS entry points. They use IX and IY, which the compiled code keeps. */
static void os7_play_it(unsigned char sound) __z88dk_fastcall __naked
{
    (void)sound;
    __asm
        push ix
        push iy
        ld b, l
        call 0x1FF1 ; PLAY_IT
        pop iy
        pop ix
        ret
    __endasm;
}

void melody_init(void) __naked
{
    __asm
        push ix
        push iy
        ld hl, #_snd_table
        ld b, #5 ; SONORAK_AREAS
        call 0x1FEE ; SOUND_INIT
        pop iy
        pop ix
        ret
    __endasm;
}

static void os7_frame(void) __naked
{
    __asm
        push ix
        push iy
        call 0x1F61 ; PLAY_SONGS
        call 0x1FF4 ; SOUND_MAN
        pop iy
        pop ix
        ret
    __endasm;
}

static unsigned int word_at(const unsigned char *p)
{
    return p[0] | (unsigned int)p[1] << 8;
}

/* The sound's area is marked free first, so that PLAY_IT starts the sound again even when its
 * last run has not ended (the BIOS ignores PLAY_IT of a song still playing). */
static void start_sound(unsigned char sound)
{
    unsigned char *area;
    if (sound == 0)
        return; /* no such sound: a row naming a line that is no slot */
    area = (unsigned char *)word_at(snd_table + 4 * (sound - 1) + 2);
    *area = 0xFF;
    os7_play_it(sound);
}

/* Rows of 0 frames start their sounds and go on at once; a pass that reaches the end word twice
 * without a row to wait on stops. */
static void begin_row(void)
{
    unsigned char wrapped = 0;
    for (;;) {
        unsigned int frames = word_at(row);
        unsigned char first, sounds;
        if (frames >= (unsigned int)Melodie && frames <= (unsigned int)row) {
            row = (const unsigned char *)frames;
            if (wrapped) {
                playing = 0;
                return;
            }
            wrapped = 1;
            continue;
        }
        row += 2;
        first = *row++;
        sounds = (first >> 6) + 1;
        start_sound(first & 0x0F);
        while (--sounds)
            start_sound(*row++);
        if (frames != 0) {
            left = frames;
            return;
        }
    }
}

void melody_start(void)
{
    row = Melodie;
    playing = 1;
    begin_row();
}

void melody_frame(void)
{
    if (playing && --left == 0)
        begin_row();
}

void melody_nmi(void)
{
    os7_frame();
    melody_frame();
}

void melody_stop(void)
{
    playing = 0;
}

unsigned char melody_playing(void)
{
    return playing;
}
