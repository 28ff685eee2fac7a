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

// What one frame's writes did to one channel: the registers once they are done. Twelve bytes,
// one for each write at most: a stream of 2^32 - 1 samples has fewer than 2^23 frames.
struct Event {
    std::int32_t frame = 0;
    std::uint16_t period = 0; // as written, at the file's clock
    std::uint8_t attenuation = kSilent;
    std::uint8_t attenuationBefore = kSilent;
    std::uint8_t control = 0; // noise
    bool attenuationWritten = false;
    bool toneLatched = false;    // a latch byte of the tone register: a note's first write
    bool controlWritten = false; // restarts the noise
};

using Events = std::array<std::vector<Event>, 4>;

Events channelEvents(const VgmLog& log)
{
    Events events;
    chip::Registers chip;
    bool latched = false;
    for (const ChipWrite& write : log.writes) {
        if (!chip::IsLatch(write.byte) && !latched)
            throw VgmFileError("Le fichier VGM écrit un octet de données (" + std::to_string(write.byte) +
                               ") avant d'avoir choisi un registre du SN76489");
        latched = true;
        const std::int64_t frame = FrameOfSample(write.sample, log.frameRate);
        chip.write(write.byte);
        const auto channel = static_cast<std::size_t>(chip::ChannelOf(chip.latched()));
        const bool volume = chip::IsAttenuationRegister(chip.latched());
        std::vector<Event>& list = events[channel];
        if (list.empty() || list.back().frame != frame) {
            Event next = list.empty() ? Event{} : list.back();
            next.frame = static_cast<std::int32_t>(frame);
            next.attenuationBefore = next.attenuation;
            next.attenuationWritten = next.toneLatched = next.controlWritten = false;
            list.push_back(next);
        }
        Event& e = list.back();
        e.attenuation = static_cast<std::uint8_t>(chip.attenuation(static_cast<int>(channel)));
        if (channel < 3)
            e.period = static_cast<std::uint16_t>(chip.period(static_cast<int>(channel)));
        e.control = static_cast<std::uint8_t>(chip.noise());
        e.attenuationWritten |= volume;
        e.toneLatched |= !volume && channel < 3 && chip::IsLatch(write.byte);
        e.controlWritten |= !volume && channel == kNoiseChannel;
    }
    return events;
}

// A driver that writes the attenuation again every frame, changed or not: its writes say
// nothing of where notes start.
bool refreshes(const std::vector<Event>& events)
{
    std::size_t sounding = 0, same = 0;
    std::int64_t first = -1, last = -1;
    for (const Event& e : events)
        if (e.attenuation < kSilent || e.attenuationBefore < kSilent) {
            ++sounding;
            same += e.attenuationWritten && e.attenuation == e.attenuationBefore;
            if (first < 0)
                first = e.frame;
            last = e.frame;
        }
    return sounding >= 8 && same * 2 > sounding && static_cast<double>(sounding) >= 0.8 * static_cast<double>(last - first + 1);
}

// How a curve compares with a sweep from `start` up to `until`: the first frame where they
// differ (`until` when never), and the mean distance.
struct Comparison {
    std::int64_t firstDifference = 0;
    double meanDistance = 0;
};

