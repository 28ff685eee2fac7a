/*
 * Keeps a sound bank in memory and lets the user fill it from the open document, hear it, save it
 * and export it. Effects are copied out of a voice list into m_bank, and the list widget mirrors
 * that vector row for row, so a change to an effect is followed by refreshList. Previews render
 * the open song and the effects to VGM bytes in memory and play those, while the export reads the
 * bank's songs from their files. Work that can fail on files or rendering runs inside m_command,
 * which reports the error.
 */
#include "effects_page.h"

#include "editor/voice_selection.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "file_actions.h"
#include "form_layout.h"
#include "form_services.h"
#include "playback/renderings.h"
#include "playback_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include <filesystem>

using namespace sonorak;

namespace {

// Indexed by an effect's voice number, 0 to 3, with the noise channel last; the index is not
// checked where it is used.
const char* const kChannelNames[] = {"voix 1", "voix 2", "voix 3", "bruit"};

QString fromText(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// A song's file as the bank keeps it while it is edited: its absolute path without "." or ".."
// parts, in the system's bytes (a name that is not UTF-8 still names its file).
std::string absolute(const std::string& path)
{
    // An empty path stays empty, so it still means that there is no file. The normalising works on
    // the text alone: "/a/b/../c.mus" becomes "/a/c.mus" without a look at the disk, so a symbolic
    // link and its target remain two different paths.
    return path.empty() ? path : std::filesystem::path(AbsolutePath(path)).lexically_normal().string();
}

// The header beside a module, of the same name: sons.s and sons.h.
std::string headerBeside(const std::string& module)
{
    // A dot counts as the start of an extension only after the last slash. "/jeu.v2/sons" has its
    // dot in a folder's name and gives "/jeu.v2/sons.h", while "/jeu/sons.s" loses its ".s" and
    // gives "/jeu/sons.h".
    const std::size_t slash = module.rfind('/');
    const std::size_t dot = module.rfind('.');
    const bool named = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return module.substr(0, named ? dot : module.size()) + ".h";
}

const QString kBankFilter = QStringLiteral("Banque de sons (*.snb)|*.snb");
const QString kModuleFilter = QStringLiteral("Code (*.s)|*.s");

} // namespace

// The window is the QObject parent and deletes the page. The interface, document, services and
// playback are held by reference and must outlive it.
EffectsPage::EffectsPage(QMainWindow* window, Ui::TForm1& ui, Document& doc, FormServices& services,
                         PlaybackController& playback, Command command)
    : QObject(window), m_window(window), m_ui(ui), m_doc(doc), m_services(services), m_playback(playback),
      m_command(std::move(command))
{
    setObjectName("PageEffets");
    const std::pair<QPushButton*, void (EffectsPage::*)()> buttons[] = {
        {ui.BoutonNouvelEffet, &EffectsPage::BoutonNouvelEffetClick},
        {ui.BoutonReprendreVoix, &EffectsPage::BoutonReprendreVoixClick},
        {ui.BoutonEditerEffet, &EffectsPage::BoutonEditerEffetClick},
        {ui.BoutonSupprimerEffet, &EffectsPage::BoutonSupprimerEffetClick},
        {ui.BoutonEcouterEffet, &EffectsPage::BoutonEcouterEffetClick},
        {ui.BoutonJouerAvecEffets, &EffectsPage::BoutonJouerAvecEffetsClick},
        {ui.BoutonDeclencherEffet, &EffectsPage::BoutonDeclencherEffetClick},
        {ui.BoutonAjouterChanson, &EffectsPage::BoutonAjouterChansonClick},
        {ui.BoutonOuvrirBanque, &EffectsPage::BoutonOuvrirBanqueClick},
        {ui.BoutonEnregistrerBanque, &EffectsPage::BoutonEnregistrerBanqueClick},
        {ui.BoutonExporterBanque, &EffectsPage::BoutonExporterBanqueClick},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, handler);
    // A row picked by the user shows its effect; the list's own current row is the selection.
    connect(ui.ListEffets, &QListWidget::itemClicked, this, [this] { showEffect(); });
    // Qt sends editingFinished on Return and also when the field loses the focus, so
    // renameSelected runs often with nothing changed and has to return early then.
    connect(ui.EditNomEffet, &QLineEdit::editingFinished, this, &EffectsPage::renameSelected);
    // activated comes only from the user's choice, not from setCurrentIndex, so showEffect can set
    // the box without calling changeChannel back.
    connect(ui.ComboCanalEffet, QOverload<int>::of(&QComboBox::activated), this, &EffectsPage::changeChannel);
    refreshList(-1);
    refreshSongs();
}

// The pointer goes straight into m_bank.effects: adding or erasing an effect, or replacing the
// bank, can leave it dangling, so it is asked for anew in each command.
BankEffect* EffectsPage::selected()
{
    const int row = m_ui.ListEffets->currentRow();
    // currentRow is -1 when no row is current, which gives nullptr.
    return row >= 0 && row < static_cast<int>(m_bank.effects.size()) ? &m_bank.effects[static_cast<std::size_t>(row)] : nullptr;
}

// Rebuilds every row from the bank, then makes `select` current; -1 selects nothing. Clearing the
// list loses the current row, so a caller that wants to keep it passes the number it read
// beforehand. An effect "tir" on voice 1 with 12 lines reads "tir (voix 2, 12 lignes)".
void EffectsPage::refreshList(int select)
{
    m_ui.ListEffets->clear();
    for (const BankEffect& effect : m_bank.effects)
        m_ui.ListEffets->addItem(QStringLiteral("%1 (%2, %3 lignes)")
                                     .arg(fromText(effect.name), kChannelNames[effect.voice])
                                     .arg(effect.lines.count()));
    m_ui.ListEffets->setCurrentRow(select);
    showEffect();
}

// Brings the name, the channel and the buttons in line with the selection. With no effect
// selected, the controls that need one are disabled; those for a new effect, the melody and the
// bank stay usable.
void EffectsPage::showEffect()
{
    const BankEffect* effect = selected();
    m_ui.EditNomEffet->setText(effect ? fromText(effect->name) : QString());
    // The box's index is stored and read as the voice number, so its entries must keep the order
    // of kChannelNames.
    m_ui.ComboCanalEffet->setCurrentIndex(effect ? effect->voice : 0);
    for (QWidget* control : std::initializer_list<QWidget*>{m_ui.EditNomEffet, m_ui.ComboCanalEffet, m_ui.BoutonReprendreVoix,
                                                            m_ui.BoutonEditerEffet, m_ui.BoutonSupprimerEffet,
                                                            m_ui.BoutonEcouterEffet, m_ui.BoutonDeclencherEffet})
        control->setEnabled(effect != nullptr);
}

void EffectsPage::refreshSongs()
{
    QStringList songs;
    for (const BankFileSong& song : m_bank.songs)
        songs << QStringLiteral("%1 (%2)").arg(fromText(song.name), ShownFileName(song.path));
    m_ui.LabelChansonsBanque->setText(songs.isEmpty()
                                          ? QStringLiteral("Aucune chanson dans la banque : ajoutez-y la chanson ouverte, "
                                                           "une fois enregistrée.")
                                          : QStringLiteral("Chansons de la banque : %1").arg(songs.join(QStringLiteral(", "))));
}

void EffectsPage::status(const QString& text)
{
    m_window->statusBar()->showMessage(text);
}

void EffectsPage::BoutonNouvelEffetClick()
{
    const int voice = ActiveVoice(m_doc);
    if (voice < 0) {
        m_services.showMessage(m_window, QStringLiteral("Cliquez d'abord dans la liste de voix où l'effet est écrit"));
        return;
    }
    // The name is chosen from the bank as it is before the effect joins it. The new effect goes to
    // the end, which is why the last row is selected next.
    m_bank.effects.push_back(EffectFromVoice(m_doc, voice, NewEffectName(m_bank)));
    refreshList(static_cast<int>(m_bank.effects.size()) - 1);
    status(QStringLiteral("Effet « %1 » pris dans la %2").arg(fromText(m_bank.effects.back().name), kChannelNames[voice]));
}

void EffectsPage::BoutonReprendreVoixClick()
{
    BankEffect* effect = selected();
    const int voice = ActiveVoice(m_doc);
    if (!effect)
        return;
    if (voice < 0) {
        m_services.showMessage(m_window, QStringLiteral("Cliquez d'abord dans la liste de voix où l'effet est écrit"));
        return;
    }
    *effect = EffectFromVoice(m_doc, voice, effect->name);
    // The row shows the channel and the number of lines, so it is rebuilt; the effect keeps its
    // name and its place in the bank.
    refreshList(m_ui.ListEffets->currentRow());
}

void EffectsPage::BoutonEditerEffetClick()
{
    const BankEffect* effect = selected();
    if (!effect)
        return;
    const BankEffect edited = *effect;
    // The effect goes into the voice list of its channel, which becomes the active one: the
    // keys and pads write it there, and "Reprendre la voix active" takes it back.
    if (!m_command(QStringLiteral("Éditer l'effet"), [&] {
            // This replaces the lines that the voice list held, hence the undo name given to the
            // command.
            m_doc.voiceList(edited.voice).assign(edited.lines.lines());
            VoiceMouseDown(m_doc, edited.voice, MouseButton::Left, -1);
        }))
        return;
    // Reached only when the command returned true; otherwise the user stays on this page.
    m_ui.PageControl1->setCurrentIndex(0);
    status(QStringLiteral("L'effet « %1 » est dans la %2 : modifiez-le, puis « Reprendre la voix active »")
               .arg(fromText(edited.name), kChannelNames[edited.voice]));
}

void EffectsPage::BoutonSupprimerEffetClick()
{
    const int row = m_ui.ListEffets->currentRow();
    if (!selected())
        return;
    m_bank.effects.erase(m_bank.effects.begin() + row);
    // The effect that moves up into the freed row is selected, or the new last one. Erasing row 2
    // of three gives min(2, 1) = 1; erasing the only effect gives min(0, -1) = -1, so nothing is
    // selected.
    refreshList(std::min(row, static_cast<int>(m_bank.effects.size()) - 1));
}

void EffectsPage::renameSelected()
{
    BankEffect* effect = selected();
    if (!effect)
        return;
    const std::string name = m_ui.EditNomEffet->text().toStdString();
    if (name == effect->name)
        return;
    const bool taken = BankNameTaken(m_bank, name, effect);
    if (!IsSoundName(name) || taken) {
        m_services.showMessage(m_window, taken ? QStringLiteral("Le nom « %1 » est déjà celui d'un son de la banque").arg(fromText(name))
                                               : QStringLiteral("« %1 » ne peut pas nommer un effet : une lettre, puis des lettres, "
                                                                "des chiffres ou « _ », 40 caractères au plus")
                                                     .arg(m_ui.EditNomEffet->text()));
        // A refused name is replaced in the field by the stored one, so the field and the bank
        // agree again.
        m_ui.EditNomEffet->setText(fromText(effect->name));
        return;
    }
    effect->name = name;
    refreshList(m_ui.ListEffets->currentRow());
}

void EffectsPage::changeChannel(int voice)
{
    if (BankEffect* effect = selected()) {
        // Only the channel changes; the effect's lines stay as they were taken.
        effect->voice = voice;
        refreshList(m_ui.ListEffets->currentRow());
    }
}

// Songs are matched by absolute path, the form in which the bank holds them. Without a match a
// name is made up, but nothing is added to the bank, so repeated calls give the same answer as
// long as the bank and the file name stay the same. The melody preview relies on that: it asks for
// the name once for the bank and once for the song to play.
std::string EffectsPage::openSongName() const
{
    for (const BankFileSong& song : m_bank.songs)
        if (!m_doc.fileName.empty() && song.path == absolute(m_doc.fileName))
            return song.name;
    return NewSongName(m_bank, m_doc.fileName.empty() ? "chanson" : m_doc.fileName);
}

// Holds a copy of the open document, unsaved edits included, and leaves out the bank's other
// songs, so a preview does not read their files.
Bank EffectsPage::previewBank() const
{
    Bank bank;
    bank.ramBase = m_bank.ramBase;
    bank.songs.push_back({openSongName(), m_doc});
    bank.effects = m_bank.effects;
    return bank;
}

Bank EffectsPage::wholeBank() const
{
    Bank bank = LoadBank(m_bank, m_path);
    // The same index is used in both lists, so the loaded songs must keep the order and number of
    // those in m_bank. The open document then replaces what was read from its file, so unsaved
    // edits are exported too.
    for (std::size_t s = 0; s < bank.songs.size(); ++s)
        if (!m_doc.fileName.empty() && m_bank.songs[s].path == absolute(m_doc.fileName))
            bank.songs[s].doc = m_doc;
    return bank;
}

void EffectsPage::playPreview(const std::string& song, std::uint64_t start)
{
    MemorySink vgm;
    // The sound is rendered whole at each call, with every trigger gathered so far; `start` only
    // sets where playing begins.
    os7::RenderConsoleBank(previewBank(), song, m_triggers, vgm);
    if (!m_playback.playRendering(RenderedPlayable(vgm.bytes, Timeline{}), start))
        m_playback.showNotice();
}

void EffectsPage::BoutonEcouterEffetClick()
{
    const BankEffect* effect = selected();
    if (!effect)
        return;
    m_command(QString(), [&] {
        // The single trigger at frame 0 drops those of an earlier melody, and clearing
        // m_melodyPlays makes a later trigger play its effect alone instead of resuming the
        // melody.
        m_triggers = {{0, effect->name}};
        m_melodyPlays = false;
        playPreview("", 0);
        status(QStringLiteral("Écoute de l'effet « %1 » comme sur la console").arg(fromText(effect->name)));
    });
}

void EffectsPage::BoutonJouerAvecEffetsClick()
{
    m_command(QString(), [&] {
        m_triggers.clear();
        m_melodyPlays = true;
        playPreview(openSongName(), 0);
        status(QStringLiteral("Lecture de la mélodie comme sur la console : « Déclencher l'effet » le fait partir"));
    });
}

void EffectsPage::BoutonDeclencherEffetClick()
{
    const BankEffect* effect = selected();
    if (!effect)
        return;
    // With no melody preview under way there is nothing to lay the effect over, so it is played
    // alone.
    if (!m_melodyPlays || !m_playback.playing()) {
        BoutonEcouterEffetClick();
        return;
    }
    // From the frame after the one the output plays (the start of its block): the console would
    // start it at its next NMI.
    const std::uint64_t at = m_playback.engine().blockPosition();
    // The division drops the part of the frame already begun. With frames of 735 samples, position
    // 8000 lies in frame 10, so the effect starts at frame 11.
    const std::uint64_t frame = at / VgmFrameSamples(m_doc.tempo.pal) + 1;
    m_command(QString(), [&] {
        // Earlier triggers are kept, so the new rendering matches the old one up to this frame,
        // and playing goes on from the same sample with the new effect ahead of it.
        m_triggers.push_back({frame, effect->name});
        playPreview(openSongName(), at);
        status(QStringLiteral("Effet « %1 » déclenché à la trame %2").arg(fromText(effect->name)).arg(frame));
    });
}

void EffectsPage::BoutonAjouterChansonClick()
{
    if (m_doc.fileName.empty()) {
        m_services.showMessage(m_window, QStringLiteral("Enregistrez d'abord la chanson : la banque la lit dans son fichier"));
        return;
    }
    const std::string path = absolute(m_doc.fileName);
    for (BankFileSong& song : m_bank.songs)
        if (song.path == path) {
            // A song already in the bank is not added twice; only its tempo is brought up to date,
            // and its name stays.
            song.tempo = m_doc.tempo;
            refreshSongs();
            return;
        }
    // The bank keeps the song's path and tempo, not its notes, which are read from the file at
    // export.
    m_bank.songs.push_back({NewSongName(m_bank, path), path, m_doc.tempo});
    refreshSongs();
}

void EffectsPage::BoutonOuvrirBanqueClick()
{
    const QString chosenName = m_services.openFileName(m_window, kBankFilter);
    if (chosenName.isEmpty())
        return;
    const std::string path = SystemPath(chosenName);
    m_command(QString(), [&] {
        // Loaded into a local first, so a file that cannot be read leaves the current bank and its
        // path untouched.
        BankFile bank = LoadBankFile(path, FileKinds::RegularOnly); // a FIFO would hold the window in open()
        // Paths become absolute here because openSongName, wholeBank and the adding of a song
        // compare them as text with the document's absolute path.
        for (BankFileSong& song : bank.songs)
            song.path = absolute(BankSongPath(path, song.path));
        m_bank = std::move(bank);
        m_path = path;
        refreshList(m_bank.effects.empty() ? -1 : 0);
        refreshSongs();
        status(QStringLiteral("Banque ouverte : %1 chansons, %2 effets").arg(m_bank.songs.size()).arg(m_bank.effects.size()));
    });
}

void EffectsPage::BoutonEnregistrerBanqueClick()
{
    const QString chosenName = m_services.saveFileName(m_window, kBankFilter);
    if (chosenName.isEmpty())
        return;
    const std::string path = ChosenPath(chosenName, kBankFilter);
    m_command(QString(), [&] {
        // The songs by their path from the bank's folder, so that the folder can move whole.
        BankFile file = m_bank;
        const std::string bankPath = absolute(path);
        // Only the copy gets relative paths; m_bank must keep the absolute ones.
        for (BankFileSong& song : file.songs)
            song.path = BankRelativeSongPath(bankPath, song.path);
        SaveBankFile(file, path);
        // Set after the save, so a failed one leaves the former path in place.
        m_path = path;
        status(QStringLiteral("Banque enregistrée : %1").arg(ShownFileName(path)));
    });
}

void EffectsPage::BoutonExporterBanqueClick()
{
    const QString chosenName = m_services.saveFileName(m_window, kModuleFilter);
    if (chosenName.isEmpty())
        return;
    const std::string path = ChosenPath(chosenName, kModuleFilter);
    m_command(QString(), [&] {
        // The header beside the module, of the same name: sons.s and sons.h.
        const std::string header = headerBeside(path);
        // The songs are read and the module is made before either output is opened, so an error
        // here leaves the files on the disk alone.
        const BankModule made = GenerateBank(wholeBank(), HeaderGuard(header));
        // Both whole on the disk before either replaces its file: a module beside an old header
        // would play other sounds than the game asks for.
        FileWriter module(path, WriteFailure::Create), headerFile(header, WriteFailure::Create);
        const std::string moduleText = JoinLines(made.module), headerText = JoinLines(made.header);
        module.write(moduleText.data(), moduleText.size());
        headerFile.write(headerText.data(), headerText.size());
        // Neither commit may move above the second push: that push can still fail, and the module
        // must not have replaced its file by then.
        module.push();
        headerFile.push();
        module.commit();
        headerFile.commit();
        status(QStringLiteral("Module de la banque enregistré : %1 octets, %2 sons, %3 zones de son (%4 et %5)")
                   .arg(made.bytes)
                   .arg(made.sounds.size())
                   .arg(made.areas)
                   .arg(ShownFileName(path), ShownFileName(header)));
    });
}
