#include "vgm_notes.h"

#include "model/tone_table.h"
#include "chip/sn76489.h"
#include "vgm/vgm_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sonorak {
namespace {

constexpr int kSilent = chip::kSilent;
constexpr int kNoiseChannel = chip::kNoiseChannel;
// The period step a glissando of the editor moves by every frame.
const int kGlideStep = InstrumentOf("/GLDE")->periodStep;
// The largest mean distance, in attenuation steps, at which an envelope is said to follow
// the nearest sweep.
constexpr double kApproximateSweep = 1.0;

const Instrument& swellOf() { return *InstrumentOf("/CRES"); }

// Whether a driver writes the attenuation again every frame, changed or not: its writes then say
// nothing of where notes start. Counted over the channel's events as they come.
class RefreshCount {
public:
    void add(const VgmEvent& e)
    {
        if (e.attenuation < kSilent || e.attenuationBefore < kSilent) {
            ++m_sounding;
            m_same += e.attenuationWritten && e.attenuation == e.attenuationBefore;
            if (m_first < 0)
                m_first = e.frame;
            m_last = e.frame;
        }
    }
    bool refreshes() const
    {
        return m_sounding >= 8 && m_same * 2 > m_sounding &&
               static_cast<double>(m_sounding) >= 0.8 * static_cast<double>(m_last - m_first + 1);
    }

private:
    std::size_t m_sounding = 0, m_same = 0;
    std::int64_t m_first = -1, m_last = -1;
};

// How a curve compares with a sweep from `start` up to `until`: the first frame where they
// differ (`until` when never), and the mean distance (0 when not `measured`: the comparison
// then stops at the first difference).
struct Comparison {
    std::int64_t firstDifference = 0;
    double meanDistance = 0;
};

Comparison compare(const std::vector<AttenuationStep>& curve, const AttenuationSweep& sweep, std::int64_t start,
                   std::int64_t until, bool measured)
{
    // Both are steps: compare them where either changes. The curve's frames are in order, and
    // so are the sweep's few: merged as they are read (a frame where both change makes a
    // stretch of no length, which counts for nothing).
    std::vector<std::int64_t> sweepBreaks{start};
    for (int change = 1; change <= sweep.changes; ++change) {
        const std::int64_t at = start + static_cast<std::int64_t>(change) * sweep.period;
        if (at < until)
            sweepBreaks.push_back(at);
    }
    if (sweep.silentAt > 0 && start + sweep.silentAt < until)
        sweepBreaks.push_back(start + sweep.silentAt);
    std::sort(sweepBreaks.begin(), sweepBreaks.end());
    auto step = std::lower_bound(curve.begin(), curve.end(), start,
                                 [](const AttenuationStep& s, std::int64_t frame) { return s.frame < frame; });
    std::size_t k = 0;
    // The next frame where either changes, into `at`; false after the last.
    const auto nextBreak = [&](std::int64_t& at) {
        const bool fromCurve = step != curve.end() && step->frame < until;
        if (!fromCurve && k == sweepBreaks.size())
            return false;
        at = k == sweepBreaks.size() || (fromCurve && step->frame < sweepBreaks[k]) ? (step++)->frame : sweepBreaks[k++];
        return true;
    };
    Comparison result{until, 0};
    double distance = 0;
    AttenuationCursor heard(curve);
    std::int64_t from = start;
    nextBreak(from);
    for (bool more = true; more;) {
        std::int64_t to = until;
        more = nextBreak(to);
        const int difference = std::abs(heard.at(from) - SweepAttenuationAt(sweep, from - start));
        if (difference != 0 && result.firstDifference == until) {
            result.firstDifference = from;
            if (!measured)
                return result;
        }
        distance += static_cast<double>(difference) * static_cast<double>(to - from);
        from = to;
    }
    result.meanDistance = until > start ? distance / static_cast<double>(until - start) : 0;
    return result;
}

// Finds the instrument a note's attenuation curve follows, and where the note ends: a sweep
// that dies away to silence lasts up to the next sound, a sound cut to silence ends there.
// When none fits, `prefix` gets the longest stretch from the start that one instrument explains
// (its end, and the note cut there), for the caller to split the sound.
struct Prefix {
    std::int64_t end = 0;
    VgmNote note;
};

void fitInstrument(VgmNote& note, const std::vector<AttenuationStep>& curve, Prefix* prefix = nullptr)
{
    // The sounding part: from the first frame heard to the first silence after it.
    std::int64_t heard = note.end, silence = note.end;
    for (const AttenuationStep& step : curve) {
        if (step.attenuation < kSilent && heard == note.end)
            heard = step.frame;
        else if (step.attenuation == kSilent && heard != note.end && step.frame > heard) {
            silence = step.frame;
            break;
        }
    }
    if (heard == note.end) { // never heard: the caller drops it
        note.end = note.start;
        return;
    }
    int lowest = kSilent;
    bool rises = false, falls = false;
    for (const AttenuationStep& step : curve) {
        if (step.frame >= silence)
            break;
        lowest = std::min(lowest, step.attenuation);
        const int before = &step == curve.data() ? kSilent : (&step - 1)->attenuation;
        if (step.frame > note.start) {
            rises |= step.attenuation < before;
            falls |= step.attenuation > before;
        }
    }
    // A sound that rises and falls follows no sweep, not even the nearest: only where each sweep
    // first leaves it counts.
    const bool mayBeNearest = !(rises && falls);
    const int first = AttenuationAt(curve, note.start);
    // The volume each sweep would have been written with: a decay starts at it; a swell starts
    // eight steps quieter, or at silence, and rises to it (to the quietest reached when the note
    // is cut before it does).
    const auto volumeFor = [&](const Instrument& instrument) {
        if (instrument.step >= 0)
            return first;
        return first < kSilent ? first + 8 * instrument.step : lowest;
    };
    // A sweep that dies away where the sound does explains the silence; else the first that
    // fits, flat before the sweeps, is cut where the silence starts.
    const Instrument* fits = nullptr;
    const Instrument* best = nullptr;
    double bestDistance = 0;
    for (const Instrument& instrument : kInstruments) {
        if (instrument.periodStep != 0)
            continue;
        const int volume = volumeFor(instrument);
        if (volume < 0)
            continue;
        const AttenuationSweep sweep = SweepOf(instrument, volume);
        if (sweep.start != first)
            continue;
        const Comparison c = compare(curve, sweep, note.start, silence, mayBeNearest);
        if (prefix && c.firstDifference > prefix->end) {
            prefix->end = c.firstDifference;
            prefix->note = note;
            prefix->note.instrument = &instrument;
            prefix->note.volume = volume;
            prefix->note.end = c.firstDifference;
        }
        if (c.firstDifference == silence) {
            const bool diesAway = SweepAttenuationAt(sweep, silence - note.start) == kSilent &&
                                  SweepAttenuationAt(sweep, silence - note.start - 1) < kSilent;
            if (diesAway && silence < note.end) {
                note.instrument = &instrument;
                note.volume = volume;
                return;
            }
            if (!fits)
                fits = &instrument;
        }
        if (mayBeNearest && instrument.step != 0 && (!best || c.meanDistance < bestDistance)) {
            best = &instrument;
            bestDistance = c.meanDistance;
        }
    }
    if (fits) {
        note.instrument = fits;
        note.volume = volumeFor(*fits);
        note.end = silence;
        return;
    }
    if (best && bestDistance <= kApproximateSweep) {
        note.instrument = best;
        note.approximate = true;
        note.volume = std::max(volumeFor(*best), 0);
        return;
    }
    note.instrument = nullptr; // the caller gives it its curve
    note.volume = first;
}

// The longest notes a sound splits into: each the stretch an instrument explains, a new note
// where its attenuation jumps off the sweep. A sound that would split into a note shorter than
// kShortestPiece frames (a tremolo, a tracker's envelope), or into more than kMostPieces, is one
// note, written line by line.
constexpr int kMostPieces = 64;
constexpr std::int64_t kShortestPiece = 3;

std::vector<VgmNote> splitBySweeps(const VgmNote& whole, const std::vector<AttenuationStep>& curve)
{
    std::vector<VgmNote> pieces;
    VgmNote rest = whole;
    // What is left of the curve once a piece is cut off it: copied at the first cut, cut shorter
    // in place at the next ones.
    std::vector<AttenuationStep> cut;
    const std::vector<AttenuationStep>* restCurve = &curve;
    for (int piece = 0; piece < kMostPieces; ++piece) {
        VgmNote note = rest;
        Prefix prefix;
        prefix.end = rest.start;
        fitInstrument(note, *restCurve, &prefix);
        if (note.instrument || note.end <= note.start) {
            note.split = piece > 0;
            pieces.push_back(std::move(note));
            return pieces;
        }
        if (prefix.end < rest.start + kShortestPiece)
            break;
        pieces.push_back(prefix.note);
        pieces.back().split = piece > 0;
        rest.start = prefix.end;
        // The rest starts with the step heard at the cut, moved to it: the cut is past the
        // curve's first step.
        const auto heard = std::prev(std::upper_bound(restCurve->begin(), restCurve->end(), prefix.end,
                                                      [](std::int64_t frame, const AttenuationStep& s) { return frame < s.frame; }));
        if (restCurve == &curve)
            cut.assign(heard, curve.end());
        else
            cut.erase(cut.begin(), heard);
        cut.front().frame = static_cast<std::int32_t>(prefix.end);
        restCurve = &cut;
    }
    pieces.clear();
    std::vector<AttenuationStep>().swap(cut);
    VgmNote note = whole;
    fitInstrument(note, curve);
    pieces.push_back(std::move(note));
    return pieces;
}

// Tone 3 as the noise reads it at a note's start, for a noise at its rate.
struct VoiceThree {
    int period = 0; // as written, at the file's clock; 0 before any write
    bool sounds = false;
};

// The notes of one channel from its events, fed one at a time: each note given to `take` when
// it ends.
class NoteFinder {
public:
    using Take = std::function<void(VgmNote&&)>;

