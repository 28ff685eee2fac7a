// What VGMPLAY accepts and how it decodes, without an audio device.
#include "audio/decoder.h"
#include "test_support.h"
#include "vgm/vgm_writer.h"
#include "audio/vgm_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace sonorak;
using Texts = std::vector<std::string>;

namespace {

// Lays out a 64-byte header followed by the stream as given. No end command is added: a test that
// wants 0x66 puts it in the stream, and otherwise the declared end alone bounds the data.
Bytes Vgm(const Bytes& stream, std::uint32_t version = 0x150, std::uint32_t clock = 3579545)
{
    Bytes file(64, 0);
    std::memcpy(file.data(), "Vgm ", 4);
    // Low byte first whatever the host: the default clock 3579545 is 0x369E99 and is stored as 99
    // 9E 36 00.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The end counts from its own field at 4, so it is the file size less 4: three bytes of stream
    // give 63, and 4 + 63 = 67.
    put(0x04, static_cast<std::uint32_t>(60 + stream.size()));
    put(0x08, version);
    put(0x0C, clock);
    // Relative to its own field too: 0x34 + 0x0C = 0x40, the first byte after the header.
    put(0x34, 0x0C);
    file.resize(64 + stream.size());
    std::copy(stream.begin(), stream.end(), file.begin() + 64);
    return file;
}

// Works on its own copy, so the caller's file stays intact and calls can be nested to change two
// fields. The four bytes must already exist: nothing here grows the file.
Bytes With(Bytes file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return file;
}

std::string Check(const Bytes& file, CheckedVgm& out)
{
    return CheckVgm(file.data(), file.size(), out);
}

} // namespace

