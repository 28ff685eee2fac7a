#include "vgm_import.h"

#include "import_report.h"
#include "midi_import.h"
#include "model/noise_line.h"
#include "model/note_line.h"
#include "model/tone_table.h"
#include "vgm/vgm_format.h"
#include "vgm_notes.h"
#include "chip/sn76489.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>
#include <optional>

namespace sonorak {
namespace {

constexpr int kSilent = chip::kSilent;
// The share of note starts a grid must hold exactly: the rest are moved to its nearest line.
constexpr double kOnGrid = 0.98;
// The tempos the grid is refined to, when the notes would allow a coarser one: four lines a beat
// of 60 BPM or more.
constexpr double kSlowestChosen = 60;
// How much shorter a row of whole frames may be than the longest row that fits, to be taken.
constexpr double kNearlyAsLong = 0.97;
// The largest row a tracker's file is looked at with, in whole frames.
constexpr std::int64_t kLongestRow = 255;
// The noise's fixed rates as tone periods: N/512, N/1024, N/2048.
constexpr int kFixedRatePeriods[3] = {16, 32, 64};

// A line of `num` / `den` frames of the file.
struct Rows {
    std::int64_t num = 1;
    std::int64_t den = 1;

    // The frame at which line `line` starts: halves rounded up, as the exact tempo places them.
    std::int64_t lineStart(std::int64_t line) const { return (2 * line * num + den) / (2 * den); }
    std::int64_t nearestLine(std::int64_t frame) const { return (2 * frame * den + num) / (2 * num); }
    bool onGrid(std::int64_t frame) const { return lineStart(nearestLine(frame)) == frame; }
    double frames() const { return static_cast<double>(num) / static_cast<double>(den); }
};

// The frames of a line at 1 BPM: a quarter of a minute.
std::int64_t beatFrames(int frameRate) { return 15 * frameRate; }

// Of `starts` distinct frames, how many a grid must hold.
std::size_t startsOnGrid(std::size_t starts)
{
    return static_cast<std::size_t>(std::ceil(kOnGrid * static_cast<double>(starts)));
}

VgmFileError tooLong()
{
    return VgmFileError("Le morceau importé serait trop long : plus de " + std::to_string(kMaxImportLines) +
                        " lignes par voix");
}

// The line grid: of the rows that hold nearly every note start and end on a line, the longest, halved
// while its tempo stays slower than kSlowestChosen. The rows looked at are those of every exact
// tempo (as the editor writes its files) and every whole number of frames (a tracker's rows).
// `starts` in order, each frame once.
Rows chooseRows(const std::vector<std::int64_t>& starts, int frameRate, long fastest)
{
    const std::int64_t beat = beatFrames(frameRate);
    std::vector<Rows> candidates;
    for (std::int64_t bpm = 1; bpm <= fastest; ++bpm) {
        const std::int64_t g = std::gcd(beat, bpm);
        candidates.push_back({beat / g, bpm / g});
    }
    for (std::int64_t frames = 1; frames <= kLongestRow; ++frames)
        candidates.push_back({frames, 1});
    std::sort(candidates.begin(), candidates.end(), [](const Rows& a, const Rows& b) {
        return a.num * b.den > b.num * a.den; // the longest first
    });
    const std::size_t needed = startsOnGrid(starts.size());
    // A row is given up at the first start it misses beyond those allowed: most of the rows
    // looked at miss at once, so a file of millions of starts is not read through for each.
    const std::size_t allowed = starts.size() - needed;
    const auto fits = [&](const Rows& rows) {
        std::size_t missed = 0;
        for (const std::int64_t frame : starts)
            if (!rows.onGrid(frame) && ++missed > allowed)
                return false;
        return true;
    };
    // A few notes fit many rows of nearly one length: a whole number of frames, a tracker's row,
    // is taken before a row a little longer.
    Rows chosen = {1, 1};
    for (const Rows& rows : candidates)
        if (fits(rows)) {
            chosen = rows;
            break;
        }
    for (const Rows& rows : candidates)
        if (rows.den == 1 && rows.frames() >= kNearlyAsLong * chosen.frames() && rows.frames() <= chosen.frames() && fits(rows)) {
            chosen = rows;
            break;
        }
    // Whatever was chosen ends no longer than a line at kSlowestChosen, as the fastest tempo is
    // more than twice as fast: ImportVgm refuses a song too long even on those lines.
    while (static_cast<double>(beat) / chosen.frames() < kSlowestChosen &&
           static_cast<double>(beat) * 2 / chosen.frames() <= static_cast<double>(fastest))
        chosen.den *= 2;
    return chosen;
}

// The frames where the notes start and end, each once, as the notes come: what the rows are
// chosen from (where a sound's volume jumps off its sweep tells little of the rows: its writes
// do). A song with more of them than a grid could put on the lines allowed is refused at the
// frame past them, before the rest of its notes are looked at.
class NoteFrames {
public:
    explicit NoteFrames(std::int64_t frames) : m_marked(static_cast<std::size_t>(frames) + 1)
    {
        m_pendingEnd.fill(-1);
        m_lastEnd.fill(-1);
    }

