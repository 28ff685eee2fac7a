// The example cartridges, built with sdcc from the shipped routine and a generated module, run on
// an emulated Z80 (libz80ex): the cartridge at 0x8000, an NMI every frame as the video chip gives
// it once its frame interrupt is on, the BIOS's sound entry points served by the model of the
// BIOS on the Z80's own memory, every byte at the sound chip's port logged with its frame. What
// the cartridge plays is checked against the melody table and the editor's console preview.
#include "codegen/bank.h"
#include "codegen/module.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "os7/os7_sound.h"
#include "render/console_render.h"
#include "test_support.h"
#include "vgm/vgm_format.h"
#include "vgm/vgm_writer.h"

#include <gtest/gtest.h>

extern "C" {
#include <z80ex/z80ex.h>
}

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

using namespace sonorak;
using Texts = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The Z80's clock and a frame of NTSC video: the NMIs come 59,659 T-states apart.
constexpr int kFrameStates = 3579545 / 60;

// What a cartridge did, frame by frame: frame -1 is before the first NMI.
struct Trace {
    std::map<int, Bytes> chip;                      // the bytes at the sound port
    std::vector<std::pair<int, int>> playIts;       // PLAY_IT calls: frame, sound
    int romWrites = 0;                              // writes outside the RAM: a fault
    std::string fault;                              // a jump into the BIOS where nothing is
};

