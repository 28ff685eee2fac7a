#include "bank.h"

#include "model/note_line.h"
#include "editor/melody_rows.h"
#include "module_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>

namespace sonorak {
namespace {

// The label of a song's slot and of an effect: the suffixes keep them apart from each other, from
// "vide", from the melody tables (which begin with "_") and from the assembler's register names.
std::string slotLabel(const std::string& song, int slot)
{
    return song + "_" + SlotName(slot);
}

std::string effectLabel(const std::string& effect)
{
    return effect + "_fx";
}

// "; RAM : ..." for the module and the header: n areas of 10 bytes and the end marker.
std::string ramComment(unsigned base, int areas)
{
    const unsigned bytes = 10u * static_cast<unsigned>(areas) + 1;
    return std::to_string(areas) + (areas == 1 ? " zone" : " zones") + " de son de 10 octets et l'octet de fin : " +
           std::to_string(bytes) + " octets de RAM, de " + AddressText(base) + " à " + AddressText(base + bytes - 1);
}

void checkBank(const Bank& bank)
{
    if (bank.songs.empty() && bank.effects.empty())
        throw BankError("La banque ne contient ni chanson ni effet");
    std::set<std::string> names;
    auto checkName = [&](const std::string& name) {
        if (!IsSoundName(name))
            throw BankError(SoundNameRefusal(name));
        if (!names.insert(name).second)
            throw BankError("Le nom « " + name + " » est donné à deux sons de la banque");
    };
    for (const BankSong& song : bank.songs)
        checkName(song.name);
    // A song's table may end on _Melodie_<name>_boucle or _fin: no other song may be named so.
    for (const BankSong& song : bank.songs)
        for (const char* suffix : {"_boucle", "_fin"})
            if (names.count(song.name + suffix))
                throw BankError("Les chansons « " + song.name + " » et « " + song.name + suffix +
                                " » donneraient deux fois l'étiquette _Melodie_" + song.name + suffix);
    for (const BankEffect& effect : bank.effects) {
        checkName(effect.name);
        if (effect.voice < 0 || effect.voice > kNoiseVoice)
            throw BankError("L'effet « " + effect.name + " » n'a pas de canal (1, 2, 3 ou bruit)");
        if (effect.lines.empty())
            throw BankError("L'effet « " + effect.name + " » n'a aucune ligne");
    }
    if (bank.ramBase < kRamStart || bank.ramBase >= kRamEnd)
        throw BankError("L'adresse de RAM " + AddressText(bank.ramBase) + " n'est pas dans la RAM de la console (0x7000 à 0x73ff)");
}

// The sounds of the table and their blocks as they are laid out, the identical note lists once.
class SoundTable {
public:
    explicit SoundTable(unsigned ramBase) : m_ramBase(ramBase) { m_entries.push_back({"vide", 0}); m_owners.push_back("vide"); }

    // The sound number of a note list on `area`, its block appended to `memo` unless the same
    // bytes are there already.
    int add(const std::string& label, const std::string& owner, const LineList& list, int voice, const Tempo& tempo,
            int area, TextLines& memo)
    {
        TextLines block;
        AppendSoundBlock(label, list, voice, tempo, block);
        const TextLines bytes(block.begin() + 1, block.end());
        auto [stored, added] = m_blocks.emplace(bytes, label);
        if (added)
            memo.insert(memo.end(), block.begin(), block.end());
        const Entry entry{stored->second, area};
        const auto same = std::find(m_entries.begin(), m_entries.end(), entry);
        if (same != m_entries.end())
            return static_cast<int>(same - m_entries.begin()) + 1;
        m_entries.push_back(entry);
        m_owners.push_back(owner);
        if (static_cast<int>(m_entries.size()) > kLargestSoundNumber)
            throw BankError("La banque compte plus de " + std::to_string(kLargestSoundNumber) +
                            " sons, le plus que le BIOS sache jouer (la table s'arrête à « " + owner + " »)");
        return static_cast<int>(m_entries.size());
    }

    void appendTable(TextLines& memo) const
    {
        memo.emplace_back("_snd_table:");
        for (const Entry& entry : m_entries)
            memo.push_back(".dw #" + entry.label + "," + SoundArea(entry.area, m_ramBase));
    }