Comparison compare(const std::vector<AttenuationStep>& curve, const AttenuationSweep& sweep, std::int64_t start,
                   std::int64_t until)
{
    // Both are steps: compare them where either changes.
    std::vector<std::int64_t> breaks;
    for (const AttenuationStep& step : curve)
        if (step.first >= start && step.first < until)
            breaks.push_back(step.first);
    for (int change = 1; change <= sweep.changes; ++change) {
        const std::int64_t at = start + static_cast<std::int64_t>(change) * sweep.period;
        if (at < until)
            breaks.push_back(at);
    }
    if (sweep.silentAt > 0 && start + sweep.silentAt < until)
        breaks.push_back(start + sweep.silentAt);
    breaks.push_back(start);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    Comparison result{until, 0};
    double distance = 0;
    AttenuationCursor heard(curve);
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        const std::int64_t from = breaks[i];
        const std::int64_t to = i + 1 < breaks.size() ? breaks[i + 1] : until;
        const int difference = std::abs(heard.at(from) - SweepAttenuationAt(sweep, from - start));
        if (difference != 0 && result.firstDifference == until)
            result.firstDifference = from;
        distance += static_cast<double>(difference) * static_cast<double>(to - from);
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
        if (step.second < kSilent && heard == note.end)
            heard = step.first;
        else if (step.second == kSilent && heard != note.end && step.first > heard) {
            silence = step.first;
            break;
        }
    }
    if (heard == note.end) { // never heard: the caller drops it
        note.end = note.start;
        return;
    }
    int lowest = kSilent;
    bool rises = false, falls = false;
    for (const AttenuationStep& step : curve)
        if (step.first < silence) {
            lowest = std::min(lowest, step.second);
            const int before = &step == curve.data() ? kSilent : (&step - 1)->second;
            if (step.first > note.start) {
                rises |= step.second < before;
                falls |= step.second > before;
            }
        }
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
        const Comparison c = compare(curve, sweep, note.start, silence);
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
        if (instrument.step != 0 && (!best || c.meanDistance < bestDistance)) {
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
    if (best && bestDistance <= kApproximateSweep && !(rises && falls)) {
        note.instrument = best;
        note.approximate = true;
        note.volume = std::max(volumeFor(*best), 0);
        return;
    }
    note.instrument = nullptr;
    note.volume = first;
    note.curve = curve;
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
    // The curve is copied only once a piece is cut off it: a long envelope is held once.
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
        const int from = AttenuationAt(*restCurve, prefix.end);
        std::vector<AttenuationStep> next{{prefix.end, from}};
        for (const AttenuationStep& step : *restCurve)
            if (step.first > prefix.end)
                next.push_back(step);
        cut = std::move(next);
        restCurve = &cut;
    }
    pieces.clear();
    std::vector<AttenuationStep>().swap(cut);
    VgmNote note = whole;
    fitInstrument(note, curve);
    pieces.push_back(std::move(note));
    return pieces;
}