class Machine {
public:
    // The ROM image of a cartridge, from 0x8000.
    explicit Machine(const std::string& rom) : m_bios(m_memory)
    {
        m_memory.fill(0x76); // HALT everywhere in the BIOS: a stray jump stops the CPU
        std::copy(rom.begin(), rom.end(), m_memory.begin() + 0x8000);
        // The BIOS's reset: to the cartridge's start address (0x800A) when 0x55 0xAA is there.
        const std::uint8_t reset[] = {0x2A, 0x0A, 0x80, 0xE9}; // ld hl, (0x800A); jp (hl)
        std::copy(std::begin(reset), std::end(reset), m_memory.begin());
        // The BIOS's NMI at 0x0066 goes on to the cartridge's at 0x8021.
        const std::uint8_t nmi[] = {0xC3, 0x21, 0x80}; // jp 0x8021
        std::copy(std::begin(nmi), std::end(nmi), m_memory.begin() + 0x66);
        std::fill(m_memory.begin() + 0x7000, m_memory.begin() + 0x7400, 0);
        m_cpu = z80ex_create(readMemory, this, writeMemory, this, readPort, this, writePort, this, interrupt, this);
        z80ex_reset(m_cpu);
    }
    ~Machine() { z80ex_destroy(m_cpu); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Key `code` of controller 1's keypad held from the NMI of frame `frame` on (0x0F: none).
    void press(int frame, std::uint8_t code) { m_keys[frame] = code; }

    // Runs until the NMIs of `frames` frames have been handled.
    const Trace& run(int frames)
    {
        for (;;) {
            m_states = 0;
            while (m_states < kFrameStates && m_trace.fault.empty()) {
                serveBios();
                if (z80ex_doing_halt(m_cpu)) {
                    m_trace.fault = "HALT at " + std::to_string(z80ex_get_reg(m_cpu, regPC));
                    break;
                }
                m_states += z80ex_step(m_cpu);
            }
            if (m_frame == frames || !m_trace.fault.empty() || !m_nmiOn)
                break;
            ++m_frame;
            if (const auto key = m_keys.find(m_frame - 1); key != m_keys.end())
                m_key = key->second;
            while (!z80ex_nmi_possible(m_cpu))
                m_states += z80ex_step(m_cpu);
            z80ex_nmi(m_cpu);
        }
        return m_trace;
    }

private:
    // The console's 1 KiB of RAM shows at every 1 KiB of 0x6000 .. 0x7FFF.
    static std::uint16_t ram(std::uint16_t address) { return static_cast<std::uint16_t>(0x7000 | (address & 0x3FF)); }
    static bool isRam(std::uint16_t address) { return address >= 0x6000 && address < 0x8000; }

    static Z80EX_BYTE readMemory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* self)
    {
        const auto& m = static_cast<Machine*>(self)->m_memory;
        return m[isRam(address) ? ram(address) : address];
    }
    static void writeMemory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* self)
    {
        auto* machine = static_cast<Machine*>(self);
        if (isRam(address))
            machine->m_memory[ram(address)] = value;
        else
            ++machine->m_trace.romWrites;
    }
    static Z80EX_BYTE readPort(Z80EX_CONTEXT*, Z80EX_WORD port, void* self)
    {
        const auto* machine = static_cast<Machine*>(self);
        const int p = port & 0xFF;
        if (p >= 0xE0) // the controllers: 0xFC, mirrored on even ports, is controller 1
            return p & 2 ? 0xFF : static_cast<Z80EX_BYTE>(0xF0 | machine->m_key);
        return 0x80; // the VDP's status: a frame has ended
    }
    static void writePort(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* self)
    {
        auto* machine = static_cast<Machine*>(self);
        const int p = port & 0xFF;
        if (p >= 0xE0) {
            machine->m_trace.chip[machine->m_frame - 1].push_back(value);
        } else if (p >= 0xA0 && (p & 1)) { // the VDP's control port: a value, then 0x80 | register
            if (machine->m_vdpFirst) {
                machine->m_vdpValue = value;
            } else if (value == 0x81) {
                machine->m_nmiOn = (machine->m_vdpValue & 0x20) != 0;
            }
            machine->m_vdpFirst = !machine->m_vdpFirst;
        }
    }
    static Z80EX_BYTE interrupt(Z80EX_CONTEXT*, void*) { return 0xFF; }

    // The BIOS's sound entry points, served by the model; any other BIOS address is a HALT.
    void serveBios()
    {
        const std::uint16_t pc = z80ex_get_reg(m_cpu, regPC);
        if (pc >= 0x2000)
            return;
        const int frame = m_frame - 1;
        Bytes sent;
        switch (pc) {
        case os7::kSoundInit:
            m_bios.soundInit(z80ex_get_reg(m_cpu, regHL), z80ex_get_reg(m_cpu, regBC) >> 8, sent);
            break;
        case os7::kPlayIt:
            m_trace.playIts.emplace_back(frame, z80ex_get_reg(m_cpu, regBC) >> 8);
            m_bios.playIt(z80ex_get_reg(m_cpu, regBC) >> 8);
            break;
        case os7::kSoundMan:
            m_bios.soundMan();
            break;
        case os7::kPlaySongs:
            m_bios.playSongs(sent);
            break;
        default:
            return;
        }
        Bytes& log = m_trace.chip[frame];
        log.insert(log.end(), sent.begin(), sent.end());
        // The BIOS keeps no register: the caller must not count on any.
        for (const Z80_REG_T reg : {regAF, regBC, regDE, regHL, regIX, regIY})
            z80ex_set_reg(m_cpu, reg, 0xA5A5);
        const std::uint16_t sp = z80ex_get_reg(m_cpu, regSP);
        z80ex_set_reg(m_cpu, regPC, static_cast<Z80EX_WORD>(m_memory[ram(sp)] | m_memory[ram(sp + 1)] << 8));
        z80ex_set_reg(m_cpu, regSP, static_cast<Z80EX_WORD>(sp + 2));
        m_states += 100;
    }

    os7::Memory m_memory{};
    os7::Os7Sound m_bios;
    Z80EX_CONTEXT* m_cpu = nullptr;
    Trace m_trace;
    int m_frame = 0; // NMIs given so far
    int m_states = 0;
    std::map<int, std::uint8_t> m_keys;
    std::uint8_t m_key = 0x0F;
    std::uint8_t m_vdpValue = 0;
    bool m_vdpFirst = true;
    bool m_nmiOn = false;
};

// Builds a cartridge as sonorak_melody(3) shows: the module (and its header), the routine, an
// example's main and crt0, linked and made into a ROM image. Gives the image and the map.
struct Cartridge {
    std::string rom, map;
};

