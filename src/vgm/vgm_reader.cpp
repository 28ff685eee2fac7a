#include "vgm_reader.h"

#include "vgm_format.h"

#include <cstring>
#include <string>

#include <zlib.h>

namespace sonorak {
namespace {

constexpr std::size_t kLoopOffsetField = 0x1C;
constexpr std::uint32_t kDualChipBit = 0x40000000; // in the SN76489's clock: a second chip
constexpr std::uint32_t kT6w28Bit = 0x80000000;    // the NeoGeo Pocket's pair of chips
constexpr std::uint32_t kClockMask = 0x3FFFFFFF;
constexpr std::uint8_t kGameGearStereo = 0x4F;     // dd: the Game Gear's stereo: the sound heard alike
constexpr std::uint8_t kSecondPsgWrite = 0x30;
constexpr std::uint8_t kSecondGameGearStereo = 0x3F;

// The clocks of the other chips in the header (VGM 1.71): a non-zero clock says the file plays
// that chip. `since` is the version that has the field.
struct OtherChip {
    std::size_t field;
    std::uint32_t since;
    const char* name;
};
constexpr OtherChip kOtherChips[] = {
    {0x10, 0x100, "YM2413"},   {0x2C, 0x110, "YM2612"},  {0x30, 0x110, "YM2151"},   {0x38, 0x151, "SegaPCM"},
    {0x40, 0x151, "RF5C68"},   {0x44, 0x151, "YM2203"},  {0x48, 0x151, "YM2608"},   {0x4C, 0x151, "YM2610"},
    {0x50, 0x151, "YM3812"},   {0x54, 0x151, "YM3526"},  {0x58, 0x151, "Y8950"},    {0x5C, 0x151, "YMF262"},
    {0x60, 0x151, "YMF278B"},  {0x64, 0x151, "YMF271"},  {0x68, 0x151, "YMZ280B"},  {0x6C, 0x151, "RF5C164"},
    {0x70, 0x151, "PWM"},      {0x74, 0x151, "AY8910"},  {0x80, 0x161, "Game Boy"}, {0x84, 0x161, "NES APU"},
    {0x88, 0x161, "MultiPCM"}, {0x8C, 0x161, "uPD7759"}, {0x90, 0x161, "OKIM6258"}, {0x98, 0x161, "OKIM6295"},
    {0x9C, 0x161, "K051649"},  {0xA0, 0x161, "K054539"}, {0xA4, 0x161, "HuC6280"},  {0xA8, 0x161, "C140"},
    {0xAC, 0x161, "K053260"},  {0xB0, 0x161, "Pokey"},   {0xB4, 0x161, "QSound"},   {0xB8, 0x171, "SCSP"},
    {0xC0, 0x171, "WonderSwan"}, {0xC4, 0x171, "VSU"},   {0xC8, 0x171, "SAA1099"},  {0xCC, 0x171, "ES5503"},
    {0xD0, 0x171, "ES5506"},   {0xD8, 0x171, "X1-010"},  {0xDC, 0x171, "C352"},     {0xE0, 0x171, "GA20"},
};

const std::uint8_t* bytesOf(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// The stream of a gzip file, unpacked.
std::string unpack(std::string_view packed)
{
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        throw OutOfMemoryError();
    std::string out;
    char block[1 << 16];
    z.next_in = const_cast<Bytef*>(bytesOf(packed));
    z.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(block, sizeof block - z.avail_out);
        // A gzip file may hold several members, one after the other: their bytes joined.
        if (status == Z_STREAM_END && z.avail_in >= 2 && z.next_in[0] == 0x1F && z.next_in[1] == 0x8B)
            status = inflateReset(&z);
        if (out.size() > kMaxVgmBytes) {
            inflateEnd(&z);
            throw VgmFileError("Le fichier VGZ dépasse " + std::to_string(kMaxVgmBytes >> 20) +
                               " Mio une fois décompressé");
        }
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break; // the packed data ends before its end mark
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        throw VgmFileError("Le fichier VGZ est endommagé ou coupé : il ne se décompresse pas");
    return out;
}

// Reads and checks `log.bytes()`.
void readLog(VgmLog& log)
{
    const std::string_view file = log.bytes();
    if (file.size() > kMaxVgmBytes)
        throw VgmFileError("Le fichier VGM dépasse " + std::to_string(kMaxVgmBytes >> 20) + " Mio");
    if (file.size() < 4 || std::memcmp(file.data(), "Vgm ", 4) != 0)
        throw VgmFileError("Ce n'est pas un fichier VGM : il ne commence pas par « Vgm »");
    if (file.size() < kVgmHeaderSize)
        throw VgmFileError("Le fichier VGM est coupé dans son en-tête : " + std::to_string(file.size()) +
                           " octets sur " + std::to_string(kVgmHeaderSize));
    const std::uint8_t* data = bytesOf(file);
    const auto field = [&](std::size_t at) { return VgmRead32(data + at); };
    const std::uint32_t version = field(kVgmVersionField);
    if (version < kOldestVgmVersion || version > kNewestVgmVersion)
        throw VgmFileError("Version VGM " + VgmHex(version) + " non prise en charge (de 0x100 à 0x171)");
    const std::uint64_t end = static_cast<std::uint64_t>(field(kVgmEndOffsetField)) + 4;
    if (end > file.size())
        throw VgmFileError("Le fichier VGM est coupé : l'en-tête annonce " + std::to_string(end) +
                           " octets, le fichier en a " + std::to_string(file.size()));
    const std::uint64_t start = VgmDataStart(version, field(kVgmDataOffsetField));
    if (start < kVgmHeaderSize || start > end)
        throw VgmFileError("Le début des données du fichier VGM (" + VgmHex(start) + ") est hors du fichier");

    const std::uint32_t clock = field(kVgmClockField);
    if ((clock & kClockMask) == 0)
        throw VgmFileError("Ce fichier VGM ne joue pas de SN76489");
    if (clock & kT6w28Bit)
        throw VgmFileError("Ce fichier VGM joue un T6W28 (deux SN76489 de la NeoGeo Pocket) : Sonorak n'en lit qu'un");
    if (clock & kDualChipBit)
        throw VgmFileError("Ce fichier VGM joue deux SN76489 : Sonorak n'en lit qu'un, celui de la ColecoVision");
    if (clock < kLowestClock || clock > kHighestClock)
        throw VgmFileError("Horloge du SN76489 hors limites : " + std::to_string(clock) + " Hz (de " +
                           std::to_string(kLowestClock) + " à " + std::to_string(kHighestClock) + ")");
    for (const OtherChip& chip : kOtherChips)
        if (version >= chip.since && chip.field + 4 <= start && (field(chip.field) & kClockMask) != 0)
            throw VgmFileError(std::string("Ce fichier VGM joue aussi un ") + chip.name +
                               " : Sonorak ne lit que le SN76489");

    log.clock = clock;
    const bool palRate = version >= 0x101 && field(kVgmRateField) == 50;
    log.sixteenBitNoise = version >= 0x110 && data[kVgmShiftWidthField] == 16;
    const std::uint32_t loop = field(kLoopOffsetField);
    const std::uint64_t loopAt = loop ? kLoopOffsetField + static_cast<std::uint64_t>(loop) : 0; // 0: none
    log.streamStart = static_cast<std::size_t>(start);
    log.streamEnd = static_cast<std::size_t>(end);

    std::uint64_t ntscFrames = 0, palFrames = 0;
    const auto size = static_cast<std::size_t>(end);
    std::size_t at = static_cast<std::size_t>(start);
    for (;;) {
        VgmWalk walk(data, size, at);
        for (; !walk.done(); walk.next()) {
            if (walk.at() == loopAt)
                log.loopSample = static_cast<std::int64_t>(log.samples);
            ntscFrames += walk.command()[0] == kVgmWaitNtsc;
            palFrames += walk.command()[0] == kVgmWaitPal;
            log.samples += walk.wait();
            if (log.samples > kVgmLargest)
                throw VgmFileError("Les attentes du fichier VGM dépassent ce que le format compte : plus de " +
                                   std::to_string(kVgmLargest) + " échantillons");
        }
        // The walk ends at the end, or at a command it does not read: the Game Gear's stereo is
        // passed over (the sound is the same), anything else refused.
        at = walk.at();
        if (at >= size || data[at] == kVgmEnd)
            break;
        const std::uint8_t command = data[at];
        if (at == loopAt)
            log.loopSample = static_cast<std::int64_t>(log.samples);
        if (command == kSecondPsgWrite || command == kSecondGameGearStereo)
            throw VgmFileError("Ce fichier VGM écrit dans un second SN76489 (commande " + VgmHex(command) +
                               " à l'octet " + VgmHex(at) + ") : Sonorak n'en lit qu'un");
        const std::size_t length = command == kGameGearStereo ? 2 : VgmCommandLength(command);
        if (length == 0)
            throw VgmFileError("Commande VGM " + VgmHex(command) + " à l'octet " + VgmHex(at) +
                               (command >= 0x51 || command == 0x67 ? " : elle est pour un autre circuit que le SN76489"
                                                                   : " inconnue"));
        if (size - at < length)
            throw VgmFileError("Le fichier VGM est coupé au milieu d'une commande, à l'octet " + VgmHex(at));
        at += length;
    }
    if (at == loopAt && log.loopSample < 0 && at < size)
        log.loopSample = static_cast<std::int64_t>(log.samples);
    // A loop point on no command of the stream (past its end, in the header, inside a command)
    // says the file is damaged: a player would go back to a place that is not there.
    if (loopAt != 0 && log.loopSample < 0 && loopAt != at)
        throw VgmFileError("La boucle du fichier VGM (à l'octet " + VgmHex(loopAt) +
                           ") ne tombe sur aucune commande de ses données : le fichier est endommagé");
    // Files whose header leaves the rate at 60 (or unset) while they wait in PAL frames are
    // timed by their waits.
    log.frameRate = palRate || palFrames > ntscFrames ? 50 : 60;
}

} // namespace

bool LooksLikeVgm(std::string_view bytes)
{
    return (bytes.size() >= 4 && std::memcmp(bytes.data(), "Vgm ", 4) == 0) ||
           (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B);
}

VgmLog ReadVgmLog(std::string_view bytes)
{
    return GuardMemory([&] {
        VgmLog log;
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B)
            log.unpacked = unpack(bytes);
        else
            log.file = bytes;
        readLog(log);
        return log;
    });
}

VgmWrites::VgmWrites(const VgmLog& log)
    : m_data(bytesOf(log.bytes())), m_end(log.streamEnd), m_at(log.streamStart)
{
}

bool VgmWrites::next(ChipWrite& write)
{
    for (;;) {
        VgmWalk walk(m_data, m_end, m_at);
        for (; !walk.done(); walk.next()) {
            if (walk.isWrite()) {
                write = {static_cast<std::uint32_t>(m_samples), walk.written()};
                walk.next();
                m_at = walk.at();
                return true;
            }
            m_samples += walk.wait();
        }
        // The log was checked: the walk stops at the end, or at the Game Gear's stereo.
        m_at = walk.at();
        if (m_at >= m_end || m_data[m_at] == kVgmEnd)
            return false;
        m_at += 2; // kGameGearStereo and its byte
    }
}

} // namespace sonorak