    void add(std::size_t channel, const VgmNote& note)
    {
        if (!note.split) {
            if (m_pendingEnd[channel] >= 0)
                mark(m_pendingEnd[channel]);
            mark(note.start);
        }
        m_pendingEnd[channel] = m_lastEnd[channel] = note.end;
    }

    // The frames in order, once the last note is added.
    std::vector<std::int64_t> frames()
    {
        for (std::int64_t& end : m_pendingEnd)
            if (end >= 0) {
                mark(end);
                end = -1;
            }
        std::vector<std::int64_t> out;
        out.reserve(m_count);
        for (std::size_t frame = 0; frame < m_marked.size(); ++frame)
            if (m_marked[frame])
                out.push_back(static_cast<std::int64_t>(frame));
        return out;
    }

    // Where the channel's last note ends; -1 when it has none.
    std::int64_t lastEnd(std::size_t channel) const { return m_lastEnd[channel]; }

private:
    void mark(std::int64_t frame)
    {
        assert(frame >= 0 && static_cast<std::size_t>(frame) < m_marked.size());
        if (m_marked[static_cast<std::size_t>(frame)])
            return;
        m_marked[static_cast<std::size_t>(frame)] = true;
        // The grid puts the frames it holds on lines of their own, in order: the last of them
        // is that many lines in.
        if (startsOnGrid(++m_count) - 1 > static_cast<std::size_t>(kMaxImportLines))
            throw tooLong();
    }

    std::vector<bool> m_marked; // by frame
    std::size_t m_count = 0;
    std::array<std::int64_t, 4> m_pendingEnd; // the last note's end, marked unless the next is cut from its sound
    std::array<std::int64_t, 4> m_lastEnd;
};

// The noise rate nearest tone 3's period, for a noise that follows a silent tone 3.
int nearestFixedRate(int period)
{
    int best = 0;
    for (int rate = 1; rate < 3; ++rate)
        if (std::fabs(std::log2(static_cast<double>(period) / kFixedRatePeriods[rate])) <
            std::fabs(std::log2(static_cast<double>(period) / kFixedRatePeriods[best])))
            best = rate;
    return best;
}

// Writes one voice of the tune, up to line `end` with rests.
class VoiceWriter {
public:
    // `lines`: the lines the voice is expected to hold, room taken for them at its first note.
    VoiceWriter(const Rows& rows, bool noise, VgmVoiceReport& report, int& voice3Mapped, std::int64_t lines,
                NearestTones& tones)
        : m_rows(rows), m_noise(noise), m_report(report), m_voice3Mapped(voice3Mapped), m_expected(lines), m_tones(tones)
    {
    }

