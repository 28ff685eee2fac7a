/*
 * Builds the import dialog from the channel summaries, then turns its widgets back into import
 * options. The channel numbers are kept in table order, and that order ties everything together:
 * item 0 of each voice chooser means no channel, and item n stands for the n-th channel kept. One
 * slot enables the choosers and the import button whenever the mode or a chooser changes. The
 * report function at the end is separate from the dialog and reuses one box per window.
 */
#include "midi_import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace sonorak {
namespace {

// Enabled alone: the text is not greyed, yet the cell can be neither selected nor edited. The
// table takes ownership of the item through setItem.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

MidiImportDialog::MidiImportDialog(const std::vector<ChannelSummary>& channels, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Importer un fichier MIDI"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Canaux du fichier :"), this));

    TableCanaux = new QTableWidget(static_cast<int>(channels.size()), 4, this);
    TableCanaux->setObjectName(QStringLiteral("TableCanaux"));
    TableCanaux->setHorizontalHeaderLabels({QStringLiteral("Canal"), QStringLiteral("Notes"),
                                            QStringLiteral("Plus grave"), QStringLiteral("Plus aiguë")});
    TableCanaux->verticalHeader()->hide();
    TableCanaux->setSelectionMode(QAbstractItemView::NoSelection);
    TableCanaux->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableCanaux->setFocusPolicy(Qt::NoFocus);
    TableCanaux->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    for (int row = 0; row < static_cast<int>(channels.size()); ++row) {
        const ChannelSummary& c = channels[static_cast<std::size_t>(row)];
        const QString name = c.channel == 10 ? QStringLiteral("10 (percussions)") : QString::number(c.channel);
        TableCanaux->setItem(row, 0, cell(name));
        TableCanaux->setItem(row, 1, cell(QString::number(c.notes)));
        TableCanaux->setItem(row, 2, cell(QString::fromStdString(MidiNoteName(c.lowest))));
        TableCanaux->setItem(row, 3, cell(QString::fromStdString(MidiNoteName(c.highest))));
        // Filled in row order, which the chooser items below repeat; options() relies on that to
        // turn an item back into a channel.
        m_channels.push_back(c.channel);
    }
    TableCanaux->resizeColumnsToContents();
    TableCanaux->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(TableCanaux);
    // Whichever way the tone voices are made, the percussion goes to the noise's voice.
    if (std::find(m_channels.begin(), m_channels.end(), 10) != m_channels.end()) {
        auto* drums = new QLabel(
            QStringLiteral("Les percussions du canal 10 vont sur la voix Bruit, en pads de batterie."), this);
        drums->setObjectName(QStringLiteral("LabelPercussions"));
        drums->setWordWrap(true);
        layout->addWidget(drums);
    }

    RadioReduction = new QRadioButton(
        QStringLiteral("Réduire à trois voix (tous les canaux sauf le 10)"), this);
    RadioReduction->setObjectName(QStringLiteral("RadioReduction"));
    RadioCanaux = new QRadioButton(QStringLiteral("Un canal par voix :"), this);
    RadioCanaux->setObjectName(QStringLiteral("RadioCanaux"));
    // The two buttons share a parent, so Qt makes them exclusive: checking one unchecks the other.
    RadioReduction->setChecked(true);
    layout->addWidget(RadioReduction);
    layout->addWidget(RadioCanaux);

    // The first channels that are not the drums, in channel order, as the voices' first choice.
    std::vector<int> firstChoice;
    // Holds item indexes, not channel numbers; the +1 skips "Aucun". With channels 1, 10 and 3 it
    // becomes {1, 3}: voice 1 starts on channel 1, voice 2 on channel 3, and voice 3 on "Aucun".
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i] != 10)
            firstChoice.push_back(static_cast<int>(i) + 1);
    auto* voices = new QFormLayout;
    for (std::size_t v = 0; v < ComboVoix.size(); ++v) {
        QComboBox* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("ComboVoix%1").arg(v + 1));
        combo->addItem(QStringLiteral("Aucun"));
        for (const int channel : m_channels)
            combo->addItem(QStringLiteral("Canal %1").arg(channel));
        combo->setCurrentIndex(v < firstChoice.size() ? firstChoice[v] : 0);
        ComboVoix[v] = combo;
        voices->addRow(QStringLiteral("Voix %1").arg(v + 1), combo);
        // Connected only after the items and the first choice are set: those changes would
        // otherwise call updateChoice before the other choosers and the button box exist.
        connect(combo, &QComboBox::currentIndexChanged, this, &MidiImportDialog::updateChoice);
    }
    layout->addLayout(voices);

    Boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Boutons->setObjectName(QStringLiteral("Boutons"));
    Boutons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Importer"));
    Boutons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    layout->addWidget(Boutons);
    connect(Boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // One button's signal is enough, as switching the mode either way toggles this one.
    connect(RadioCanaux, &QRadioButton::toggled, this, &MidiImportDialog::updateChoice);
    // No signal has reached the slot yet, so this call sets the first state: choosers disabled,
    // import button enabled.
    updateChoice();
    Boutons->button(QDialogButtonBox::Ok)->setFocus();
}

// The voice choosers serve the second way only; a choice of no channel at all imports nothing.
void MidiImportDialog::updateChoice()
{
    const bool byChannel = RadioCanaux->isChecked();
    bool any = false;
    for (QComboBox* combo : ComboVoix) {
        combo->setEnabled(byChannel);
        any = any || combo->currentIndex() > 0;
    }
    // The reduction needs no choice, so the button stays enabled there whatever the choosers hold.
    // By channel, three choosers on "Aucun" disable it, and a single one on a channel is enough to
    // enable it.
    Boutons->button(QDialogButtonBox::Ok)->setEnabled(!byChannel || any);
}

// With the reduction chosen, the channels keep the defaults of ImportOptions, and the choosers are
// not read.
ImportOptions MidiImportDialog::options() const
{
    ImportOptions options;
    options.reduce = RadioReduction->isChecked();
    if (!options.reduce) {
        for (std::size_t v = 0; v < ComboVoix.size(); ++v) {
            const int item = ComboVoix[v]->currentIndex();
            // Item 2 gives m_channels[1], the second channel of the table. "Aucun" (0), or no
            // current item (-1), gives 0, and the test also keeps the index from going below zero.
            options.channels[v] = item > 0 ? m_channels[static_cast<std::size_t>(item) - 1] : 0;
        }
    }
    return options;
}

// Finds the box by its object name among the window's children, so no pointer to it is kept
// anywhere. The window owns it, and closing only hides it, so the next report replaces the text in
// the same box at the size the user left it. It is shown without blocking: the call returns while
// the box is still open.
void ShowImportReport(QWidget* window, const QStringList& lines, const QString& title)
{
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("RapportImport"));
    if (!dialog) {
        dialog = new QDialog(window);
        dialog->setObjectName(QStringLiteral("RapportImport"));
        auto* layout = new QVBoxLayout(dialog);
        auto* text = new QPlainTextEdit(dialog);
        text->setObjectName(QStringLiteral("TexteRapportImport"));
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
        // The Close button has the reject role, so its click arrives as rejected.
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        layout->addWidget(buttons);
        dialog->resize(640, 360);
    }
    dialog->setWindowTitle(title);
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("TexteRapportImport"))->setPlainText(lines.join('\n'));
    dialog->show();
    // A box still open from an earlier report may lie behind other windows, and show() alone does
    // nothing for one already visible.
    dialog->raise();
}

} // namespace sonorak