    // `voiceThree`: tone 3 as of the event fed, for the noise.
    NoteFinder(std::size_t channel, const VgmLog& log, bool refreshed, const VoiceThree& voiceThree, NearestTones& tones,
               Take take)
        : m_noise(channel == kNoiseChannel), m_clock(log.clock), m_refreshed(refreshed), m_voiceThree(voiceThree),
          m_tones(tones), m_take(std::move(take))
    {
    }

    void feed(const VgmEvent& e)
    {
        const bool attack = !m_refreshed && ((e.attenuationWritten && (m_noise ? e.attenuation == e.attenuationBefore : e.toneLatched)) ||
                                             (m_noise && e.controlWritten));
        const bool wasSilent = m_lastAttenuation == kSilent;
        if (e.attenuation < kSilent) {
            // Within one sound, a rise after a fall or a jump off a sweep splits it later
            // (splitBySweeps): the notes a tremolo would make are no notes.
            bool newNote = !m_open || attack || wasSilent;
            if (!newNote && !m_noise && e.period != m_lastPeriod) {
                const int step = e.period - m_lastPeriod;
                if (std::abs(step) == kGlideStep &&
                    ((m_glide == 0 && !m_periodMoved && e.frame == m_note.start + 1) ||
                     (m_glide == step && e.frame == m_glideFrame + 1))) {
                    m_glide = step;
                    m_glideFrame = e.frame;
                } else if (m_glide != 0 || nearest(e.period) != nearest(m_lastPeriod)) {
                    newNote = true;
                }
                m_periodMoved = true;
            }
            if (newNote) {
                // A crescendo quiet enough starts at full attenuation: its first step is the
                // first sound, one step of the swell after its note's writes.
                const bool swell = wasSilent && !attack && m_silenceFrame >= 0 &&
                                   e.frame - m_silenceFrame == swellOf().period && e.attenuation == kSilent + swellOf().step;
                open(e, swell ? m_silenceFrame : e.frame, swell ? m_voiceThreeAtSilence : m_voiceThree);
            } else if (e.attenuation != m_curve.back().attenuation) {
                m_curve.emplace_back(e.frame, e.attenuation);
            }
        } else {
            if (m_open && !wasSilent)
                m_curve.emplace_back(e.frame, kSilent); // cut, or died away: the fit tells
            else if (e.attenuationWritten || attack)
                close(e.frame); // silence written again: the sound that died away ends here
            if (e.attenuationWritten || attack) {
                m_silenceFrame = e.frame;
                m_voiceThreeAtSilence = m_voiceThree;
            }
        }
        m_lastAttenuation = e.attenuation;
        m_lastPeriod = e.period;
    }

