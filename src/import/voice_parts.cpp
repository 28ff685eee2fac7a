#include "voice_parts.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace sonorak {
namespace {

// Does any segment cover sixteenth `step`? `segments` by start.
bool covers(const VoiceSegments& segments, std::int64_t step)
{
    auto after = std::upper_bound(segments.begin(), segments.end(), step,
                                  [](std::int64_t s, const Segment& seg) { return s < seg.start; });
    return after != segments.begin() && std::prev(after)->start + std::prev(after)->length > step;
}

void sortByStart(VoiceSegments& segments)
{
    std::sort(segments.begin(), segments.end(),
              [](const Segment& a, const Segment& b) { return a.start < b.start; });
}

// Keeps of `group` (by pitch, highest first) what `room` voices can sound: the highest and the
// lowest, then from the top down; the kept notes stay highest first.
void keepForRoom(std::vector<const GridNote*>& group, std::size_t room)
{
    if (group.size() <= room)
        return;
    if (room >= 2)
        group[room - 1] = group.back();
    group.resize(room);
}

} // namespace

VoiceSegments HighestAtEachMoment(const std::vector<GridNote>& notes)
{
    struct Edge {
        std::int64_t at;
        bool starts;
        std::size_t note;
    };
    std::vector<Edge> edges;
    edges.reserve(notes.size() * 2);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].tooShort)
            continue;
        edges.push_back({notes[i].start, true, i});
        edges.push_back({notes[i].end, false, i});
    }
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge& a, const Edge& b) { return a.at < b.at; });

    VoiceSegments out;
    std::set<std::pair<int, long>> sounding; // (pitch, -index): the last is the highest, first in
    long current = -1;
    std::int64_t since = 0;
    for (std::size_t e = 0; e < edges.size();) {
        const std::int64_t at = edges[e].at;
        for (; e < edges.size() && edges[e].at == at; ++e) {
            const std::pair<int, long> key{notes[edges[e].note].pitch, -static_cast<long>(edges[e].note)};
            if (edges[e].starts)
                sounding.insert(key);
            else
                sounding.erase(key);
        }
        const long top = sounding.empty() ? -1 : -sounding.rbegin()->second;
        if (top == current)
            continue;
        if (current >= 0)
            out.push_back({since, at - since, notes[static_cast<std::size_t>(current)].id});
        current = top;
        since = at;
    }

    // A note too short for the grid takes its one sixteenth where the voice is silent.
    std::map<std::int64_t, std::size_t> grace; // sixteenth -> the highest short note there
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const GridNote& note = notes[i];
        if (!note.tooShort || covers(out, note.start))
            continue;
        auto [at, added] = grace.emplace(note.start, i);
        if (!added && note.pitch > notes[at->second].pitch)
            at->second = i;
    }
    for (const auto& [at, i] : grace)
        out.push_back({at, 1, notes[i].id});
    sortByStart(out);
    return out;
}

std::array<VoiceSegments, 3> ReduceToThreeVoices(const std::vector<GridNote>& notes)
{
    std::vector<const GridNote*> order;
    order.reserve(notes.size());
    for (const GridNote& note : notes)
        order.push_back(&note);
    // By start; real notes before those too short; then highest first.
    std::stable_sort(order.begin(), order.end(), [](const GridNote* a, const GridNote* b) {
        if (a->start != b->start)
            return a->start < b->start;
        if (a->tooShort != b->tooShort)
            return !a->tooShort;
        return a->pitch > b->pitch;
    });

    std::array<VoiceSegments, 3> out;
    std::array<std::int64_t, 3> busyUntil{};
    std::vector<const GridNote*> group;
    std::vector<std::size_t> free;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first;
        while (last < order.size() && order[last]->start == order[first]->start &&
               order[last]->tooShort == order[first]->tooShort)
            ++last;
        const std::int64_t at = order[first]->start;
        // One key struck on two channels at once sounds as one note: the longest is kept.
        group.clear();
        for (std::size_t i = first; i < last; ++i) {
            if (!group.empty() && group.back()->pitch == order[i]->pitch) {
                if (order[i]->end > group.back()->end)
                    group.back() = order[i];
            } else {
                group.push_back(order[i]);
            }
        }
        free.clear();
        for (std::size_t v = 0; v < busyUntil.size(); ++v)
            if (busyUntil[v] <= at)
                free.push_back(v);
        keepForRoom(group, free.size());
        for (std::size_t i = 0; i < group.size(); ++i) {
            out[free[i]].push_back({at, group[i]->end - at, group[i]->id});
            busyUntil[free[i]] = group[i]->end;
        }
        first = last;
    }
    return out;
}

} // namespace sonorak