Cartridge Build(const std::string& dir, const TextLines& module, const TextLines& header, const std::string& main,
                const std::string& routine)
{
    const std::string console = SONORAK_CONSOLE_DIR;
    test::WriteFile(dir + "/sounds.s", JoinLines(module));
    test::WriteFile(dir + "/sounds.h", JoinLines(header));
    const std::vector<std::vector<std::string>> steps = {
        {"sdasz80", "-o", dir + "/sounds.rel", dir + "/sounds.s"},
        {"sdasz80", "-o", dir + "/crt0.rel", console + "/example/crt0.s"},
        {"sdcc", "-mz80", "-c", "-I" + console, "-o", dir + "/routine.rel", console + "/" + routine},
        {"sdcc", "-mz80", "-c", "-I" + console, "-I" + dir, "-o", dir + "/main.rel", console + "/example/" + main},
        {"sdcc", "-mz80", "--no-std-crt0", "--code-loc", "0x8030", "--data-loc", "0x7100", "-o", dir + "/game.ihx",
         dir + "/crt0.rel", dir + "/main.rel", dir + "/routine.rel", dir + "/sounds.rel"},
        {"makebin", "-s", "65536", "-o", "32768", dir + "/game.ihx", dir + "/game.rom"},
    };
    for (const auto& step : steps) {
        if (test::Run(step, dir + "/log", dir + "/log") != 0) {
            ADD_FAILURE() << step.back() << "\n" << test::ReadFile(dir + "/log");
            return {};
        }
    }
    return {test::ReadFile(dir + "/game.rom"), test::ReadFile(dir + "/game.map")};
}

// A symbol's address in the linker's map.
std::uint16_t Symbol(const std::string& map, const std::string& name)
{
    std::istringstream lines(map);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string address, symbol;
        if (words >> address >> symbol && symbol == name)
            return static_cast<std::uint16_t>(std::stoul(address, nullptr, 16));
    }
    ADD_FAILURE() << name << " not in the map";
    return 0;
}

// The PLAY_IT calls a melody table asks for in its first `frames` frames: row 0 before the
// first NMI (frame -1), then each row once the last one's frames are over.
std::vector<std::pair<int, int>> TableCalls(const std::string& rom, std::uint16_t table, int frames)
{
    auto at = [&](std::uint32_t address) { return static_cast<std::uint8_t>(rom[address - 0x8000]); };
    auto word = [&](std::uint32_t address) { return static_cast<std::uint16_t>(at(address) | at(address + 1) << 8); };
    std::vector<std::pair<int, int>> calls;
    int frame = -1;
    for (std::uint32_t row = table; frame < frames;) {
        if (word(row) >= table && word(row) <= row) { // the end word: where the table goes on
            if (word(row) == row)
                break; // a tune that plays once
            row = word(row);
            continue;
        }
        const std::uint8_t first = at(row + 2);
        calls.emplace_back(frame, first & 0x3F);
        for (int i = 1; i <= first >> 6; ++i)
            calls.emplace_back(frame, at(row + 2 + static_cast<std::uint32_t>(i)));
        frame += word(row);
        row += 3 + (first >> 6);
    }
    while (!calls.empty() && calls.back().first >= frames)
        calls.pop_back();
    return calls;
}

// The chip's bytes of each frame of a VGM rendering: those before its wait. Frame 0 holds
// SOUND_INIT's too, as the rendering has no wait between them.
std::map<int, Bytes> VgmFrames(const Bytes& vgm)
{
    std::map<int, Bytes> frames;
    int frame = 0;
    for (VgmWalk walk(vgm.data(), vgm.size()); !walk.done(); walk.next()) {
        if (walk.isWrite())
            frames[frame].push_back(walk.written());
        else if (walk.wait() > 0)
            frames[frame++];
    }
    return frames;
}

// A cartridge's bytes by frame as the renderings count them: those before the first NMI with
// frame 0's.
std::map<int, Bytes> ByFrame(std::map<int, Bytes> chip)
{
    Bytes& first = chip[0];
    first.insert(first.begin(), chip[-1].begin(), chip[-1].end());
    chip.erase(-1);
    return chip;
}

std::string Hex(const Bytes& bytes)
{
    std::ostringstream out;
    for (const std::uint8_t b : bytes)
        out << std::hex << int(b) << ' ';
    return out.str();
}

// The chip's bytes of the first `frames` frames, as the cartridge sent them and as expected; the
// first frame that differs is told.
void ExpectFramesAlike(const std::map<int, Bytes>& played, const std::map<int, Bytes>& expected, int frames)
{
    for (int f = 0; f < frames; ++f) {
        const auto got = played.find(f);
        ASSERT_NE(got, played.end()) << "frame " << f;
        ASSERT_EQ(Hex(got->second), Hex(expected.at(f))) << "frame " << f;
    }
}

