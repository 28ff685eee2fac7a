#include "voice_parts.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <set>
#include <tuple>
#include <utility>

namespace sonorak {
namespace {

// A sounding note in the sweep: by pitch, then the latest struck, then the longest. Of notes of
// one pitch, the last in this order is the one heard: one key struck on two channels is one note.
struct Key {
    int pitch;
    std::int64_t start;
    std::int64_t end;
    std::int32_t id;
    std::uint8_t channel;
    // The id comes last so that two notes alike in pitch, start and end stay separate entries;
    // without it the set would refuse the second.
    bool operator<(const Key& o) const
    {
        return std::tie(pitch, start, end, id) < std::tie(o.pitch, o.start, o.end, o.id);
    }
    // Compares the id alone, so ids must be distinct among the notes of one sweep.
    bool operator==(const Key& o) const { return id == o.id; }
};

using Sounding = std::set<Key>;

// The note heard at `pitch`: the last of that pitch.
const Key& heardAt(const Sounding& sounding, int pitch)
{
    // Searches for the earliest possible key one semitone up and steps back one: for pitch 60 it
    // looks for 61 and lands on the last 60. A note of that pitch must be sounding.
    return *std::prev(sounding.lower_bound(Key{pitch + 1, std::numeric_limits<std::int64_t>::min(), 0, 0, 0}));
}

// The voices' notes at one moment: what `voices` voices play of the notes sounding.
// What each voice played just before, if anything.
template <std::size_t N>
struct Playing {
    std::array<bool, N> on{};
    std::array<Key, N> key{};
    bool plays(std::size_t v, const Key& k) const { return on[v] && key[v] == k; }
};

// The pointers lead into `sounding` and hold only until their note is erased, so sweep copies the
// keys it keeps. With 48, 60, 64 and 67 sounding, voice 1 gets 67, the other two share 48 and 64,
// and 60 goes unheard.
template <std::size_t N>
std::array<const Key*, N> choose(const Sounding& sounding, const Playing<N>& before)
{
    std::array<const Key*, N> out{};
    if (sounding.empty())
        return out;
    const Key& top = *sounding.rbegin();
    out[0] = &top;
    if constexpr (N == 3) {
        const Key& bottom = heardAt(sounding, sounding.begin()->pitch);
        if (bottom.pitch == top.pitch)
            return out;
        const Key* second = nullptr;
        // Looks strictly below the top's pitch, past every note doubling it. With two pitches
        // sounding this finds the bottom again, and `second` stays null.
        const auto below = sounding.lower_bound(Key{top.pitch, std::numeric_limits<std::int64_t>::min(), 0, 0, 0});
        if (below != sounding.begin()) {
            const Key& next = heardAt(sounding, std::prev(below)->pitch);
            if (next.pitch != bottom.pitch)
                second = &next;
        }
        // Each keeps voice 2 or 3 if it has one there; the bottom goes to voice 3 when both are free.
        std::array<const Key*, 2> rest{&bottom, second};
        std::array<bool, 3> taken{true, false, false};
        std::array<bool, 2> placed{};
        // Notes that go on are placed before newcomers; otherwise a newcomer could take their
        // voice, and the held note would be cut and attacked again.
        for (std::size_t r = 0; r < rest.size(); ++r)
            for (std::size_t v = 1; v < 3 && rest[r]; ++v)
                if (!taken[v] && before.plays(v, *rest[r])) {
                    out[v] = rest[r];
                    taken[v] = placed[r] = true;
                }
        for (std::size_t r = 0; r < rest.size(); ++r) {
            if (!rest[r] || placed[r])
                continue;
            const std::size_t first = r == 0 ? 2 : 1; // the bottom looks at voice 3 first
            // `3 - first` is the other of the indexes 1 and 2.
            for (std::size_t v : {first, 3 - first})
                if (!taken[v]) {
                    out[v] = rest[r];
                    taken[v] = true;
                    break;
                }
        }
    }
    return out;
}

template <std::size_t N>
std::array<VoiceSegments, N> sweep(const std::vector<GridNote>& notes)
{
    std::array<VoiceSegments, N> out;
    Sounding sounding;
    // Notes of one pitch that start and end together are one group: only the last struck of
    // them is ever heard, so the sweep keeps that one alone (a file of the same chord struck a
    // million times at one tick holds a few keys, not a million). A group ends as one.
    using End = std::tuple<std::int64_t, int, std::int64_t>; // end, pitch, start
    const auto later = [](const End& a, const End& b) { return std::get<0>(a) > std::get<0>(b); };
    std::priority_queue<End, std::vector<End>, decltype(later)> ends(later);
    const auto groupOf = [&sounding](int pitch, std::int64_t start, std::int64_t end) {
        return sounding.lower_bound(Key{pitch, start, end, std::numeric_limits<std::int32_t>::min(), 0});
    };
    const auto inGroup = [&sounding](Sounding::const_iterator at, int pitch, std::int64_t start, std::int64_t end) {
        return at != sounding.end() && at->pitch == pitch && at->start == start && at->end == end;
    };
    Playing<N> playing;
    std::array<std::int64_t, N> since{};

    std::size_t next = 0;
    while (next < notes.size() || !ends.empty()) {
        std::int64_t at = std::numeric_limits<std::int64_t>::max();
        if (next < notes.size())
            at = notes[next].start;
        if (!ends.empty())
            at = std::min(at, std::get<0>(ends.top()));
        for (; !ends.empty() && std::get<0>(ends.top()) <= at; ends.pop()) {
            const auto [end, pitch, start] = ends.top();
            if (const auto group = groupOf(pitch, start, end); inGroup(group, pitch, start, end))
                sounding.erase(group);
        }
        for (; next < notes.size() && notes[next].start <= at; ++next) {
            const GridNote& n = notes[next];
            if (n.end <= n.start)
                continue;
            const Key key{n.pitch, n.start, n.end, n.id, n.channel};
            const auto group = groupOf(key.pitch, key.start, key.end);
            if (!inGroup(group, key.pitch, key.start, key.end)) {
                sounding.insert(group, key);
                ends.push({key.end, key.pitch, key.start});
            } else if (group->id < key.id) { // struck later in the same instant: the one heard
                sounding.insert(sounding.erase(group), key);
            }
        }
        const std::array<const Key*, N> chosen = choose<N>(sounding, playing);
        for (std::size_t v = 0; v < N; ++v) {
            if (chosen[v] && playing.plays(v, *chosen[v]))
                continue;
            if (playing.on[v] && at > since[v])
                out[v].push_back({since[v], at - since[v], playing.key[v].id,
                                  static_cast<std::uint8_t>(playing.key[v].pitch), playing.key[v].channel, false});
            playing.on[v] = chosen[v] != nullptr;
            if (chosen[v]) {
                playing.key[v] = *chosen[v];
                since[v] = at;
            }
        }
    }
    return out;
}

} // namespace

GraceNotes PlaceShortNotes(std::vector<GridNote>& notes)
{
    GraceNotes counts;
    std::array<std::int64_t, 16> soundsUntil{}; // the latest end of each channel's notes so far
    std::array<std::int64_t, 16> realStart;      // the last line a note of each channel starts on
    // Not 0, which is a real line: a short note there would pass for an ornament.
    realStart.fill(-1);
    std::size_t kept = 0; // the notes kept are moved to the front, in order
    for (std::size_t first = 0; first < notes.size();) {
        std::size_t last = first;
        while (last < notes.size() && notes[last].start == notes[first].start)
            ++last;
        const std::int64_t at = notes[first].start;
        // Marks the whole group before judging its short notes, so their order within a line does
        // not matter.
        for (std::size_t i = first; i < last; ++i)
            if (!notes[i].tooShort)
                realStart[notes[i].channel & 15] = at;
        std::int64_t ends[16];
        std::copy(soundsUntil.begin(), soundsUntil.end(), ends);
        for (std::size_t i = first; i < last; ++i)
            if (!notes[i].tooShort)
                ends[notes[i].channel & 15] = std::max<std::int64_t>(ends[notes[i].channel & 15], notes[i].end);
        for (std::size_t i = first; i < last; ++i) {
            GridNote note = notes[i];
            const std::size_t channel = note.channel & 15;
            if (note.tooShort) {
                if (realStart[channel] == at) {
                    ++counts.ornaments;
                    continue;
                }
                // The end is exclusive: a note ending on this very line does not cover the short
                // one.
                if (soundsUntil[channel] > at) {
                    ++counts.covered;
                    continue;
                }
                // This end need not enter `ends`: the next group starts at least one line later,
                // when the note is already over.
                note.end = note.start + 1;
            }
            // `kept` never passes `i`, so no unread note is overwritten.
            notes[kept++] = note;
        }
        std::copy(ends, ends + 16, soundsUntil.begin());
        first = last;
    }
    notes.resize(kept);
    return counts;
}

VoiceSegments HighestAtEachMoment(const std::vector<GridNote>& notes)
{
    return std::move(sweep<1>(notes)[0]);
}

std::array<VoiceSegments, 3> ReduceToThreeVoices(const std::vector<GridNote>& notes)
{
    return sweep<3>(notes);
}

// The range must span at least twelve pitches, or a note moved alone may find no octave inside it.
// With 45..96, the phrase 36, 40, 43 has three notes outside; 12 up gives 48, 52, 55 and none
// outside, so it moves as a whole.
int MovePhrasesIntoRange(VoiceSegments& voice, int lowest, int highest, std::int64_t gap)
{
    int moved = 0;
    for (std::size_t first = 0; first < voice.size();) {
        std::size_t last = first + 1;
        while (last < voice.size() && voice[last].channel == voice[first].channel &&
               voice[last].start - (voice[last - 1].start + voice[last - 1].length) < gap)
            ++last;
        // The shift that leaves the fewest notes outside, the smallest of those.
        const auto outside = [&](int shift) {
            int count = 0;
            for (std::size_t i = first; i < last; ++i) {
                const int pitch = voice[i].pitch + shift;
                count += pitch < lowest || pitch > highest;
            }
            return count;
        };
        int best = 0;
        int bestOutside = outside(0);
        for (int octaves = 1; octaves <= 10 && bestOutside > 0; ++octaves)
            for (const int shift : {12 * octaves, -12 * octaves}) {
                const int count = outside(shift);
                // Strictly fewer, so a tie keeps the smaller shift, and up wins over down at the
                // same distance.
                if (count < bestOutside) {
                    best = shift;
                    bestOutside = count;
                }
            }
        // Counts whole-phrase shifts only; notes moved alone below do not add to it.
        moved += best != 0;
        for (std::size_t i = first; i < last; ++i) {
            int pitch = voice[i].pitch + best;
            while (pitch < lowest)
                pitch += 12;
            while (pitch > highest)
                pitch -= 12;
            voice[i].pitch = static_cast<std::uint8_t>(pitch);
        }
        first = last;
    }
    return moved;
}

// Of two touching notes of one pitch, the first lasting 4 lines, the first sounds 3 and gives its
// fourth to the separator; `length` stays 4. `unseparated` is added to, not reset, so the caller
// sets its starting value.
int SeparateRepeatedNotes(VoiceSegments& voice, int& unseparated)
{
    int separated = 0;
    for (std::size_t i = 1; i < voice.size(); ++i) {
        Segment& before = voice[i - 1];
        if (before.start + before.length != voice[i].start || before.pitch != voice[i].pitch)
            continue;
        if (before.length >= 2) {
            before.separated = true;
            ++separated;
        } else {
            ++unseparated;
        }
    }
    return separated;
}

} // namespace sonorak
