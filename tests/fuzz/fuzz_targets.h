#pragma once
// Whatever a song, voice, MIDI, VGM or bank file holds, loading it and running the commands on it must end
// normally or with one of our errors: never a crash, a hang or another exception.
#include <cstddef>
#include <cstdint>

// The first byte picks the tempo and PAL; the rest is a song file: loaded, then every export,
// CVBasic's music rows among them.
void FuzzSong(const std::uint8_t* data, std::size_t size);

// The whole exporter: the first byte picks the tempo and PAL, the rest is a song file; then the
// code view, the module, and the pattern and melody renderings, each checked against what it
// announced, against the flattening, and against what the player accepts; then the console's
// rendering of the melody, against what the player accepts.
void FuzzExport(const std::uint8_t* data, std::size_t size);

// The player: a file checked as VGMPLAY checks it and, when accepted, decoded.
void FuzzPlayer(const std::uint8_t* data, std::size_t size);

// The first bytes pick the commands; the rest is a voice file: loaded, then edited.
void FuzzVoice(const std::uint8_t* data, std::size_t size);

// The first byte picks how the parts are chosen and the volume; the rest is a MIDI file: its
// channels summarised, then imported.
void FuzzMidi(const std::uint8_t* data, std::size_t size);

// The VGM import: a VGM or VGZ file, or a stream behind a good header (the first byte says
// which), read and arranged into a song; the song put into a document,
// whose song file reads back as itself, whose loop row is one of its melody rows, and whose
// module is made as "Generer le code" makes it, and its CVBasic rows.
void FuzzVgmImport(const std::uint8_t* data, std::size_t size);

// The bank file: read, written back as the same text, and made into a module and the console's
// rendering, with small songs of our own standing for the song files it names.
void FuzzBank(const std::uint8_t* data, std::size_t size);