Document RichSong(const Tempo& tempo)
{
    Document doc;
    doc.patterns[0].assign({"O4:NO:DO  -0/PIAN", "*", "*", "*", "O4:CR:MI  -2", "*", "O4:DC:SOL -4", "-"});
    doc.patterns[1].assign({"O5:CR:LA  -0/GLMO", "*", "O0:__:#=  -F", "O5:CR:SI  -1", "*", "-"});
    doc.patterns[5].assign({"O3:BL:DO  -3/CLOC", "*", "*", "*", "*", "*", "*", "*", "-"});
    doc.patterns[10].assign({"O2:CR:FA #-5", "*", "O2:CR:##  -F", "*", "O2:CR:SOL#-5", "*", "-"});
    doc.noisePatterns[0].assign({"B2:CR:PERI-0/PIZZ", "*", "B1:CR:BLAN-2/PIAN", "*", "-"});
    doc.melody[0].assign({"V1P1", "V1P2", "-", "V1P1"});
    doc.melody[1].assign({"V2P1", "-", "V2P1", "-"});
    doc.melody[2].assign({"V3P1", "V3P1", "-", "-"});
    doc.noiseMelody.assign({"BP1", "BP1", "BP1", "-"});
    doc.tempo = tempo;
    return doc;
}

} // namespace

TEST(Cartridge, TheMelodyCartridgePlaysTheTableAndWhatTheEditorPreviews)
{
    for (const Tempo& tempo : {Tempo{120, false, true}, Tempo{150, false, false}, Tempo{97, true, true}}) {
        SCOPED_TRACE(std::to_string(tempo.bpm) + (tempo.exact ? " exact" : ""));
        const test::TempDir tmp;
        const Document doc = RichSong(tempo);
        TextLines module;
        WriteModule(doc, module);
        const Cartridge cartridge = Build(tmp.path(), module, {}, "main.c", "sonorak_melody.c");
        ASSERT_FALSE(cartridge.rom.empty());
        MemorySink preview;
        os7::RenderConsoleMelody(doc, preview);
        const std::map<int, Bytes> expected = VgmFrames(preview.bytes);
        const int frames = static_cast<int>(expected.size()); // one pass
        ASSERT_GT(frames, 100);
        // Two passes: the second one comes back to the first row.
        Machine machine(cartridge.rom);
        const Trace& trace = machine.run(2 * frames);
        ASSERT_EQ(trace.fault, "");
        EXPECT_EQ(trace.romWrites, 0);
        EXPECT_EQ(trace.playIts, TableCalls(cartridge.rom, Symbol(cartridge.map, "_Melodie"), 2 * frames));
        ExpectFramesAlike(ByFrame(trace.chip), expected, frames);
    }
}

TEST(Cartridge, TheMelodyCartridgeLoopsToItsLoopRowOrEnds)
{
    // The shipped routine on the Z80: after the last row it goes on at the loop row (the intro
    // heard once) or, for a tune that plays once, starts nothing more and the chip falls silent.
    const Tempo tempo{120, false, true};
    for (const MelodyEnding ending : {MelodyEnding::loopAt(2), MelodyEnding::loopAt(3), MelodyEnding::stop()}) {
        SCOPED_TRACE(ending.kind == MelodyEnding::Kind::Stop ? std::string("once") : "loop " + std::to_string(ending.row));
        const test::TempDir tmp;
        Document doc = RichSong(tempo);
        doc.ending = ending;
        TextLines module;
        WriteModule(doc, module);
        const Cartridge cartridge = Build(tmp.path(), module, {}, "main.c", "sonorak_melody.c");
        ASSERT_FALSE(cartridge.rom.empty());
        MemorySink vgm;
        const int frames = static_cast<int>(RenderMelody(doc, vgm) / kVgmNtscFrameSamples); // one pass
        Machine machine(cartridge.rom);
        const Trace& trace = machine.run(3 * frames);
        ASSERT_EQ(trace.fault, "");
        const auto calls = TableCalls(cartridge.rom, Symbol(cartridge.map, "_Melodie"), 3 * frames);
        EXPECT_EQ(trace.playIts, calls);
        // The later passes play on, without the intro: fewer sounds than the first pass's again.
        const auto firstPass = std::count_if(calls.begin(), calls.end(), [&](const auto& call) { return call.first < frames - 1; });
        if (ending.kind == MelodyEnding::Kind::Loop) {
            ASSERT_FALSE(trace.playIts.empty());
            EXPECT_GE(trace.playIts.back().first, 2 * frames);
            EXPECT_LT(static_cast<long>(calls.size()), 3 * firstPass);
        } else {
            ASSERT_FALSE(trace.playIts.empty());
            EXPECT_LT(trace.playIts.back().first, frames);
            // After the tune, every frame leaves each channel at attenuation 15.
            const std::map<int, Bytes> played = ByFrame(trace.chip);
            for (int f = frames + 1; f < 3 * frames; ++f) {
                const Bytes& bytes = played.at(f);
                for (const std::uint8_t b : bytes) {
                    if ((b & 0x90) == 0x90) { // an attenuation's latch
                        ASSERT_EQ(b & 0x0F, 0x0F) << "frame " << f;
                    }
                }
            }
        }
    }
}

