/*
 * Puts the figures of a finished import into French text, without changing them. ImportReportLines
 * builds the full list in a fixed order, from tempo and voices to drums, arrangement, loop and
 * pitch bends, leaving out the lines that have nothing to tell. ImportSummary adds up the voices'
 * placed notes and leaves the wording to ImportSummaryText. Lines and rows are counted from 0 in
 * the report and from 1 in the text, hence the + 1 wherever one is shown.
 */
#include "midi_report.h"

#include "import_report.h"

namespace sonorak {
namespace {

// How many of the tempos not followed the report names.
constexpr std::size_t kTemposNamed = 6;

// Takes a share as a fraction, so 0.5 is shown as fifty per cent.
std::string percent(double share) { return DecimalText(share * 100, 1) + " %"; }

// Any grid other than 2 or 8 lines per quarter is named as sixteenths, the default grid of 4.
const char* gridName(int perQuarter)
{
    return perQuarter == 2 ? "croche" : perQuarter == 8 ? "triple croche" : "double croche";
}

} // namespace

std::vector<std::string> ImportReportLines(const ImportReport& report)
{
    std::vector<std::string> lines;
    // The speed error is a signed fraction: -0.01, a song slower than its file, is passed on as -1
    // per cent.
    lines.push_back("Tempo : " + std::to_string(report.bpm) + " BPM (« Tempo précis », une ligne par " +
                    gridName(report.linesPerQuarter) + ") ; fichier à " + DecimalText(report.fileBpm, 1) +
                    " BPM, écart de vitesse " + DecimalText(report.speedError * 100, 2) + " %");
    if (!report.otherTempos.empty()) {
        std::string line = "Autres tempos du fichier, non suivis :";
        for (std::size_t i = 0; i < report.otherTempos.size() && i < kTemposNamed; ++i)
            line += std::string(i ? "," : "") + " " + DecimalText(report.otherTempos[i].bpm, 1) +
                    " BPM dès la ligne " + GroupedText(report.otherTempos[i].line + 1);
        // With nine tempos, six are named and the remaining three are only counted, which keeps
        // the line short.
        if (report.otherTempos.size() > kTemposNamed)
            line += " et " + GroupedText(static_cast<long long>(report.otherTempos.size() - kTemposNamed)) + " autres";
        lines.push_back(line);
    }
    // The total shown is the sum of the three causes, so a new cause in DroppedNotes has to be
    // added both to the sum and to the brackets.
    const auto droppedText = [](const DroppedNotes& d) {
        return GroupedText(d.inChords + d.ornaments + d.tooShort) + " (accords " + GroupedText(d.inChords) + ", ornements " +
               GroupedText(d.ornaments) + ", trop courtes " + GroupedText(d.tooShort) + ")";
    };
    for (std::size_t v = 0; v < report.voices.size(); ++v) {
        const VoiceReport& r = report.voices[v];
        std::string channels;
        for (const int c : r.channels)
            channels += (channels.empty() ? "" : ", ") + std::to_string(c);
        std::string line = "Voix " + std::to_string(v + 1) + " (" +
                           (r.channels.empty()       ? std::string("aucun canal")
                            : r.channels.size() == 1 ? "canal " + channels
                                                     : "canaux " + channels) +
                           ") : notes placées " + GroupedText(r.placed) + ", hors de la grille " + GroupedText(r.offGrid) +
                           ", déplacées d'octave " + GroupedText(r.movedByOctaves) + " (phrases " +
                           GroupedText(r.phrasesMoved) + "), répétées séparées " + GroupedText(r.separated);
        if (r.unseparated > 0)
            line += ", répétées liées (notes d'une ligne) " + GroupedText(r.unseparated);
        // Without reduction, dropped is indexed like the voices, so each line carries its own
        // losses. With reduction they all sit in the first entry and get one line after the loop.
        if (!report.reduced)
            line += ", abandonnées " + droppedText(report.dropped[v]);
        lines.push_back(line);
    }
    if (report.reduced)
        lines.push_back("Notes abandonnées : " + droppedText(report.dropped[0]));
    if (report.drums.placed > 0) {
        std::string line = "Bruit (canal 10) : coups de batterie placés " + GroupedText(report.drums.placed);
        if (report.drums.unknown > 0)
            line += ", dont " + GroupedText(report.drums.unknown) + " sans pad à eux, joués en charleston fermée";
        line += ", abandonnés sur une ligne déjà prise " + GroupedText(report.drums.merged);
        lines.push_back(line);
    }
    lines.push_back("Note la plus haute : en voix 1 sur " + percent(report.topInVoice1) + " des lignes, dans une voix sur " +
                    percent(report.topInAnyVoice));
    // The flag is the same test that decides whether the drum line above is written, so the two
    // agree on whether the import has percussion.
    for (std::string& line : ArrangementReportLines(report.arrangement, report.drums.placed > 0))
        lines.push_back(std::move(line));
    if (report.loopLine >= 0) {
        const std::int64_t sectionLines = report.arrangement.sectionLines;
        const bool exact = report.loopRow >= 0 && report.loopRow * sectionLines == report.loopLine;
        lines.push_back("Boucle du fichier (" +
                        std::string(report.loopByController ? "contrôleur 111" : "marqueur loopStart") +
                        ") à la ligne " + GroupedText(report.loopLine + 1) +
                        (report.loopRow < 0 ? std::string(" : après la fin du module, la mélodie reprend au début")
                         : exact ? " : la mélodie boucle sur sa ligne " + GroupedText(report.loopRow + 1)
                                 : " : la mélodie boucle sur sa ligne " + GroupedText(report.loopRow + 1) +
                                       ", qui commence à la ligne " + GroupedText(report.loopRow * sectionLines + 1) +
                                       ", le début de ligne le plus proche"));
    }
    if (report.pitchBends > 0)
        lines.push_back("Variations de hauteur (pitch bend) ignorées : " + GroupedText(report.pitchBends));
    return lines;
}

std::string ImportSummary(const ImportReport& report)
{
    // Sums the voices only; the drum hits counted in report.drums are not added.
    int placed = 0;
    for (const VoiceReport& v : report.voices)
        placed += v.placed;
    return ImportSummaryText(placed, report.bpm, report.arrangement);
}

} // namespace sonorak