    // The note's lines, from line `first` to line `last` (excluded), after the rests since the
    // voice's last note.
    void write(const VgmNote& note, std::int64_t first, std::int64_t last)
    {
        if (m_report.placed == 0)
            m_lines.reserve(static_cast<std::size_t>(m_expected));
        rest(first - m_at);
        ++m_report.placed;
        m_report.offGrid += !m_rows.onGrid(note.start) || !m_rows.onGrid(note.end);
        if (note.instrument && note.instrument->periodStep != 0)
            ++m_report.glides;
        else if (note.instrument && note.instrument->step != 0)
            ++(note.approximate ? m_report.approximateSweeps : m_report.sweeps);
        if (m_noise) {
            m_white = note.control & 4;
            ++(m_white ? m_report.white : m_report.periodic);
            m_rate = note.control & 3;
            if (m_rate == kVoice3Rate && !note.voice3Sounds) {
                m_rate = nearestFixedRate(note.voice3Period);
                ++m_voice3Mapped;
            }
        } else {
            const NearestNote tone = m_tones.of(note.period);
            m_entry = tone.entryCode;
            m_octave = tone.octave;
            if (std::fabs(tone.cents) > kFarCents) {
                ++m_report.farNotes;
                m_report.farthestCents = std::max(m_report.farthestCents, std::fabs(tone.cents));
            }
        }
        if (!note.instrument) {
            ++m_report.envelopesByLine;
            // A note a volume change, each on the lines it holds.
            AttenuationCursor heard(note.curve);
            int volume = heard.at(m_rows.lineStart(first));
            for (std::int64_t line = first; line < last;) {
                std::int64_t next = line + 1;
                int nextVolume = volume;
                while (next < last && (nextVolume = heard.at(m_rows.lineStart(next))) == volume)
                    ++next;
                sound(next - line, volume);
                line = next;
                volume = nextVolume;
            }
        } else if (note.instrument->periodStep != 0) {
            // A glissando written again would start again: the lines after its first part hold
            // the pitch it has reached, flat.
            AppendLength(m_lines, last - first, [&](int duration, std::int64_t offset) {
                if (offset == 0)
                    return noteLine(duration, note.volume, note.instrument);
                const std::int64_t frames = m_rows.lineStart(first + offset) - note.start;
                const FrequencySweep glide = GlideOf(*note.instrument, note.period,
                                                     static_cast<std::uint64_t>(note.end - note.start));
                const int period = note.period + glide.step * static_cast<int>(std::min<std::int64_t>(glide.changes, frames));
                const NearestNote tone = m_tones.of(period);
                return BuildNoteLine(tone.entryCode, tone.octave, duration, note.volume);
            });
            m_at = last;
        } else {
            // A sweep written again would start again: the parts after the first start where the
            // sweep has gone, a decay going on at its slope, a swell held at where it reached.
            const AttenuationSweep sweep = SweepOf(*note.instrument, note.volume);
            AppendLength(m_lines, last - first, [&](int duration, std::int64_t offset) {
                if (offset == 0)
                    return noteLine(duration, note.volume, note.instrument);
                const std::int64_t frames = m_rows.lineStart(first + offset) - note.start;
                const int reached = SweepAttenuationAt(sweep, frames);
                if (reached >= kSilent)
                    return BuildNoteLine(EntryRest, m_octave, duration, kSilent);
                return noteLine(duration, reached, note.instrument->step > 0 ? note.instrument : nullptr);
            });
            m_at = last;
        }
    }

    // The voice's lines up to `end`, closed with "-".
    std::vector<std::string> finish(std::int64_t end)
    {
        if (m_report.placed == 0)
            return {std::string(kEmptyLine)};
        rest(end - m_at);
        m_lines.emplace_back(kEmptyLine);
        return std::move(m_lines);
    }

private:
    // The note line of the voice's note for `duration`, with `instrument` (none: flat).
    std::string noteLine(int duration, int volume, const Instrument* instrument) const
    {
        const std::string line = m_noise ? BuildNoiseLine(m_white, m_rate, duration, volume)
                                         : BuildNoteLine(m_entry, m_octave, duration, volume);
        return instrument ? WithInstrument(line, *instrument) : line;
    }

    // `lines` lines of the voice's note, flat at `volume`; silence is a rest.
    void sound(std::int64_t lines, int volume)
    {
        if (volume >= kSilent) {
            rest(lines);
            return;
        }
        AppendLength(m_lines, lines, [&](int duration, std::int64_t) { return noteLine(duration, volume, nullptr); });
        m_at += lines;
    }

    // `lines` lines of silence.
    void rest(std::int64_t lines)
    {
        AppendLength(m_lines, lines,
                     [&](int duration, std::int64_t) { return BuildNoteLine(EntryRest, m_octave, duration, kSilent); });
        m_at += std::max<std::int64_t>(lines, 0);
    }