    const std::vector<std::string>& owners() const { return m_owners; }

private:
    struct Entry {
        std::string label;
        int area;
        bool operator==(const Entry& other) const { return label == other.label && area == other.area; }
    };
    unsigned m_ramBase;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_owners;
    std::map<TextLines, std::string> m_blocks;
};

// Whether a song's melody names a slot of `voice` that holds lines: the voices that need an area.
bool voicePlays(const Document& doc, int voice)
{
    for (const std::string_view line : doc.melodyList(voice).lines())
        if (const int slot = MelodySlot(line, voice); slot >= 0 && !doc.slotList(slot).empty())
            return true;
    return false;
}

// One song's melody table: a row per melody row, the sounds of the voices whose line names a
// slot that holds lines, in voice order; the first byte holds their count less one in bits 7-6
// and the first sound in bits 5-0. A row without any is left out.
void appendMelodyTable(const std::string& label, const Document& doc, const std::map<int, int>& sounds, TextLines& memo)
{
    memo.push_back(label + ":");
    const MelodyRows rows(doc);
    const long stepFrames = doc.tempo.exact ? 0 : StepFrames(doc.tempo);
    for (int row = 0; row < rows.count(); ++row) {
        AppendMelodyLoopLabel(label, doc.ending, row, rows.count(), memo);
        std::vector<int> played;
        long frames = 0;
        for (int v = 0; v < kVoiceLists; ++v) {
            const auto sound = sounds.find(rows.slot(row, v));
            if (sound == sounds.end())
                continue;
            played.push_back(sound->second);
            frames = std::max(frames, rows.slotFrames(sound->first, stepFrames));
        }
        if (played.empty())
            continue;
        CheckMelodyRowFrames(row, frames);
        std::string bytes = ".db 0x" + LowerHexByte(static_cast<int>(played.size() - 1) << 6 | played[0]);
        for (std::size_t i = 1; i < played.size(); ++i)
            bytes += ",0x" + LowerHexByte(played[i]);
        memo.push_back(".dw 0x" + UpperHex(static_cast<unsigned long>(frames), 4));
        memo.push_back(std::move(bytes));
    }
    AppendMelodyTableEnd(label, doc.ending, rows.count(), memo);
}

void appendHeader(const Bank& bank, const std::vector<std::string>& melodyLabels,
                  const std::map<std::string, int>& effectSounds, int areas, const std::string& guard,
                  TextLines& header)
{
    header = {"/* Les sons de la banque, pour le module qui l'accompagne. */", "#ifndef " + guard, "#define " + guard, "",
              "/* " + ramComment(bank.ramBase, areas) + " */",
              "#define SND_AREAS " + std::to_string(areas), ""};
    for (std::size_t s = 0; s < bank.songs.size(); ++s)
        header.push_back("#define SONG_" + bank.songs[s].name + " " + std::to_string(s + 1));
    for (const BankEffect& effect : bank.effects)
        header.push_back("#define SOUND_" + effect.name + " " + std::to_string(effectSounds.at(effect.name)));
    header.emplace_back("");
    header.emplace_back("extern const unsigned char snd_table[];");
    for (const std::string& label : melodyLabels)
        header.push_back("extern const unsigned char " + label.substr(1) + "[];");
    header.emplace_back("");
    header.push_back("#endif");
}

// The bytes of each sound's note list, from the labels' places in the assembled module: a block
// runs to the next label. Sounds that share an earlier sound's list count 0.
void measure(BankModule& result, const std::vector<std::string>& owners)
{
    const ModuleImage image = AssembleModule(result.module, 0);
    result.bytes = image.bytes.size();
    std::vector<std::uint16_t> starts;
    for (const auto& label : image.labels)
        starts.push_back(label.second);
    std::sort(starts.begin(), starts.end());
    std::set<std::string> counted;
    bool inTable = false;
    int number = 0;
    for (const std::string& line : result.module) {
        if (line == "_snd_table:") {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        if (line.rfind(".dw #", 0) != 0)
            break;
        const std::string label = line.substr(5, line.find(',') - 5);
        BankSound sound;
        sound.number = ++number;
        sound.label = label;
        sound.owner = owners[static_cast<std::size_t>(number - 1)];
        if (counted.insert(label).second) {
            const std::uint16_t at = image.labels.at(label);
            const auto next = std::upper_bound(starts.begin(), starts.end(), at);
            sound.bytes = (next == starts.end() ? image.bytes.size() : *next) - at;
        }
        result.sounds.push_back(std::move(sound));
    }
}

BankModule generateOneSong(const Bank& bank, const std::string& guard)
{
    BankModule result;
    const BankSong& song = bank.songs.front();
    const Document& doc = song.doc;
    WriteModule(doc, result.module);
    result.areas = UsesNoise(doc) ? kVoiceLists + 1 : kVoices + 1;
    std::vector<std::string> owners = {"vide"};
    for (int slot = 0; slot < (UsesNoise(doc) ? kAllSlots : kSlots); ++slot)
        owners.push_back(song.name + " " + SlotName(slot) + (doc.slotList(slot).empty() ? " (vide)" : ""));
    result.melodies = {"_Melodie"};
    appendHeader(bank, result.melodies, {}, result.areas, guard, result.header);
    measure(result, owners);
    return result;
}

} // namespace

int EffectSound(const BankModule& module, const Bank& bank, const std::string& name)
{
    // The effects come last in the table, in the bank's order.
    const auto effect = std::find_if(bank.effects.begin(), bank.effects.end(),
                                     [&](const BankEffect& e) { return e.name == name; });
    if (effect == bank.effects.end())
        return 0;
    return static_cast<int>(module.sounds.size() - bank.effects.size() + static_cast<std::size_t>(effect - bank.effects.begin())) + 1;
}

bool IsSoundName(const std::string& name)
{
    if (name.empty() || name.size() > 40 || !std::isalpha(static_cast<unsigned char>(name[0])) ||
        static_cast<unsigned char>(name[0]) > 127)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 128 && (std::isalnum(u) || c == '_');
    });
}