// The notes of one channel from its events.
std::vector<VgmNote> channelNotes(const std::vector<Event>& events, std::size_t channel, const VgmLog& log,
                                  const std::vector<Event>& tone3, std::int64_t frames, bool refreshed)
{
    const bool noise = channel == kNoiseChannel;
    std::vector<VgmNote> notes;
    bool open = false;
    VgmNote note;
    std::vector<AttenuationStep> curve;
    int glide = 0;            // the period's step a frame while it glides
    std::int64_t glideFrame = 0;
    bool periodMoved = false;
    int lastAttenuation = kSilent;
    int lastPeriod = 0;
    std::int64_t silenceFrame = -1; // the last frame full attenuation was written
    const auto nearest = [&](int period) { return NearestTone(ConsolePeriod(period, log.clock)).period; };

    const auto close = [&](std::int64_t frame) {
        if (!open)
            return;
        open = false;
        note.end = frame;
        if (glide != 0 && !noise) {
            note.instrument = InstrumentOf(glide < 0 ? "/GLMO" : "/GLDE");
            note.volume = AttenuationAt(curve, note.start);
            for (const AttenuationStep& step : curve)
                if (step.second == kSilent && step.first > note.start) {
                    note.end = step.first;
                    break;
                }
            if (note.end > note.start)
                notes.push_back(note);
            return;
        }
        for (VgmNote& piece : splitBySweeps(note, curve))
            if (piece.end > piece.start)
                notes.push_back(std::move(piece));
    };
    const auto openAt = [&](const Event& e, std::int64_t frame) {
        close(frame);
        open = true;
        note = VgmNote{};
        note.start = frame;
        note.period = ConsolePeriod(e.period, log.clock);
        note.control = e.control;
        if (noise) {
            const auto at = std::upper_bound(tone3.begin(), tone3.end(), frame,
                                             [](std::int64_t f, const Event& t) { return f < t.frame; });
            note.voice3Period = ConsolePeriod(at != tone3.begin() ? std::prev(at)->period : 0, log.clock);
            note.voice3Sounds = at != tone3.begin() && std::prev(at)->attenuation < kSilent;
        }
        curve.clear();
        if (frame < e.frame)
            curve.emplace_back(frame, kSilent);
        curve.emplace_back(e.frame, e.attenuation);
        glide = 0;
        periodMoved = false;
    };

    for (const Event& e : events) {
        const bool attack = !refreshed && ((e.attenuationWritten && (noise ? e.attenuation == e.attenuationBefore : e.toneLatched)) ||
                                           (noise && e.controlWritten));
        const bool wasSilent = lastAttenuation == kSilent;
        if (e.attenuation < kSilent) {
            // Within one sound, a rise after a fall or a jump off a sweep splits it later
            // (splitBySweeps): the notes a tremolo would make are no notes.
            bool newNote = !open || attack || wasSilent;
            if (!newNote && !noise && e.period != lastPeriod) {
                const int step = e.period - lastPeriod;
                if (std::abs(step) == kGlideStep &&
                    ((glide == 0 && !periodMoved && e.frame == note.start + 1) || (glide == step && e.frame == glideFrame + 1))) {
                    glide = step;
                    glideFrame = e.frame;
                } else if (glide != 0 || nearest(e.period) != nearest(lastPeriod)) {
                    newNote = true;
                }
                periodMoved = true;
            }
            if (newNote) {
                // A crescendo quiet enough starts at full attenuation: its first step is the
                // first sound, one step of the swell after its note's writes.
                const bool swell = wasSilent && !attack && silenceFrame >= 0 &&
                                   e.frame - silenceFrame == swellOf().period && e.attenuation == kSilent + swellOf().step;
                openAt(e, swell ? silenceFrame : e.frame);
            } else if (e.attenuation != curve.back().second) {
                curve.emplace_back(e.frame, e.attenuation);
            }
        } else {
            if (open && !wasSilent)
                curve.emplace_back(e.frame, kSilent); // cut, or died away: the fit tells
            else if (e.attenuationWritten || attack)
                close(e.frame); // silence written again: the sound that died away ends here
            if (e.attenuationWritten || attack)
                silenceFrame = e.frame;
        }
        lastAttenuation = e.attenuation;
        lastPeriod = e.period;
    }
    close(frames);
    return notes;
}

} // namespace

int AttenuationAt(const std::vector<AttenuationStep>& curve, std::int64_t frame)
{
    int value = kSilent;
    for (const AttenuationStep& step : curve) {
        if (step.first > frame)
            break;
        value = step.second;
    }
    return value;
}

std::int64_t FrameOfSample(std::uint64_t sample, int frameRate)
{
    const std::uint64_t perFrame = kVgmSampleRate / static_cast<std::uint64_t>(frameRate);
    return static_cast<std::int64_t>((sample + perFrame / 2) / perFrame);
}

int ConsolePeriod(int period, std::uint32_t clock)
{
    const long long p = period == 0 ? 1024 : period;
    if (clock == chip::kClock)
        return static_cast<int>(p);
    return static_cast<int>(std::llround(static_cast<double>(p) * chip::kClock / clock));
}

VgmChannels CollectVgmNotes(const VgmLog& log)
{
    const Events events = channelEvents(log);
    VgmChannels out;
    out.frames = FrameOfSample(log.samples, log.frameRate);
    for (std::size_t c = 0; c < 4; ++c) {
        out.refreshed[c] = refreshes(events[c]);
        out.notes[c] = channelNotes(events[c], c, log, events[2], out.frames, out.refreshed[c]);
    }
    return out;
}

} // namespace sonorak
