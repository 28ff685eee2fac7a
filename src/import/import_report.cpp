/*
 * Builds the French report text of an import from the counts in an ArrangementReport. The number
 * helpers feed each other: CountedText adds a noun to what GroupedText returns, and both the
 * one-line summary and the longer report lines are put together from them. Nothing is kept between
 * calls.
 */
#include "import_report.h"

#include "codegen/module_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sonorak {

std::string DecimalText(double value, int digits)
{
    // Without this a small negative value would print as "-0,0": with one digit the limit is 0.05,
    // so -0.04 becomes 0.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -digits))
        value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

std::string GroupedText(long long value)
{
    std::string digits = std::to_string(value);
    // Works from the right, so an inserted separator never shifts the places still to come. The
    // bound keeps one from landing before the first digit or just after a minus: "-123456" is cut
    // at 4, then stops at 1.
    for (int at = static_cast<int>(digits.size()) - 3; at > (digits[0] == '-' ? 1 : 0); at -= 3)
        digits.insert(static_cast<std::size_t>(at), "\u202F");
    return digits;
}

std::string CountedText(long long value, const char* one, const char* many)
{
    return GroupedText(value) + " " + (value <= 1 ? one : many);
}

std::string ImportSummaryText(int placed, long bpm, const ArrangementReport& arrangement)
{
    std::string line = CountedText(placed, "note placée", "notes placées") + ", " + std::to_string(bpm) +
                       " BPM, module de " + CountedText(static_cast<long long>(arrangement.moduleBytes), "octet", "octets");
    // A negative stopLine means the module holds the whole tune.
    if (arrangement.stopLine >= 0)
        line += ", incomplet";
    return line;
}

std::vector<std::string> ArrangementReportLines(const ArrangementReport& a, bool noise)
{
    std::vector<std::string> lines;
    // The parentheses around each choice are needed, as + binds tighter than ?:. A module of
    // exactly kCartridgeBytes gets no warning.
    lines.push_back("Module : " + CountedText(a.rows, "ligne", "lignes") + " de mélodie de " +
                    CountedText(a.sectionLines, "ligne", "lignes") + ", patterns par voix " +
                    std::to_string(a.slotsUsed[0]) + ", " + std::to_string(a.slotsUsed[1]) + ", " +
                    std::to_string(a.slotsUsed[2]) +
                    (noise ? ", bruit " + std::to_string(a.slotsUsed[kNoiseVoice]) : std::string()) + ", " +
                    GroupedText(static_cast<long long>(a.moduleBytes)) + " octets" +
                    (a.moduleBytes > kCartridgeBytes ? ", plus que n'en tient une cartouche de 32 Kio" : ""));
    // stopLine counts from 0 and the text from 1, so 128 is shown as 129.
    if (a.stopLine >= 0)
        lines.push_back("Le module s'arrête à la ligne " + GroupedText(a.stopLine + 1) + " sur " +
                        GroupedText(a.tuneLines) +
                        " : le reste demanderait plus de cinq patterns différentes par voix (quatre pour la "
                        "voix 3)");
    return lines;
}

} // namespace sonorak