std::string SoundNameRefusal(const std::string& name)
{
    return "« " + QuoteText(name) +
           " » ne peut pas nommer un son : une lettre, puis des lettres, des chiffres ou « _ », 40 caractères au plus";
}

std::string HeaderGuard(const std::string& fileName)
{
    const std::string base = fileName.substr(fileName.find_last_of('/') + 1);
    std::string guard;
    for (const char c : base) {
        const auto u = static_cast<unsigned char>(c);
        guard += u < 128 && std::isalnum(u) ? static_cast<char>(std::toupper(u)) : '_';
    }
    if (guard.empty() || std::isdigit(static_cast<unsigned char>(guard[0])))
        guard = "SOUNDS_" + guard;
    return guard;
}

BankModule GenerateBank(const Bank& bank, const std::string& guard)
{
    return GuardMemory([&] {
        checkBank(bank);
        if (bank.songs.size() == 1 && bank.effects.empty() && bank.ramBase == kDefaultRamBase)
            return generateOneSong(bank, guard);

        // The music's areas first, one a voice that some song plays, after vide's; then one an
        // effect, in the bank's order: the later area wins a channel, so every effect is heard
        // over the music, and of two effects on one channel the later one.
        std::array<int, kVoiceLists> voiceArea{};
        int areas = 1;
        for (int v = 0; v < kVoiceLists; ++v)
            if (std::any_of(bank.songs.begin(), bank.songs.end(), [&](const BankSong& song) { return voicePlays(song.doc, v); }))
                voiceArea[static_cast<std::size_t>(v)] = areas++;
        const int musicAreas = areas;
        areas += static_cast<int>(bank.effects.size());
        if (bank.ramBase + 10u * static_cast<unsigned>(areas) + 1 > kRamEnd)
            throw BankError("Les " + std::to_string(areas) + " zones de son ne tiennent pas dans la RAM à partir de " +
                            AddressText(bank.ramBase));

        BankModule result;
        result.areas = areas;
        TextLines& memo = result.module;
        memo = {".module sounds", "; " + ramComment(bank.ramBase, areas), ".globl  _snd_table"};
        std::vector<std::string> melodyLabels;
        for (const BankSong& song : bank.songs) {
            melodyLabels.push_back("_Melodie_" + song.name);
            memo.push_back(".globl  " + melodyLabels.back());
        }
        memo.emplace_back(".area _CODE");

        SoundTable table(bank.ramBase);
        std::vector<std::map<int, int>> slotSounds(bank.songs.size());
        for (std::size_t s = 0; s < bank.songs.size(); ++s) {
            const Document& doc = bank.songs[s].doc;
            for (int slot = 0; slot < kAllSlots; ++slot) {
                const int voice = SlotVoice(slot);
                const LineList& list = doc.slotList(slot);
                const bool named = std::find(doc.melodyList(voice).lines().begin(), doc.melodyList(voice).lines().end(),
                                             SlotName(slot)) != doc.melodyList(voice).lines().end();
                if (!named || list.empty())
                    continue; // a slot no row plays takes no sound number
                const std::string& name = bank.songs[s].name;
                slotSounds[s][slot] = table.add(slotLabel(name, slot), name + " " + SlotName(slot), list, voice + 1,
                                                doc.tempo, voiceArea[static_cast<std::size_t>(voice)], memo);
            }
        }
        std::map<std::string, int> effectSounds;
        for (std::size_t e = 0; e < bank.effects.size(); ++e) {
            const BankEffect& effect = bank.effects[e];
            effectSounds[effect.name] = table.add(effectLabel(effect.name), effect.name, effect.lines, effect.voice + 1,
                                                  effect.tempo, musicAreas + static_cast<int>(e), memo);
        }
        memo.emplace_back("vide:");
        memo.emplace_back(".db 0x50");
        table.appendTable(memo);
        for (std::size_t s = 0; s < bank.songs.size(); ++s)
            appendMelodyTable(melodyLabels[s], bank.songs[s].doc, slotSounds[s], memo);

        result.melodies = melodyLabels;
        appendHeader(bank, melodyLabels, effectSounds, areas, guard, result.header);
        measure(result, table.owners());
        return result;
    });
}

} // namespace sonorak
