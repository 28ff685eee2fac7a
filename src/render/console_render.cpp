#include "console_render.h"

#include "codegen/module.h"
#include "codegen/module_image.h"
#include "codegen/module_size.h"
#include "console_timeline.h"
#include "editor/melody_rows.h"
#include "model/errors.h"
#include "os7/melody_routine.h"

#include <algorithm>
#include <cstring>

namespace sonorak::os7 {
namespace {

std::uint16_t label(const ModuleImage& image, const char* name)
{
    const auto found = image.labels.find(name);
    if (found == image.labels.end())
        throw InvalidLineError(std::string(name) + ":");
    return found->second;
}

// A rendering through the console, run once to count and once to write: the frames and the
// bytes PLAY_SONGS sends are known before the first byte is written; `run` is told which run it
// is (true: the count, where a timeline is recorded). Gives the samples rendered.
// With `loopFrame`, the file loops from the writes of that frame on to its end, as the header
// says.
template <typename Run>
std::uint64_t renderFrames(const Tempo& tempo, ByteSink& out, Run run, std::int64_t loopFrame = -1)
{
    std::uint64_t frames = 0, writes = 0, loopAt = 0;
    run([&](const std::vector<std::uint8_t>& sent, bool wait) {
        if (wait && static_cast<std::int64_t>(frames) == loopFrame)
            loopAt = kVgmHeaderSize + 2 * writes + frames;
        writes += sent.size();
        frames += wait;
    }, true);
    const std::uint64_t perWait = VgmFrameSamples(tempo.pal);
    const long double bytes = kVgmHeaderSize + 2.0L * writes + static_cast<long double>(frames);
    if (static_cast<long double>(frames) * perWait > kVgmLargest || bytes > kVgmLargest)
        throw RenderingTooLongError(frames * perWait, static_cast<unsigned long long>(bytes));
    std::vector<std::uint8_t> stream;
    // A stream that loops ends with the end command, where players go back to the loop point.
    VgmHeaderBytes header = VgmHeader(kVgmHeaderSize + 2 * writes + frames + (loopAt != 0), frames * perWait);
    if (loopAt != 0)
        VgmSetLoop(header, loopAt, (frames - static_cast<std::uint64_t>(loopFrame)) * perWait);
    stream.assign(header.begin(), header.end());
    const std::uint8_t waitByte = VgmFrameWait(tempo.pal);
    run([&](const std::vector<std::uint8_t>& sent, bool wait) {
        for (const std::uint8_t byte : sent) {
            stream.push_back(kVgmPsgWrite);
            stream.push_back(byte);
        }
        if (wait)
            stream.push_back(waitByte);
        if (stream.size() >= (1 << 16)) {
            out.write(stream.data(), stream.size());
            stream.clear();
        }
    }, false);
    if (loopAt != 0)
        stream.push_back(kVgmEnd);
    if (!stream.empty())
        out.write(stream.data(), stream.size());
    return frames * perWait;
}

// A rendering of `frames` frames, more than the format counts, is refused before they are played.
void checkFrames(std::uint64_t frames, bool pal)
{
    if (static_cast<long double>(frames) * VgmFrameSamples(pal) > kVgmLargest)
        throw RenderingTooLongError(frames * VgmFrameSamples(pal));
}

} // namespace

ConsoleMemoryError::ConsoleMemoryError(std::size_t bytes)
    : Error("Le module tient " + std::to_string(bytes) +
            (bytes > kCartridgeBytes ? " octets, plus que les 32 Kio d'une cartouche"
                                    : " octets, plus que les " + std::to_string(kModuleRoom) +
                                          " que la cartouche garde après la routine de la console") +
            " : la console ne peut pas le jouer")
{
}

Console::Console(const TextLines& module, int areas)
{
    const ModuleImage image = AssembleModule(module, kModuleOrigin);
    if (image.bytes.size() > kModuleRoom)
        throw ConsoleMemoryError(image.bytes.size());
    // The BIOS and the RAM below the cartridge; the cartridge reads 0xFF where nothing is
    // programmed, so a misread row that runs past the module reads what the console reads.
    m_memory = std::make_unique<Memory>();
    std::fill(m_memory->begin(), m_memory->begin() + kCartridge, std::uint8_t{0});
    std::fill(m_memory->begin() + kCartridge, m_memory->end(), std::uint8_t{0xFF});
    std::memcpy(m_memory->data() + kModuleOrigin, image.bytes.data(), image.bytes.size());
    m_size = image.bytes.size();
    m_sndTable = label(image, "_snd_table");
    if (const auto melodie = image.labels.find("_Melodie"); melodie != image.labels.end())
        m_melodie = melodie->second;
    m_sound = std::make_unique<Os7Sound>(*m_memory);
    m_sound->soundInit(m_sndTable, areas, m_init);
    m_melody = std::make_unique<MelodyRoutine>(*m_sound, *m_memory, m_sndTable, m_melodie);
    m_labels = image.labels;
}

std::uint16_t Console::address(const std::string& name) const
{
    const auto found = m_labels.find(name);
    if (found == m_labels.end())
        throw InvalidLineError(name + ":");
    return found->second;
}

void Console::startSong(std::uint16_t table)
{
    m_melody->startSong(table);
}

void Console::stopSong()
{
    m_melody->stopSong();
}

void Console::playSound(int sound)
{
    m_melody->playSound(static_cast<std::uint8_t>(sound));
}

void Console::stopSound(int sound)
{
    m_melody->stopSound(static_cast<std::uint8_t>(sound));
}

bool Console::soundPlaying(int sound) const
{
    return m_melody->soundPlaying(static_cast<std::uint8_t>(sound));
}

Console::~Console() = default;

void Console::startMelody()
{
    m_melody->start();
}

void Console::playIt(int song)
{
    m_sound->playIt(song);
}

void Console::frame(std::vector<std::uint8_t>& sent)
{
    m_sound->playSongs(sent);
    m_sound->soundMan();
    m_melody->frame();
}

bool Console::playing() const
{
    return m_sound->playing();
}

bool Console::melodyPlaying() const
{
    return m_melody->playing();
}

std::uint64_t Console::melodyFrames(std::uint16_t table) const
{
    const Memory& memory = *m_memory;
    auto word = [&](std::uint32_t at) { return static_cast<std::uint16_t>(memory[at & 0xFFFF] | memory[(at + 1) & 0xFFFF] << 8); };
    std::uint64_t frames = 0;
    std::uint32_t row = table;
    // The end word is the one address within the table at or before itself (melody_routine).
    const auto isEnd = [&](std::uint32_t at) { return word(at) >= table && word(at) <= at; };
    for (std::size_t guard = 0; guard < m_size && !isEnd(row); ++guard) {
        frames += word(row);
        const int sounds = (memory[(row + 2) & 0xFFFF] >> 6) + 1;
        row += 2 + static_cast<std::uint32_t>(sounds);
    }
    return frames;
}

std::int64_t Console::melodyLoopFrame() const
{
    const Memory& memory = *m_memory;
    auto word = [&](std::uint32_t at) { return static_cast<std::uint16_t>(memory[at & 0xFFFF] | memory[(at + 1) & 0xFFFF] << 8); };
    const auto isEnd = [&](std::uint32_t at) { return word(at) >= m_melodie && word(at) <= at; };
    const auto next = [&](std::uint32_t row) { return row + 3 + (memory[(row + 2) & 0xFFFF] >> 6); };
    std::uint32_t end = m_melodie;
    for (std::size_t guard = 0; guard < m_size && !isEnd(end); ++guard)
        end = next(end);
    const std::uint32_t loop = word(end);
    if (!isEnd(end) || loop == m_melodie || loop == end)
        return -1;
    std::int64_t frames = 0;
    for (std::uint32_t row = m_melodie; row < loop; row = next(row))
        frames += word(row);
    return frames;
}

namespace {

// The songs of a module by number: "vide", then each slot as the module numbers them.
std::vector<ConsoleTimeline::Song> slotSongs(const Document& doc)
{
    std::vector<ConsoleTimeline::Song> songs(1 + kAllSlots);
    for (int slot = 0; slot < kAllSlots; ++slot)
        songs[static_cast<std::size_t>(slot + 1)] = {SlotVoice(slot), kVoiceLists + slot, doc.slotList(slot).lines()};
    return songs;
}

} // namespace

std::uint64_t RenderConsoleMelody(const Document& doc, ByteSink& out, Timeline* timeline)
{
    if (doc.tempo.exact)
        timeline = nullptr; // recorded without "Tempo précis" only
    return GuardMemory([&] {
        TextLines module;
        WriteModule(doc, module);
        // A melody that loops: the frame where its loop row begins, and the file one frame
        // longer than a pass, so that it loops from the frame after. The first frame of a row
        // still sends what the row before left: after the last row that frame is the one past
        // the pass, while the loop row's second frame on sound as the first time.
        const Console melody(module, kSongAreas);
        const std::int64_t loopRow = melody.melodyLoopFrame();
        const std::int64_t loop = loopRow < 0 ? -1 : loopRow + 1;
        // The frames are known from the table: a melody too long for the format is told before
        // they are played (a table the console misreads can count billions).
        const std::uint64_t pass = melody.melodyFrames(), frames = pass + (loop >= 0);
        checkFrames(frames, doc.tempo.pal);
        // The rows the table holds, in its order.
        std::vector<int> tableRows;
        if (timeline) {
            const MelodyRows rows(doc);
            for (int row = 0; row < rows.count(); ++row)
                if (rows.listed(row))
                    tableRows.push_back(row);
        }
        ConsoleTimeline recorded(slotSongs(doc), doc.tempo, std::move(tableRows));
        const std::uint64_t samples = renderFrames(doc.tempo, out, [&](auto emit, bool counting) {
            Console console(module, kSongAreas);
            if (counting && timeline)
                console.listen(&recorded);
            emit(console.initBytes(), false);
            console.startMelody();
            std::vector<std::uint8_t> sent;
            for (std::uint64_t f = 0; f < frames; ++f) {
                recorded.hearFrom(f + 1);
                sent.clear();
                console.frame(sent);
                emit(sent, true);
            }
        }, loop);
        if (timeline)
            *timeline = recorded.finish(pass, pass);
        return samples;
    });
}

std::uint64_t RenderConsolePattern(const Document& doc, ByteSink& out, Timeline* timeline)
{
    if (doc.tempo.exact)
        timeline = nullptr; // recorded without "Tempo précis" only
    return GuardMemory([&] {
        TextLines module;
        GeneratePatternCode(doc, module);
        module.emplace_back("_snd_table:");
        const int voices = UsesNoise(doc) ? kVoiceLists : kVoices;
        for (int v = 0; v < voices; ++v)
            module.push_back(".dw #" + (v == kNoiseVoice ? std::string("bruit") : "voix" + std::to_string(v + 1)) +
                             "," + SoundArea(v));
        std::vector<ConsoleTimeline::Song> songs;
        for (int v = 0; v < voices; ++v)
            songs.push_back({v, v, doc.voiceList(v).lines()});
        ConsoleTimeline recorded(std::move(songs), doc.tempo);
        std::uint64_t played = 0;
        const std::uint64_t samples = renderFrames(doc.tempo, out, [&](auto emit, bool counting) {
            Console console(module, voices);
            if (counting && timeline)
                console.listen(&recorded);
            emit(console.initBytes(), false);
            recorded.hearFrom(0);
            for (int song = 1; song <= voices; ++song)
                console.playIt(song);
            // Data that never ends (a list without its end byte runs on into what follows) is
            // cut: no note lasts more than 256 frames.
            std::uint64_t left = 256 * static_cast<std::uint64_t>(module.size()) + 1;
            std::vector<std::uint8_t> sent;
            played = 0;
            while (console.playing() && left-- > 0) {
                recorded.hearFrom(++played);
                sent.clear();
                console.frame(sent);
                emit(sent, true);
            }
        });
        // The lists' ends are heard where the rendering ends, past its last frame.
        if (timeline)
            *timeline = recorded.finish(played + 1, played);
        return samples;
    });
}

std::uint64_t RenderConsoleBank(const Bank& bank, const std::string& song, std::vector<BankTrigger> triggers,
                                ByteSink& out)
{
    return GuardMemory([&] {
        const BankModule made = GenerateBank(bank, "SOUNDS_H");
        Tempo tempo;
        std::string table;
        if (!song.empty()) {
            const auto found = std::find_if(bank.songs.begin(), bank.songs.end(), [&](const BankSong& s) { return s.name == song; });
            if (found == bank.songs.end())
                throw InvalidLineError(song);
            tempo = found->doc.tempo;
            table = made.melodies[static_cast<std::size_t>(found - bank.songs.begin())];
        }
        std::vector<int> sounds;
        for (const BankTrigger& trigger : triggers) {
            sounds.push_back(EffectSound(made, bank, trigger.effect));
            if (sounds.back() == 0)
                throw InvalidLineError(trigger.effect);
        }
        // Effects alone are framed as the first one's PAL setting says.
        for (const BankEffect& effect : bank.effects)
            if (song.empty() && !triggers.empty() && effect.name == triggers.front().effect)
                tempo.pal = effect.tempo.pal;
        // An effect started past the frames a VGM file counts is refused before the frames up to
        // it are played.
        const std::uint64_t framesAtMost = kVgmLargest / VgmFrameSamples(tempo.pal);
        for (const BankTrigger& trigger : triggers)
            if (trigger.frame >= framesAtMost)
                throw Error("L'effet « " + trigger.effect + " » commence à la trame " + std::to_string(trigger.frame) +
                            ", après les " + std::to_string(framesAtMost) + " trames qu'un fichier VGM compte au plus");
        if (!table.empty()) {
            const Console songs(made.module, made.areas);
            checkFrames(songs.melodyFrames(songs.address(table)), tempo.pal);
        }
        std::vector<std::size_t> order(triggers.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return triggers[a].frame < triggers[b].frame; });
        return renderFrames(tempo, out, [&](auto emit, bool) {
            Console console(made.module, made.areas);
            emit(console.initBytes(), false);
            std::uint64_t frames = 0;
            if (!table.empty()) {
                const std::uint16_t address = console.address(table);
                console.startSong(address);
                frames = console.melodyFrames(address);
            }
            std::size_t next = 0;
            const auto effectPlays = [&] {
                return std::any_of(sounds.begin(), sounds.end(), [&](int sound) { return console.soundPlaying(sound); });
            };
            std::vector<std::uint8_t> sent;
            // An effect ends with its end byte: none plays for more than 256 frames a line.
            const std::uint64_t longest = frames + (triggers.empty() ? 0 : triggers[order.back()].frame) +
                                          256 * (made.module.size() + 1);
            for (std::uint64_t f = 0; f < longest && (f < frames || next < order.size() || effectPlays()); ++f) {
                for (; next < order.size() && triggers[order[next]].frame <= f; ++next)
                    console.playSound(sounds[order[next]]);
                sent.clear();
                console.frame(sent);
                emit(sent, true);
            }
        });
    });
}

} // namespace sonorak::os7
