/* sonorak_sound.c: the songs and sound effects of a Sonorak module through the ColecoVision BIOS.
 *
 * A row of a melody table is a frame count word, then a byte with the number of sounds less one
 * in bits 7-6 and the first sound number in bits 5-0, then one byte for each further sound; the
 * table ends with an address within it, at or before that end word: the first row's (the song
 * starts again), the loop row's (the intro plays once, the rest loops) or the end word's own
 * (the song ends and song_playing() turns 0). The editor checks its modules against a model
 * of this routine (src/os7/melody_routine.cpp): the two are the same logic, function for
 * function. Change them together. */
#include "sonorak_sound.h"

extern const unsigned char snd_table[]; /* _snd_table of the module */

static const unsigned char *table; /* the melody table of the song playing, or of the last one */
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

void sound_init(unsigned char areas) __z88dk_fastcall __naked
{
    (void)areas;
    __asm
        push ix
        push iy
        ld b, l
        ld hl, #_snd_table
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

/* The 10-byte song data area of a sound, from its entry in _snd_table. */
static unsigned char *area_of(unsigned char sound)
{
    return (unsigned char *)word_at(snd_table + 4 * (sound - 1) + 2);
}

/* The sound's area is marked free first, so that PLAY_IT starts the sound again even when its
 * last run has not ended (the BIOS ignores PLAY_IT of a song still playing). */
static void start_sound(unsigned char sound)
{
    if (sound == 0)
        return; /* no such sound: a row naming a line that is no slot */
    *area_of(sound) = 0xFF;
    os7_play_it(sound);
}

/* A sound still in its area stops. The BIOS does not see it: the channel keeps pointing at the
 * freed area, and is silent, until the channel owners are worked out again. */
static void free_sound(unsigned char sound)
{
    unsigned char *area = area_of(sound);
    if (sound != 0 && (*area & 0x3F) == sound)
        *area = 0xFF;
}

/* PLAY_IT works the channel owners out again. Sound 1 ("vide") is an end byte alone: it ends as
 * it starts, and changes nothing else. */
static void update_owners(void)
{
    os7_play_it(1);
}

/* The end word is the one address within the table at or before itself. */
static unsigned char is_table_end(unsigned int word, const unsigned char *at)
{
    return word >= (unsigned int)table && word <= (unsigned int)at;
}

/* Rows of 0 frames start their sounds and go on at once; a pass that reaches the end word twice
 * without a row to wait on stops. */
static void begin_row(void)
{
    unsigned char wrapped = 0;
    for (;;) {
        unsigned int frames = word_at(row);
        unsigned char first, sounds;
        if (is_table_end(frames, row)) {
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
        start_sound(first & 0x3F);
        while (--sounds)
            start_sound(*row++);
        if (frames != 0) {
            left = frames;
            return;
        }
    }
}

void song_stop(void)
{
    const unsigned char *p = table;
    playing = 0;
    if (!p)
        return;
    while (!is_table_end(word_at(p), p)) {
        unsigned char sounds = (p[2] >> 6) + 1;
        free_sound(p[2] & 0x3F);
        p += 3;
        while (--sounds)
            free_sound(*p++);
    }
    update_owners();
}

void song_start(const unsigned char *melody)
{
    song_stop();
    table = melody;
    row = melody;
    playing = 1;
    begin_row();
}

void song_frame(void)
{
    if (playing && --left == 0)
        begin_row();
}

unsigned char song_playing(void)
{
    return playing;
}

void sound_play(unsigned char sound) __z88dk_fastcall
{
    start_sound(sound);
}

void sound_stop(unsigned char sound) __z88dk_fastcall
{
    free_sound(sound);
    update_owners();
}

unsigned char sound_playing(unsigned char sound) __z88dk_fastcall
{
    return (*area_of(sound) & 0x3F) == sound;
}

void sound_nmi(void)
{
    os7_frame();
    song_frame();
}
