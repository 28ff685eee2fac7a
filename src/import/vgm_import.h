#pragma once
// Bringing a VGM file of one SN76489 into a song: its notes on the grid of lines its rows make,
// at the tempo of those rows in "Tempo précis", arranged into pattern slots and melody rows as
// the MIDI import arranges its own.
#include "song_arrangement.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonorak {

struct VgmVoiceReport {
    int placed = 0;
    int offGrid = 0;           // of those, started or ended off the grid
    int tooShort = 0;          // shorter than a line where the next note starts: dropped
    int sweeps = 0;            // notes whose envelope is an instrument's sweep
    int approximateSweeps = 0; // ... the nearest one, not exactly
    int envelopesByLine = 0;   // notes no sweep fits, written as a note a volume change
    int glides = 0;
    int farNotes = 0;          // tone notes more than kFarCents from the nearest note
    double farthestCents = 0;
    int white = 0, periodic = 0; // the noise's notes by kind
    bool refreshed = false;    // its attenuation written again every frame
};

struct VgmImportReport {
    std::uint32_t clock = 0;
    int frameRate = 60;
    double rowFrames = 0;    // the frames of a line in the file: a tracker's row
    int bpm = 0;             // the song's exact tempo
    double fileBpm = 0;      // the tempo the file's rows make
    double speedError = 0;   // (speed heard - file's speed) / file's speed
    std::array<VgmVoiceReport, 4> voices; // tone 1..3, noise
    int voice3RateMapped = 0;  // noise at tone 3's rate, tone 3 silent: the nearest fixed rate
    bool sixteenBitNoise = false;
    std::int64_t loopLine = -1; // the line the file's loop starts on; -1 when it has none
    ArrangementReport arrangement;
};

struct VgmImportResult {
    TuneVoices voices;       // the whole tune, each ending with "-"; the noise's last
    Arrangement arrangement; // the same in slots and melody rows
    Tempo tempo;             // exact; PAL for a file at 50 Hz
    VgmImportReport report;
};

// How far from the nearest note a period is reported, in cents.
inline constexpr double kFarCents = 20;

// The song of a VGM or VGZ file. Throws VgmFileError (French text) for a file that cannot be
// read (see ReadVgmLog), that plays no note, or that would make a voice too long.
VgmImportResult ImportVgm(std::string_view bytes);

// The melody row the file's loop goes back to: -1 when it has none, or its line starts no row.
std::int64_t LoopRow(const VgmImportReport& report);

// Puts an import into the document: the voice lists, the slots and the melody lists replaced by
// the arrangement, the tempo exact at the file's speed, PAL for a file at 50 Hz; the melody's
// ending a loop on LoopRow, or played once for a file without a loop.
void ApplyVgmImport(Document& doc, const VgmImportResult& result);
// The same, the arrangement let go of list by list as it goes into the document.
void ApplyVgmImport(Document& doc, VgmImportResult&& result);

// The report as French lines: the tempo, one line per voice, the module.
std::vector<std::string> VgmImportReportLines(const VgmImportReport& report);

// The report in one short line, for a status bar.
std::string VgmImportSummary(const VgmImportReport& report);

} // namespace sonorak