    // The note still sounding at the stream's end, `frames`.
    void finish(std::int64_t frames) { close(frames); }

private:
    int nearest(int period) { return m_tones.of(ConsolePeriod(period, m_clock)).period; }

    void close(std::int64_t frame)
    {
        if (!m_open)
            return;
        m_open = false;
        m_note.end = frame;
        if (m_glide != 0 && !m_noise) {
            m_note.instrument = InstrumentOf(m_glide < 0 ? "/GLMO" : "/GLDE");
            m_note.volume = AttenuationAt(m_curve, m_note.start);
            for (const AttenuationStep& step : m_curve)
                if (step.attenuation == kSilent && step.frame > m_note.start) {
                    m_note.end = step.frame;
                    break;
                }
            if (m_note.end > m_note.start)
                m_take(std::move(m_note));
            return;
        }
        for (VgmNote& piece : splitBySweeps(m_note, m_curve))
            if (piece.end > piece.start) {
                // A note no sweep fits is the whole sound, written line by line from its curve.
                if (!piece.instrument)
                    piece.curve = std::move(m_curve);
                m_take(std::move(piece));
            }
    }

    void open(const VgmEvent& e, std::int64_t frame, const VoiceThree& voiceThree)
    {
        close(frame);
        m_open = true;
        m_note = VgmNote{};
        m_note.start = frame;
        m_note.period = ConsolePeriod(e.period, m_clock);
        m_note.control = e.control;
        if (m_noise) {
            m_note.voice3Period = ConsolePeriod(voiceThree.period, m_clock);
            m_note.voice3Sounds = voiceThree.sounds;
        }
        m_curve.clear();
        if (frame < e.frame)
            m_curve.emplace_back(frame, kSilent);
        m_curve.emplace_back(e.frame, e.attenuation);
        m_glide = 0;
        m_periodMoved = false;
    }