TEST(Cartridge, RowsTheRoutineMisreadsPlayAsTheEditorPreviewsThem)
{
    // Without the exact tempo a row that counts V3P5, or a first voice naming no slot, beside
    // another voice is read out of step: the next row's length taken for a sound number, and so
    // on, reading past the module into what the cartridge holds there. The preview lays the
    // module out as the cartridge does, and plays what it plays.
    const test::TempDir tmp;
    Document doc;
    doc.patterns[0].assign({"O4:CR:DO  -0", "*", "O4:CR:MI  -2", "*", "-"});
    doc.patterns[5].assign({"O3:NO:SOL -1", "*", "*", "*", "-"});
    doc.patterns[14].assign({"O2:CR:LA  -0", "*", "-"});
    doc.melody[0].assign({"V1P1", "xx", "V1P1"});
    doc.melody[1].assign({"-", "V2P1", "V2P1"});
    doc.melody[2].assign({"V3P5", "-", "V3P5"});
    doc.tempo = Tempo{120, false, false};
    TextLines module;
    WriteModule(doc, module);
    const Cartridge cartridge = Build(tmp.path(), module, {}, "main.c", "sonorak_melody.c");
    ASSERT_FALSE(cartridge.rom.empty());
    // The preview's console, frame by frame: one pass of such a table may last hours (its rows'
    // lengths are read from the wrong bytes), more than a rendering holds.
    const int frames = 3000;
    std::map<int, Bytes> expected;
    os7::Console console(module, os7::kSongAreas);
    expected[0] = console.initBytes();
    console.startMelody();
    for (int f = 0; f < frames; ++f)
        console.frame(expected[f]);
    Machine machine(cartridge.rom);
    const Trace& trace = machine.run(frames);
    ASSERT_EQ(trace.fault, "");
    ExpectFramesAlike(ByFrame(trace.chip), expected, frames);
}

