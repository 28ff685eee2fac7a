/*
 * Turns assembler text into memory bytes in two passes. The first walks the lines, fixes every
 * label's address from the bytes laid out so far, stores ".db" values and leaves two zero bytes
 * for each ".dw" operand. The second fills those pairs in, so a word may name a label that comes
 * later. The byte count shares the line classification but only counts commas, so it needs neither
 * an origin nor labels.
 */
#include "module_image.h"

#include "model/errors.h"
#include "model/note_line.h"

#include <algorithm>
#include <cstdlib>

namespace sonorak {
namespace {

// Splits at commas and keeps empty parts, so "1,,2" gives three operands and an empty text gives
// one. The empty one then fails in parseNumber.
std::vector<std::string> splitOperands(std::string_view text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.emplace_back(TrimControl(text.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

// A number as sdasz80 reads ours: "0x" hexadecimal, or decimal.
bool parseNumber(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    value = std::strtol(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // The whole text must be used up: "12a" stops at "a" and is refused, as is a lone "0x", read
    // as decimal 0 followed by "x".
    return *end == '\0';
}

// What a line of a module is to its layout.
enum class LineKind { PassedOver, Label, Bytes, Words };

// The kind of `line` (trimmed); throws InvalidLineError on a line of no kind.
LineKind kindOf(std::string_view line, const std::string& raw)
{
    // Comments are tested before labels, so a comment that ends with ":" is passed over and
    // defines nothing.
    if (line.empty() || line[0] == ';' || line.rfind(".module", 0) == 0 || line.rfind(".globl", 0) == 0 ||
        line.rfind(".area", 0) == 0)
        return LineKind::PassedOver;
    if (line.back() == ':')
        return LineKind::Label;
    if (line.rfind(".db ", 0) == 0)
        return LineKind::Bytes;
    if (line.rfind(".dw ", 0) == 0)
        return LineKind::Words;
    throw InvalidLineError(raw);
}

} // namespace

std::size_t ModuleTextBytes(const TextLines& lines)
{
    std::size_t bytes = 0;
    for (const std::string& raw : lines) {
        const std::string_view line = TrimControl(raw);
        const LineKind kind = kindOf(line, raw);
        if (kind == LineKind::Bytes || kind == LineKind::Words) {
            // One operand more than its commas: a byte each, or a word each.
            const auto operands = static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
            bytes += kind == LineKind::Words ? 2 * operands : operands;
        }
    }
    return bytes;
}

ModuleImage AssembleModule(const TextLines& lines, std::uint16_t origin)
{
    ModuleImage image;
    image.origin = origin;
    struct Word {
        std::size_t at;
        std::string operand;
        const std::string* line;
    };
    std::vector<Word> words; // resolved once every label is known
    for (const std::string& raw : lines) {
        const std::string_view line = TrimControl(raw);
        const LineKind kind = kindOf(line, raw);
        if (kind == LineKind::PassedOver)
            continue;
        if (kind == LineKind::Label) {
            // The address is the origin plus the bytes so far: with origin 0x8000 and 12 bytes
            // laid out, the label is 0x800C. A label given twice keeps its last address.
            image.labels[std::string(line.substr(0, line.size() - 1))] =
                static_cast<std::uint16_t>(origin + image.bytes.size());
            continue;
        }
        const bool db = kind == LineKind::Bytes;
        for (const std::string& operand : splitOperands(line.substr(4))) {
            if (db) {
                long value = 0;
                if (!parseNumber(operand, value) || value < 0 || value > 0xFF)
                    throw InvalidLineError(raw);
                image.bytes.push_back(static_cast<std::uint8_t>(value));
            } else {
                // The position is noted before the two bytes are added, so it points at the low
                // one. The line's address is kept for the error message and stays valid because
                // `lines` outlives the call.
                words.push_back({image.bytes.size(), operand, &raw});
                image.bytes.insert(image.bytes.end(), 2, 0);
            }
        }
    }
    for (const Word& word : words) {
        std::string operand = word.operand[0] == '#' ? word.operand.substr(1) : word.operand;
        long offset = 0;
        if (const std::size_t plus = operand.find('+'); plus != std::string::npos) {
            if (!parseNumber(operand.substr(plus + 1), offset))
                throw InvalidLineError(*word.line);
            operand.resize(plus);
        }
        long value = 0;
        // Labels are looked up before numbers are tried, so a label that looks like a number wins.
        // A name that is neither is an error.
        if (const auto label = image.labels.find(operand); label != image.labels.end())
            value = label->second;
        else if (!parseNumber(operand, value))
            throw InvalidLineError(*word.line);
        value += offset;
        // Low byte first, as the Z80 reads words: "0x702b+10" makes 0x7035, stored as 0x35 then
        // 0x70. Anything above 16 bits is dropped.
        image.bytes[word.at] = static_cast<std::uint8_t>(value & 0xFF);
        image.bytes[word.at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
    return image;
}

} // namespace sonorak
