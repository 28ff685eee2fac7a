#pragma once
// The small dialog that asks which parts of a MIDI file go into the three voices: each channel's
// note count and range, then the three-voice reduction or one channel per voice.
#include "import/midi_import.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QRadioButton;
class QTableWidget;

namespace sonorak {

class MidiImportDialog : public QDialog {
    Q_OBJECT
public:
    // `channels` as SummariseMidi gives them. Starts on the reduction, with voice 1, 2 and 3 set
    // to the file's first three channels other than 10 (drums) for the other way.
    explicit MidiImportDialog(const std::vector<ChannelSummary>& channels, QWidget* parent = nullptr);

    // The parts chosen; the volume stays taken from the notes.
    ImportOptions options() const;

    QTableWidget* TableCanaux;
    QRadioButton* RadioReduction;
    QRadioButton* RadioCanaux;
    std::array<QComboBox*, 3> ComboVoix;
    QDialogButtonBox* Boutons;

private:
    void updateChoice();

    std::vector<int> m_channels; // the channel of each combo item after "Aucun"
};

// Shows the report of the last import or export, `lines`, in the window's one "RapportImport"
// box, made the first time it is asked for, under `title`.
void ShowImportReport(QWidget* window, const QStringList& lines,
                      const QString& title = QStringLiteral("Compte rendu de l'import"));

} // namespace sonorak