    const Rows& m_rows;
    bool m_noise;
    VgmVoiceReport& m_report;
    int& m_voice3Mapped;
    std::int64_t m_expected;
    NearestTones& m_tones;
    std::vector<std::string> m_lines;
    std::int64_t m_at = 0;
    int m_entry = 1, m_octave = 4, m_rate = 0;
    bool m_white = true;
};

} // namespace

VgmImportResult ImportVgm(std::string_view bytes)
{
    return GuardMemory([&] {
        const VgmLog log = ReadVgmLog(bytes);
        const VgmChannels channels = ReadVgmChannels(log);
        VgmImportResult result;
        VgmImportReport& report = result.report;
        report.clock = log.clock;
        report.frameRate = log.frameRate;
        report.sixteenBitNoise = log.sixteenBitNoise;
        const bool pal = log.frameRate == 50;

        // A song longer than its longest lines allow is too long whatever its rows: refused
        // before its notes are looked for, when it has any.
        const Rows longest{beatFrames(log.frameRate), static_cast<std::int64_t>(kSlowestChosen)};
        if (longest.nearestLine(channels.frames) > kMaxImportLines && channels.firstHeard < channels.frames)
            throw tooLong();
        // The notes are found twice and kept neither time: first for the rows, then, on the
        // rows, into lines.
        NoteFrames found(channels.frames);
        CollectVgmNotes(log, channels, [&](std::size_t channel, VgmNote&& note) { found.add(channel, note); });
        const std::vector<std::int64_t> starts = found.frames();
        if (starts.empty())
            throw VgmFileError("Le fichier VGM ne joue aucune note");
        const Rows rows = chooseRows(starts, log.frameRate, ExactTempoMax(pal));
        const double fileBpm = 15.0 * log.frameRate / rows.frames();
        result.tempo = Tempo{std::clamp<long>(std::lround(fileBpm), kExactTempoMin, ExactTempoMax(pal)), pal, true};
        report.rowFrames = rows.frames();
        report.bpm = static_cast<int>(result.tempo.bpm);
        report.fileBpm = fileBpm;
        report.speedError = (static_cast<double>(result.tempo.bpm) - fileBpm) / fileBpm;

        // The song lasts what the file lasts, its silence at the end kept.
        std::int64_t end = rows.nearestLine(channels.frames);
        for (std::size_t v = 0; v < 4; ++v)
            if (found.lastEnd(v) >= 0)
                end = std::max(end, rows.nearestLine(found.lastEnd(v)));
        if (end > kMaxImportLines)
            throw tooLong();

        // The lines up to the end and the closing "-": a note past the end is rare, and grows them.
        const std::int64_t lines = end + 1;
        NearestTones tones;
        std::array<VoiceWriter, 4> writers = {
            VoiceWriter(rows, false, report.voices[0], report.voice3RateMapped, lines, tones),
            VoiceWriter(rows, false, report.voices[1], report.voice3RateMapped, lines, tones),
            VoiceWriter(rows, false, report.voices[2], report.voice3RateMapped, lines, tones),
            VoiceWriter(rows, true, report.voices[3], report.voice3RateMapped, lines, tones)};
        // Each voice's last note waits for the next one's start, which tells whether it may
        // take a line of its own when the grid leaves it none.
        std::array<std::optional<VgmNote>, 4> held;
        std::array<std::int64_t, 4> at{};
        const auto place = [&](std::size_t v, const VgmNote& note, std::int64_t next) {
            const std::int64_t first = std::max(at[v], rows.nearestLine(note.start));
            std::int64_t last = rows.nearestLine(note.end);
            if (last <= first) {
                if (next <= first) {
                    ++report.voices[v].tooShort;
                    return;
                }
                last = first + 1;
            }
            writers[v].write(note, first, last);
            at[v] = last;
        };
        CollectVgmNotes(log, channels, [&](std::size_t v, VgmNote&& note) {
            if (held[v])
                place(v, *held[v], rows.nearestLine(note.start));
            held[v] = std::move(note);
        });
        std::int64_t tuneEnd = end;
        for (std::size_t v = 0; v < 4; ++v) {
            report.voices[v].refreshed = channels.refreshed[v];
            if (held[v])
                place(v, *held[v], INT64_MAX);
            tuneEnd = std::max(tuneEnd, at[v]);
        }
        held = {};
        for (std::size_t v = 0; v < 4; ++v)
            result.voices[v] = writers[v].finish(tuneEnd);
        if (log.loopSample >= 0)
            report.loopLine = rows.nearestLine(FrameOfSample(static_cast<std::uint64_t>(log.loopSample), log.frameRate));
        result.arrangement = ArrangeSong(result.voices, result.tempo, 16, report.arrangement, report.loopLine);
        return result;
    });
}

std::int64_t LoopRow(const VgmImportReport& report)
{
    const ArrangementReport& a = report.arrangement;
    if (report.loopLine < 0 || a.sectionLines <= 0 || report.loopLine % a.sectionLines != 0)
        return -1;
    const std::int64_t row = report.loopLine / a.sectionLines;
    return row < a.rows && (a.stopLine < 0 || report.loopLine < a.stopLine) ? row : -1;
}

namespace {

// A file without a loop plays once; with one, the melody goes back to the row it starts.
void applyEnding(Document& doc, const VgmImportReport& report)
{
    const std::int64_t row = LoopRow(report);
    if (report.loopLine < 0)
        doc.ending = MelodyEnding::stop();
    else if (row >= 0)
        doc.ending = MelodyEnding::loopAt(static_cast<int>(row));
}

} // namespace

void ApplyVgmImport(Document& doc, const VgmImportResult& result)
{
    ApplyArrangement(doc, result.arrangement, result.tempo);
    applyEnding(doc, result.report);
}

void ApplyVgmImport(Document& doc, VgmImportResult&& result)
{
    ApplyArrangement(doc, std::move(result.arrangement), result.tempo);
    applyEnding(doc, result.report);
}

std::vector<std::string> VgmImportReportLines(const VgmImportReport& report)
{
    std::vector<std::string> lines;
    const bool whole = std::fabs(report.rowFrames - std::round(report.rowFrames)) < 1e-9;
    lines.push_back("Tempo : " + std::to_string(report.bpm) + " BPM (« Tempo précis », une ligne pour " +
                    DecimalText(report.rowFrames, whole ? 0 : 2) + (report.rowFrames < 2 ? " trame" : " trames") + " du fichier à " +
                    std::to_string(report.frameRate) + " Hz) ; fichier à " + DecimalText(report.fileBpm, 1) + " BPM, écart de vitesse " +
                    DecimalText(report.speedError * 100, 2) + " %");
    if (report.clock != chip::kClock)
        lines.push_back("Horloge du fichier : " + GroupedText(report.clock) +
                        " Hz ; les périodes sont ramenées aux 3\u202F579\u202F545 Hz de la ColecoVision");
    for (std::size_t v = 0; v < report.voices.size(); ++v) {
        const VgmVoiceReport& r = report.voices[v];
        if (v == 3 && r.placed == 0 && r.tooShort == 0)
            continue; // a tune without noise
        std::string line = (v < 3 ? "Voix " + std::to_string(v + 1) : std::string("Bruit")) + " : notes placées " +
                           GroupedText(r.placed);
        if (v == 3)
            line += " (blanc " + GroupedText(r.white) + ", périodique " + GroupedText(r.periodic) + ")";
        line += ", hors de la grille " + GroupedText(r.offGrid) + ", trop courtes " + GroupedText(r.tooShort) +
                " ; volumes : balayages " + GroupedText(r.sweeps) + ", balayages approchés " +
                GroupedText(r.approximateSweeps) + ", écrits ligne à ligne " + GroupedText(r.envelopesByLine);
        if (v < 3)
            line += " ; glissandos " + GroupedText(r.glides);
        if (r.farNotes > 0)
            line += " ; à plus de " + DecimalText(kFarCents, 0) + " cents de la note la plus proche " +
                    GroupedText(r.farNotes) + " (jusqu'à " + DecimalText(r.farthestCents, 0) + " cents)";
        lines.push_back(line);
        if (r.refreshed)
            lines.push_back((v < 3 ? "Voix " + std::to_string(v + 1) : std::string("Bruit")) +
                            " : le fichier réécrit son volume à chaque trame ; ses notes ne se séparent qu'à leurs "
                            "changements de hauteur et à leurs silences");
    }
    if (report.voice3RateMapped > 0)
        lines.push_back("Bruit au débit de la voix 3 alors qu'elle se tait : " + GroupedText(report.voice3RateMapped) +
                        " notes au débit fixe le plus proche");
    if (report.sixteenBitNoise && report.voices[3].periodic > 0)
        lines.push_back("Bruit périodique écrit pour le registre de 16 bits des consoles Sega : il sonne 15/16 plus "
                        "bas sur la ColecoVision");
    if (report.loopLine >= 0) {
        const std::int64_t row = LoopRow(report);
        lines.push_back("Boucle du fichier à la ligne " + GroupedText(report.loopLine + 1) +
                        (row >= 0 ? " : la mélodie boucle sur sa ligne " + GroupedText(row + 1)
                                  : std::string(" : elle ne tombe pas au début d'une ligne de mélodie, la mélodie "
                                                "reprend au début")));
    }
    for (std::string& line : ArrangementReportLines(report.arrangement, report.voices[3].placed > 0))
        lines.push_back(std::move(line));
    return lines;
}

std::string VgmImportSummary(const VgmImportReport& report)
{
    int placed = 0;
    for (const VgmVoiceReport& v : report.voices)
        placed += v.placed;
    return ImportSummaryText(placed, report.bpm, report.arrangement);
}

} // namespace sonorak
