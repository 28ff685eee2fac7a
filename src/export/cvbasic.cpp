#include "cvbasic.h"

#include "model/errors.h"
#include "model/instrument.h"
#include "model/noise_line.h"
#include "model/note_line.h"
#include "model/note_pitch.h"
#include "model/tempo.h"
#include "model/tone_table.h"
#include "vgm/score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace sonorak {
namespace {

// The player's ticks a second, on NTSC and PAL alike.
constexpr double kTicksPerSecond = 50;
// A row's ticks: bits 5-0 of its DATA BYTE.
constexpr long kMostTicks = 63;
// How far a row's rounded ticks may play from the song's speed before it is said.
constexpr double kSpeedTolerance = 0.0005;

constexpr const char* kLetters[kSemitones] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The CVBasic instrument nearest each of the editor's: its letter, its name in the warnings, and
// whether the nearest is said (a sweep it has no envelope for).
struct Nearest {
    const char* code; // the editor's instrument code, "" for "Plat"
    char letter;
    const char* name;
    bool said;
};
constexpr Nearest kNearest[] = {
    {"", 'Y', "flûte", false},    // steady: the flute stays at 10 to 13
    {"PIAN", 'W', "piano", false}, // the piano dies away from 12 to about 4
    {"PIZZ", 'W', "piano", true},
    {"CLOC", 'W', "piano", true},
    {"CRES", 'Y', "flûte", true},
    {"GLMO", 'Y', "flûte", true},
    {"GLDE", 'Y', "flûte", true},
};

// The drums nearest each drum pad (noise_line.h): the kicks, snare, toms and crash strong, the
// side stick and closed hat a tap, the open hat and ride a roll.
constexpr const char* kDrumOfPad[12] = {"M1", "M1", "M1", "M2", "M2", "M3", "M1", "M1", "M1", "M1", "M3", "M1"};

const Nearest& nearestOf(const Instrument& instrument)
{
    for (const Nearest& n : kNearest)
        if (std::string_view(n.code) == instrument.code)
            return n;
    return kNearest[0];
}

// What the rows could not say, counted as the song is written.
struct Losses {
    std::set<int> volumes;                  // of the tone notes
    int notes = 0;
    std::map<std::string, int> instruments; // "Pizz → piano (W)" -> notes
    int raised = 0, lowered = 0;            // notes moved by octaves into the player's range
    int drums = 0;
    int otherNoise = 0;                     // not white noise at N/512
};

// One argument of a row for a tone voice: `line` starts a note there.
std::string toneNote(std::string_view line, Losses& losses)
{
    const Instrument* instrument = InstrumentOf(line);
    if (!instrument)
        throw InvalidLineError(line);
    int pitch = NotePitch(line);
    if (pitch < 0) {
        if (IsSilentNoteName(ParseNoteName(WithoutInstrument(line))))
            return "-";
        throw InvalidLineError(line);
    }
    losses.raised += pitch < kCvbasicLowest;
    losses.lowered += pitch > kCvbasicHighest;
    while (pitch < kCvbasicLowest)
        pitch += kSemitones;
    while (pitch > kCvbasicHighest)
        pitch -= kSemitones;
    ++losses.notes;
    losses.volumes.insert(VolumeDigit(WithoutInstrument(line)));
    const Nearest& nearest = nearestOf(*instrument);
    if (nearest.said)
        ++losses.instruments[std::string(instrument->name) + " → " + nearest.name + " (" + nearest.letter + ")"];
    const std::string letters = kLetters[pitch % kSemitones];
    // The octave goes between the letter and the sharp: "A4#".
    return letters.substr(0, 1) + std::to_string(pitch / kSemitones + 1) + letters.substr(1) + nearest.letter;
}

// One argument of a row for the drums: `line` starts a noise note there.
std::string drum(std::string_view line, Losses& losses)
{
    const int pad = DrumPadOf(line);
    if (pad < 0) {
        if (IsSilentNoteName(ParseNoteName(WithoutInstrument(line))))
            return "-";
        throw InvalidLineError(line);
    }
    ++losses.drums;
    losses.otherNoise += NoiseControl(WithoutInstrument(line)) != 4;
    return kDrumOfPad[pad];
}

// The rows of the segments `first` to `last` (excluded) of `score`. With `dashSteps` (the voice
// lists without the exact tempo) a line that reads as "-" is a step, one line a step: silence.
std::vector<std::string> rowsOf(const Score& score, std::size_t first, std::size_t last, bool drums, bool dashSteps,
                                Losses& losses)
{
    std::vector<std::string> rows;
    for (std::size_t s = first; s < last; ++s) {
        const Score::Segment& segment = score.segments()[s];
        std::array<std::size_t, kVoiceLists> next{};
        std::array<bool, kVoiceLists> sounding{};
        for (std::uint64_t step = 0; step < segment.steps; ++step) {
            std::string row = "\tMUSIC ";
            for (int v = 0; v < (drums ? kVoiceLists : kVoices); ++v) {
                const auto vi = static_cast<std::size_t>(v);
                const int t = segment.tracks[vi];
                std::string argument = "-";
                if (t >= 0) {
                    const Score::Track& track = score.tracks()[static_cast<std::size_t>(t)];
                    if (next[vi] < track.eventSteps.size() && track.eventSteps[next[vi]] == step) {
                        const std::uint32_t index = track.eventLines[next[vi]++];
                        const std::string_view line = index == Score::kLeadingRest ? kSilentRestLine : track.lines[index];
                        try {
                            argument = v == kNoiseVoice ? drum(line, losses) : toneNote(line, losses);
                        } catch (Error& error) {
                            error.setPlace(LinePlace(track.list < kVoiceLists ? (v == kNoiseVoice ? "BRUIT" : "VOIX" + std::to_string(v + 1))
                                                                                : SlotName(track.list - kVoiceLists),
                                                     static_cast<long>(index)));
                            throw;
                        }
                        sounding[vi] = argument != "-" && v != kNoiseVoice;
                    } else if (step >= track.steps ||
                               (dashSteps && ReadsAsEmptyLine(track.lines[static_cast<std::size_t>(step)]))) {
                        sounding[vi] = false;
                    } else if (sounding[vi]) {
                        argument = "S";
                    }
                }
                row += (v ? "," : "") + argument;
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count <= 1 ? one : many);
}

std::string decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

} // namespace

bool IsCvbasicLabel(std::string_view label)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (label.empty() || !letter(label[0]))
        return false;
    return std::all_of(label.begin(), label.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

CvbasicMusic ExportCvbasic(const Document& doc, const CvbasicOptions& options)
{
    if (!IsCvbasicLabel(options.label))
        throw Error("Nom de musique incorrect pour CVBasic : « " + QuoteText(options.label) +
                    " » (une lettre ou « _ », puis des lettres, des chiffres ou « _ »)");
    const Score score = options.pattern ? PatternScore(doc) : MelodyScore(doc);
    std::uint64_t steps = 0;
    bool drums = false;
    for (const Score::Segment& segment : score.segments()) {
        steps += segment.steps;
        drums = drums || segment.tracks[kNoiseVoice] >= 0;
    }
    if (steps == 0)
        throw Error(options.pattern ? "Rien à exporter : les listes de voix ne jouent aucune ligne"
                                    : "Rien à exporter : la mélodie ne joue aucune ligne");

    // A line lasts a quarter of a beat of the tempo heard.
    const double heard = HeardBpm(doc.tempo);
    if (heard <= 0)
        throw TempoError(doc.tempo.bpm);
    const double ticks = kTicksPerSecond * 15 / heard;
    const long rowTicks = std::clamp(std::lround(ticks), 1L, kMostTicks);
    const double speedError = ticks / static_cast<double>(rowTicks) - 1;

    Losses losses;
    CvbasicMusic music;
    const std::string& label = options.label;
    // Played once then looped: the part before the loop row is a tune of its own.
    const bool loops = !options.pattern && doc.ending.kind == MelodyEnding::Kind::Loop;
    const int loop = loops ? score.loopSegment() : -1;
    // A loop row past the last row loops to nothing: the tune ends, as the module's does.
    const bool stops = !options.pattern && (doc.ending.kind == MelodyEnding::Kind::Stop || (loops && loop < 0));
    music.lines.push_back("' Musique exportée par Sonorak : " +
                          (loop > 0 ? "PLAY " + label + ", puis PLAY " + label + "_boucle quand MUSIC.PLAYING vaut 0"
                                    : "PLAY " + label));
    const auto block = [&](const std::string& name, std::size_t first, std::size_t last, bool repeat) {
        music.lines.push_back(name + ":");
        music.lines.push_back("\tDATA BYTE " + std::to_string(rowTicks) + "\t' tics par ligne, 50 par seconde");
        const std::vector<std::string> rows = rowsOf(score, first, last, drums, options.pattern && !doc.tempo.exact, losses);
        music.lines.insert(music.lines.end(), rows.begin(), rows.end());
        music.lines.push_back(repeat ? "\tMUSIC REPEAT" : "\tMUSIC STOP");
    };
    const std::size_t segments = score.segments().size();
    if (loop > 0) {
        block(label, 0, static_cast<std::size_t>(loop), false);
        block(label + "_boucle", static_cast<std::size_t>(loop), segments, true);
    } else {
        block(label, 0, segments, !stops);
    }

    if (std::fabs(speedError) > kSpeedTolerance)
        music.warnings.push_back("Tempo : " + std::to_string(rowTicks) + " tics de 1/50 s par ligne pour " +
                                 decimal(ticks) + ", la musique joue " + decimal(std::fabs(speedError) * 100) + " % " +
                                 (speedError > 0 ? "plus vite" : "plus lentement"));
    if (losses.volumes.size() > 1)
        music.warnings.push_back("Volumes : " + plural(losses.notes, "note", "notes") + " de " +
                                 std::to_string(losses.volumes.size()) +
                                 " volumes différents ; CVBasic joue le volume de ses instruments");
    if (!losses.instruments.empty()) {
        std::string line = "Instruments sans équivalent, joués par le plus proche :";
        bool first = true;
        for (const auto& [change, count] : losses.instruments) {
            line += std::string(first ? " " : ", ") + change + " " + plural(count, "note", "notes");
            first = false;
        }
        music.warnings.push_back(line);
    }
    if (losses.raised > 0 || losses.lowered > 0)
        music.warnings.push_back("Notes hors de ce que joue CVBasic (LA 1 à DO 6), écrites à l'octave la plus proche : " +
                                 std::to_string(losses.raised) + " trop graves, " + std::to_string(losses.lowered) +
                                 " trop aiguës");
    if (losses.otherNoise > 0)
        music.warnings.push_back("Bruit : " + plural(losses.otherNoise, "coup", "coups") + " sur " +
                                 std::to_string(losses.drums) +
                                 " d'un autre débit ou périodiques, joués en batterie de CVBasic (bruit blanc N/512, "
                                 "atténuation 5)");
    return music;
}

} // namespace sonorak