TEST(Cartridge, TheGameCartridgePlaysItsSongsAndEffectsOnItsKeys)
{
    const test::TempDir tmp;
    Bank bank;
    // An intro of ten slots between them puts the level tune's sounds past 15: its rows hold
    // them in six bits.
    Document intro;
    const char* names[] = {"DO  ", "RE  ", "MI  ", "FA  ", "SOL "};
    for (int slot = 0; slot < 10; ++slot) {
        intro.patterns[static_cast<std::size_t>(slot)].assign({std::string("O") + char('3' + slot / 5) + ":CR:" + names[slot % 5] + "-1", "*", "-"});
        intro.melody[static_cast<std::size_t>(slot / 5)].append(SlotName(slot));
    }
    bank.songs = {{"titre", RichSong(Tempo{120, false, true})}, {"intro", intro}, {"niveau", {}}};
    LoadSong(bank.songs[2].doc, test::DataPath("worked_example.mus"));
    bank.songs[2].doc.tempo = Tempo{140, false, true};
    bank.effects = {BankEffect("tir", 0, {"O6:DC:DO  -0", "O6:DC:MI  -0", "O6:DC:SOL -0/PIZZ", "-"}),
                    BankEffect("boum", kNoiseVoice, {"B0:NO:BLAN-0/CLOC", "*", "*", "*", "-"})};
    const BankModule made = GenerateBank(bank, "SOUNDS_H");
    const Cartridge cartridge = Build(tmp.path(), made.module, made.header, "game.c", "sonorak_sound.c");
    ASSERT_FALSE(cartridge.rom.empty());

    // The keys held, frame by frame, and what the game does on them the frame after.
    constexpr std::uint8_t kNone = 0x0F, k0 = 0x0A, k1 = 0x0D, k2 = 0x07, k3 = 0x0C, kStar = 0x09;
    // vide, titre's five slots, the intro's ten, niveau's two, then the effects; the header
    // says the same.
    const int tir = 19, boum = 20;
    ASSERT_EQ(made.sounds[static_cast<std::size_t>(tir - 1)].owner, "tir");
    ASSERT_EQ(made.sounds[static_cast<std::size_t>(boum - 1)].owner, "boum");
    EXPECT_NE(std::find(made.header.begin(), made.header.end(), "#define SOUND_tir 19"), made.header.end());
    const std::vector<std::pair<int, std::uint8_t>> keys = {
        {40, k1}, {41, kNone}, {60, k1}, {62, k2}, {70, kNone}, {71, k2}, {150, k3}, {151, kNone}, {200, k1},
        {260, kNone}, {300, k0}, {301, kNone}, {330, kStar}, {331, k1}, {400, kNone}};
    const int frames = 460;
    Machine machine(cartridge.rom);
    for (const auto& [frame, key] : keys)
        machine.press(frame, key);
    const Trace& trace = machine.run(frames);
    ASSERT_EQ(trace.fault, "");
    EXPECT_EQ(trace.romWrites, 0);

    // The model of the same: a key read in NMI f acts before NMI f + 1.
    os7::Console console(made.module, made.areas);
    const std::uint16_t titre = console.address("_Melodie_titre"), niveau = console.address("_Melodie_niveau");
    std::map<int, std::function<void()>> events;
    std::uint8_t last = kNone;
    for (const auto& [frame, key] : keys) {
        if (key == last)
            continue;
        last = key;
        std::function<void()> act;
        if (key == k1)
            act = [&] { console.playSound(tir); };
        else if (key == k2)
            act = [&] { console.playSound(boum); };
        else if (key == k3)
            act = [&] { console.startSong(niveau); };
        else if (key == k0)
            act = [&] { console.startSong(titre); };
        else if (key == kStar)
            act = [&] { console.stopSong(); };
        if (act)
            events[frame] = act;
    }
    std::map<int, Bytes> expected;
    expected[-1] = console.initBytes();
    console.startSong(titre);
    for (int f = 0; f < frames; ++f) {
        Bytes sent;
        console.frame(sent);
        if (const auto event = events.find(f); event != events.end())
            event->second();
        expected[f] = sent;
    }
    for (int f = -1; f < frames; ++f) {
        const auto got = trace.chip.find(f);
        ASSERT_NE(got, trace.chip.end()) << "frame " << f;
        ASSERT_EQ(Hex(got->second), Hex(expected.at(f))) << "frame " << f;
    }
    // Before the first key, the title's rows; the shot at frame 41 (the key at 40), the level
    // tune's first row at 151.
    auto calls = TableCalls(cartridge.rom, Symbol(cartridge.map, "_Melodie_titre"), 40);
    const std::vector<std::pair<int, int>> first(trace.playIts.begin(), trace.playIts.begin() + static_cast<long>(calls.size()));
    EXPECT_EQ(first, calls);
    EXPECT_NE(std::find(trace.playIts.begin(), trace.playIts.end(), std::make_pair(40, tir)), trace.playIts.end());
    EXPECT_NE(std::find(trace.playIts.begin(), trace.playIts.end(), std::make_pair(62, boum)), trace.playIts.end());
    // The keys changed what was heard: without them the title plays on.
    os7::Console plain(made.module, made.areas);
    plain.startSong(titre);
    Bytes sent;
    for (int f = 0; f <= 40; ++f) {
        sent.clear();
        plain.frame(sent);
    }
    sent.clear();
    plain.frame(sent);
    EXPECT_NE(Hex(sent), Hex(trace.chip.at(41)));
}