    const bool m_noise;
    const std::uint32_t m_clock;
    const bool m_refreshed;
    const VoiceThree& m_voiceThree;
    NearestTones& m_tones;
    const Take m_take;
    bool m_open = false;
    VgmNote m_note;
    std::vector<AttenuationStep> m_curve;
    int m_glide = 0; // the period's step a frame while it glides
    std::int64_t m_glideFrame = 0;
    bool m_periodMoved = false;
    int m_lastAttenuation = kSilent;
    int m_lastPeriod = 0;
    std::int64_t m_silenceFrame = -1; // the last frame full attenuation was written
    VoiceThree m_voiceThreeAtSilence;
};

} // namespace

const NearestNote& NearestTones::of(int period)
{
    if (period < 1 || period >= kKept)
        return m_other = NearestTone(period);
    if (m_notes.empty()) {
        m_notes.resize(kKept);
        m_known.resize(kKept);
    }
    const auto at = static_cast<std::size_t>(period);
    if (!m_known[at]) {
        m_notes[at] = NearestTone(period);
        m_known[at] = true;
    }
    return m_notes[at];
}

int AttenuationAt(const std::vector<AttenuationStep>& curve, std::int64_t frame)
{
    int value = kSilent;
    for (const AttenuationStep& step : curve) {
        if (step.frame > frame)
            break;
        value = step.attenuation;
    }
    return value;
}

int ConsolePeriod(int period, std::uint32_t clock)
{
    const long long p = period == 0 ? 1024 : period;
    if (clock == chip::kClock)
        return static_cast<int>(p);
    return static_cast<int>(std::llround(static_cast<double>(p) * chip::kClock / clock));
}

VgmChannels ReadVgmChannels(const VgmLog& log)
{
    std::array<RefreshCount, 4> counts;
    VgmChannels out;
    out.frames = FrameOfSample(log.samples, log.frameRate);
    out.firstHeard = out.frames;
    ForEachVgmEvent(log, [&](std::size_t channel, const VgmEvent& e) {
        counts[channel].add(e);
        // The first sound opens a note, which lasts if its frame is not the stream's last.
        if (e.attenuation < kSilent)
            out.firstHeard = std::min<std::int64_t>(out.firstHeard, e.frame);
    });
    for (std::size_t c = 0; c < counts.size(); ++c)
        out.refreshed[c] = counts[c].refreshes();
    return out;
}

void CollectVgmNotes(const VgmLog& log, const VgmChannels& channels,
                     const std::function<void(std::size_t channel, VgmNote&& note)>& take)
{
    VoiceThree voiceThree;
    NearestTones tones;
    std::vector<NoteFinder> finders;
    finders.reserve(4);
    for (std::size_t c = 0; c < 4; ++c)
        finders.emplace_back(c, log, channels.refreshed[c], voiceThree, tones,
                             [&take, c](VgmNote&& note) { take(c, std::move(note)); });
    ForEachVgmEvent(log, [&](std::size_t channel, const VgmEvent& e) {
        if (channel == 2)
            voiceThree = {e.period, e.attenuation < kSilent};
        finders[channel].feed(e);
    });
    for (NoteFinder& finder : finders)
        finder.finish(channels.frames);
}

} // namespace sonorak
