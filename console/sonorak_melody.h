/* sonorak_melody: plays the _Melodie of a Sonorak module on the ColecoVision, through the BIOS
 * sound routines. Link it with the module (sonorak-export module, or "Sauvegarder le Code") and
 * call melody_nmi() once a frame from the NMI handler. See sonorak_melody(3). */
#ifndef SONORAK_MELODY_H
#define SONORAK_MELODY_H

/* The song data areas a module uses: "vide", the three tone voices and the noise, 10 bytes each
 * from 0x702B on, then the end marker: RAM 0x702B to 0x705D belongs to the sound routines. */
#define SONORAK_AREAS 5

/* SOUND_INIT with the module's _snd_table: every channel silent, every area free. */
void melody_init(void);
/* Starts _Melodie from its first row; its sounds are heard from the next frame. */
void melody_start(void);
/* Once a frame, after the BIOS's PLAY_SONGS and SOUND_MAN: counts the row's frames down and
 * starts the next row's sounds when it ends; after the last row, the first comes again, or the
 * loop row the composer marked, or, for a tune that plays once, nothing: it stops. */
void melody_frame(void);
/* PLAY_SONGS, SOUND_MAN, then melody_frame(): the whole frame, for an NMI handler that has no
 * other sound to play. */
void melody_nmi(void);
/* No further row starts; the sounds playing end on their own. */
void melody_stop(void);
/* 1 while the melody plays; 0 after melody_stop() and once a tune that plays once has had its
 * last row. */
unsigned char melody_playing(void);

#endif