TEST(VgmCheck, RefusesAllButSn76489WritesAndWaits)
{
    const Bytes good = Vgm({0x50, 0x90, 0x62});
    struct Case {
        const char* name;
        Bytes file;
        const char* refusal; // empty: accepted
    };
    // Refusals are compared to the letter, offsets included. 0x204D4756, stored low byte first,
    // spells the identifier in capitals, which is refused. An end of 0x20 means 4 + 0x20 = 0x24,
    // inside the header; a data offset of 0x7FFFFFF0 means 0x80000024, more than a signed 32-bit
    // sum can hold. Cutting the good file to 66 bytes loses the wait but leaves the write whole,
    // so it passes although the declared end is 67.
    const Case cases[] = {
        {"good", good, ""},
        {"too short", Bytes(good.begin(), good.begin() + 63), "ce n'est pas un fichier VGM"},
        {"no identifier", With(good, 0, 0x204D4756), "ce n'est pas un fichier VGM"},
        {"version 0.99", With(good, 0x08, 0x99), "version VGM 0x99 non prise en charge (de 0x100 à 0x171)"},
        {"version 1.72", With(good, 0x08, 0x172), "version VGM 0x172 non prise en charge (de 0x100 à 0x171)"},
        {"clock 1", With(good, 0x0C, 1), "horloge du SN76489 hors limites : 1 Hz (de 500000 à 8000000)"},
        {"clock 0xFFFFFFFF", With(good, 0x0C, 0xFFFFFFFF),
         "horloge du SN76489 hors limites : 4294967295 Hz (de 500000 à 8000000)"},
        {"clock just below", With(good, 0x0C, 499999), "horloge du SN76489 hors limites : 499999 Hz (de 500000 à 8000000)"},
        {"clock lowest", With(good, 0x0C, 500000), ""},
        {"clock highest", With(good, 0x0C, 8000000), ""},
        {"end inside the header", With(good, 0x04, 0x20), "la fin des données (0x24) tombe dans l'en-tête"},
        {"data past the end", With(good, 0x34, 0x7FFFFFF0), "le début des données (0x80000024) est hors du fichier"},
        {"data offset ignored before 1.50", With(With(good, 0x08, 0x110), 0x34, 0x7FFFFFF0), ""},
        {"PCM seek and DAC write", Vgm({0xE0, 0xF0, 0xFF, 0xFF, 0x7F, 0xD4, 0, 0, 0}),
         "commande 0xE0 non prise en charge à l'octet 0x40 (seules les écritures du SN76489 et les attentes sont lues)"},
        {"YM2612 write", Vgm({0x62, 0x52, 0x2B, 0x80}),
         "commande 0x52 non prise en charge à l'octet 0x41 (seules les écritures du SN76489 et les attentes sont lues)"},
        {"Game Gear stereo", Vgm({0x4F, 0xFF}),
         "commande 0x4F non prise en charge à l'octet 0x40 (seules les écritures du SN76489 et les attentes sont lues)"},
        {"write cut short", Vgm({0x62, 0x50}), "commande 0x50 coupée par la fin des données à l'octet 0x41"},
        {"wait cut short", Vgm({0x61, 0x10}), "commande 0x61 coupée par la fin des données à l'octet 0x40"},
        {"anything after the end", Vgm({0x62, 0x66, 0xE0, 0x01}), ""},
        {"file cut short", Bytes(good.begin(), good.begin() + 66), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new result for each case, so that nothing left by one file can help the next.
        CheckedVgm out;
        EXPECT_EQ(Check(c.file, out), c.refusal);
    }
}

TEST(VgmCheck, CleanCopyAndLength)
{
    CheckedVgm out;
    // Each form of wait once: 0x61 with a 16-bit count, low byte first (16), then 0x62, 0x63, and
    // 0x70 and 0x7F, whose low digit plus one is the count (1 and 16). The 0xAA behind the end
    // command must not reach the copy.
    const Bytes file = Vgm({0x50, 0x9F, 0x61, 0x10, 0x00, 0x62, 0x63, 0x70, 0x7F, 0x66, 0xAA}, 0x101);
    ASSERT_EQ(Check(file, out), "");
    EXPECT_EQ(out.samples, 16u + 735 + 882 + 1 + 16);
    // The copy holds the checked stream, then the end command; the header is rebuilt.
    EXPECT_EQ(Bytes(out.file.begin() + 64, out.file.end()),
              (Bytes{0x50, 0x9F, 0x61, 0x10, 0x00, 0x62, 0x63, 0x70, 0x7F, 0x66}));
    // Checking the clean copy must change nothing: the rebuilt header has to pass and come out
    // again byte for byte.
    CheckedVgm again;
    ASSERT_EQ(Check(out.file, again), "");
    EXPECT_EQ(again.file, out.file);
}

TEST(VgmCheck, AcceptsWhatTheEditorWrites)
{
    Document doc;
    doc.voices[0].assign({"O4:NO:LA  -0", "*", "*", "*", "O0:DC:DO  -F", "-"});
    doc.voices[1].assign({"O3:CR:##  -F", "*", "O0:__:#=  -F"});
    for (const bool pal : {false, true}) {
        SCOPED_TRACE(pal);
        doc.tempo = Tempo{90, pal};
        const Bytes file = test::RenderVoices(doc.voices[0], doc.voices[1], doc.voices[2], doc.tempo);
        CheckedVgm out;
        ASSERT_EQ(Check(file, out), "");
        // The total the writer put at 0x18 must match the sum of the waits. Three bytes suffice
        // for a tune this short. This has to come before open, which is handed the result by move.
        EXPECT_EQ(out.samples, file[0x18] | file[0x19] << 8 | file[0x1A] << 16);
        Decoder decoder;
        ASSERT_EQ(decoder.open(std::move(out)), "");
        std::vector<std::int16_t> samples(4096);
        std::uint64_t frames = 0;
        bool sound = false;
        // Zero frames ends the loop. A frame is two 16-bit values, so 2048 frames fill the 4096
        // values, and after a partial call only the first n * 2 are looked at.
        while (const std::size_t n = decoder.decode(samples.data(), 2048)) {
            frames += n;
            for (std::size_t i = 0; i < n * 2; ++i)
                sound = sound || samples[i] != 0;
        }
        EXPECT_EQ(frames, decoder.totalFrames());
        EXPECT_EQ(frames, 6u * (pal ? 6 * 882 : 7 * 735)); // six steps at tempo 90
        EXPECT_TRUE(sound);
    }
}

// The file is checked as it is read: however the reads cut it (one byte at a time, odd sizes,
// past the reader's block of 64 KiB), the verdict and the clean copy are those of the whole file.
TEST(VgmCheck, ReadInPiecesAsWhole)
{
    Bytes big;
    for (int i = 0; i < 30000; ++i) // 90,000 bytes of stream: more than one block
        big.insert(big.end(), {0x50, static_cast<std::uint8_t>(0x80 | (i & 15)), 0x7F});
    Bytes refusedLate = big;
    // 69999 is 3 * 23333, the start of a three-byte group, so the bad value stands where a command
    // is due. In the file that is 64 + 69999 = 70063, or 0x111AF.
    refusedLate[69999] = 0x52; // in place of the 23,334th write
    Bytes cutHeader = Vgm({0x62});
    cutHeader.resize(40);
    Bytes cutLate = big;
    cutLate.resize(cutLate.size() - 2); // the last write loses its byte: the declared end is past the file
    struct Case {
        const char* name;
        Bytes file;
        std::string verdict;
    };
    // The last 0x50 of the cut stream is at 64 + 89997 = 90061, or 0x15FCD; With restores the
    // longer end, since Vgm computes one that fits the shortened stream. In the gap case the data
    // starts at 0x34 + 0x10 = 0x44, past four zeros that are not commands.
    const Case cases[] = {
        {"a long stream", Vgm(big), ""},
        {"a command refused past the first block", Vgm(refusedLate),
         "commande 0x52 non prise en charge à l'octet 0x111AF (seules les écritures du SN76489 et les attentes sont lues)"},
        {"a file cut short inside a command", With(Vgm(cutLate), 0x04, static_cast<std::uint32_t>(60 + big.size())),
         "commande 0x50 coupée par la fin des données à l'octet 0x15FCD"},
        {"a header only", Vgm({}), ""},
        {"the data past a gap", With(Vgm({0, 0, 0, 0, 0x62, 0x66}), 0x34, 0x10), ""},
        {"the data past the end", With(Vgm({0x62}), 0x34, 0x1000), "le début des données (0x1034) est hors du fichier"},
        {"a header cut short", cutHeader, "ce n'est pas un fichier VGM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedVgm whole;
        const std::string verdict = Check(c.file, whole);
        EXPECT_EQ(verdict, c.verdict);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
            SCOPED_TRACE(piece);
            std::size_t at = 0;
            CheckedVgm streamed;
            const std::string streamedVerdict = CheckVgmStream(
                [&](std::uint8_t* into, std::size_t size) {
                    // A short read is not the end of the file; only 0 is, once everything has been
                    // handed over. The position never passes the size, so the subtraction cannot
                    // wrap.
                    const std::size_t n = std::min({size, piece, c.file.size() - at});
                    std::memcpy(into, c.file.data() + at, n);
                    at += n;
                    return n;
                },
                streamed);
            EXPECT_EQ(streamedVerdict, verdict);
            // Compared for refused files as well: what a refusal leaves in the result must not
            // depend on the reads either.
            EXPECT_EQ(streamed.file, whole.file);
            EXPECT_EQ(streamed.samples, whole.samples);
        }
    }
}
