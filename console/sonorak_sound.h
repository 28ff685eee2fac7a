/* sonorak_sound: plays the songs and sound effects of a Sonorak sound bank on the ColecoVision,
 * through the BIOS sound routines. Link it with the bank's module (sonorak-export bank) and call
 * sound_nmi() once a frame from the NMI handler. See sonorak_melody(3). */
#ifndef SONORAK_SOUND_H
#define SONORAK_SOUND_H

/* SOUND_INIT with the module's _snd_table and `areas` song data areas (SND_AREAS of the bank's
 * header): every channel silent, every area free. */
void sound_init(unsigned char areas) __z88dk_fastcall;
/* Starts a song by its melody table (Melodie_titre ...): the song playing, if any, stops, and
 * the first row's sounds are heard from the next frame. */
void song_start(const unsigned char *table);
/* Once a frame, after the BIOS's PLAY_SONGS and SOUND_MAN: counts the row's frames down and
 * starts the next row's sounds when it ends; after the last row, the first comes again. */
void song_frame(void);
/* The song stops now: no further row starts and its sounds are silenced. */
void song_stop(void);
/* 1 while a song plays. */
unsigned char song_playing(void);
/* Plays sound `sound` (SOUND_tir ...) from its start, even when it plays already. An effect's
 * area comes after the music's, so it takes its channel; the music's voice goes on counting
 * its notes and is heard again where it has got to when the effect ends. */
void sound_play(unsigned char sound) __z88dk_fastcall;
/* Stops sound `sound` now; the channel goes back to the sound the BIOS gives it next. */
void sound_stop(unsigned char sound) __z88dk_fastcall;
/* 1 while sound `sound` plays. */
unsigned char sound_playing(unsigned char sound) __z88dk_fastcall;
/* PLAY_SONGS, SOUND_MAN, then song_frame(): the whole frame, for an NMI handler. */
void sound_nmi(void);

#endif
