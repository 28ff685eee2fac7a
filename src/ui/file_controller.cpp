#include "file_controller.h"

#include "file_actions.h"
#include "form_services.h"
#include "preferences.h"

#include "audio/audio_export.h"
#include "editor/document.h"
#include "editor/history.h"
#include "editor/voice_selection.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "files/voice_file.h"
#include "import/midi_file.h"
#include "import/midi_import.h"
#include "import/vgm_import.h"
#include "export/cvbasic.h"

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeData>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>

using namespace sonorak;

namespace {

const QString kSongFilter = "Melodie (*.mus)|*.MUS";
const QString kVoiceFilter = "Voix (*.voi)|*.VOI";
const QString kCodeFilter = "Code (*.s)|*.s";
const QString kMidiFilter = "Fichier MIDI (*.mid)|*.MID";
const QString kVgmFilter = "Fichier VGM (*.vgm *.vgz)|*.vgm;*.vgz";
const QString kCvbasicFilter = "Musique CVBasic (*.bas)|*.bas";
// The label says which rendering is written: the editor's, or the console's ("Écouter comme la
// console"), as "Jouer" plays it.
const QString kAudioFilter = "Son de l'éditeur (*.wav *.flac *.ogg)|*.wav;*.flac;*.ogg";
const QString kConsoleAudioFilter = "Son de la console (*.wav *.flac *.ogg)|*.wav;*.flac;*.ogg";

} // namespace

FileController::FileController(QMainWindow& window, QMenu& recentMenu, Document& doc, History& history,
                               FormServices& services, Command command)
    : m_window(window), m_doc(doc), m_history(history), m_services(services),
      m_command(std::move(command)), m_recent(recentMenu, [this](const std::string& path) {
          if (maybeSave())
              openSong(path);
      })
{
}

QString FileController::fileName() const
{
    return ShownPath(m_doc.fileName);
}

QString FileController::documentName() const
{
    return m_doc.fileName.empty() ? QStringLiteral("Sans titre") : ShownFileName(m_doc.fileName);
}

void FileController::proposeName() const
{
    m_services.proposeName(FilterExtension(kSongFilter), fileName());
}

void FileController::showStatus(const QString& text)
{
    m_window.statusBar()->showMessage(text);
}

// ---- The song ----

void FileController::open()
{
    if (!maybeSave())
        return;
    const QString path = m_services.openFileName(&m_window, kSongFilter);
    if (!path.isEmpty())
        openSong(ChosenPath(path, kSongFilter));
}

void FileController::openSong(const std::string& path)
{
    if (!m_command(QStringLiteral("l'ouverture de %1").arg(ShownFileName(path)), [&] {
            LoadSong(m_doc, path, FileKinds::RegularOnly);
            m_doc.fileName = path;
        }))
        return;
    savedAs(path);
    emit opened();
    tellLeftBackups(path);
}

// Says where the old bytes are when an earlier save of `path` was killed while it wrote them.
void FileController::tellLeftBackups(const std::string& path)
{
    for (const std::string& text : LeftBackupTexts(path))
        m_services.showMessage(&m_window, QString::fromUtf8(text.c_str()));
}

// The lines as they are now are the song's file, which goes first in the recent files.
void FileController::savedAs(const std::string& path)
{
    m_history.markSaved();
    m_recent.remember(path);
    emit saved();
}

bool FileController::save()
{
    const QString chosen = m_services.saveFileName(&m_window, kSongFilter);
    if (chosen.isEmpty())
        return false;
    return saveTo(ChosenPath(chosen, kSongFilter));
}

// Into the song's own file, written carefully as every save; a song without one asks for it.
bool FileController::saveQuickly()
{
    return m_doc.fileName.empty() ? save() : saveTo(m_doc.fileName);
}

// The song into `file`, which becomes its file.
bool FileController::saveTo(std::string file)
{
    tellLeftBackups(file);
    if (!m_command({}, [&] { SaveSong(m_doc, file); }))
        return false;
    m_doc.fileName = std::move(file);
    savedAs(m_doc.fileName);
    showStatus(QStringLiteral("Enregistré dans %1").arg(fileName()));
    return true;
}

bool FileController::maybeSave()
{
    if (!m_history.modified())
        return true;
    switch (m_services.askToSave(&m_window, documentName())) {
    case FormServices::SaveChoice::Save:
        return saveQuickly();
    case FormServices::SaveChoice::Discard:
        return true;
    case FormServices::SaveChoice::Cancel:
        break;
    }
    return false;
}

// ---- A voice ----

void FileController::saveVoice()
{
    const QString path = m_services.saveFileName(&m_window, kVoiceFilter);
    if (!path.isEmpty())
        m_command({}, [&] { SaveActiveVoice(m_doc, ChosenPath(path, kVoiceFilter)); });
}

void FileController::loadVoice()
{
    const QString path = m_services.openFileName(&m_window, kVoiceFilter);
    if (!path.isEmpty())
        m_command(QStringLiteral("le chargement de la voix"),
                  [&] { LoadActiveVoice(m_doc, ChosenPath(path, kVoiceFilter), FileKinds::RegularOnly); });
}

// A voice file goes into the active voice list, as "Charger la voix" does; into "Voix 1",
// made the active one, when none is.
void FileController::loadVoiceFile(const std::string& path)
{
    m_command(QStringLiteral("le chargement de la voix"), [&] {
        if (ActiveVoice(m_doc) < 0)
            VoiceMouseDown(m_doc, 0, MouseButton::Left, -1);
        LoadActiveVoice(m_doc, path, FileKinds::RegularOnly);
    });
}

// ---- A MIDI file ----

// The parts of a MIDI file the user picks become the song: the voice lists, the slots and the
// melody lists replaced by the import's arrangement, the tempo exact at the file's speed. One
// undo step; like "Ouvrir..", it asks first about unsaved work. The status bar says it in one line, with the whole report a click away.
void FileController::importMidi()
{
    if (!maybeSave())
        return;
    const QString path = m_services.openFileName(&m_window, kMidiFilter);
    if (!path.isEmpty())
        importMidiFile(ChosenPath(path, kMidiFilter));
}

void FileController::importMidiFile(const std::string& path)
{
    std::string bytes;
    std::vector<ChannelSummary> channels;
    if (!m_command({}, [&] {
            bytes = ReadMidiBytes(path);
            channels = SummariseMidi(bytes);
        }))
        return;
    ImportOptions options;
    if (!m_services.chooseMidiParts(&m_window, channels, options))
        return;
    options.pal = m_doc.tempo.pal;
    ImportResult result;
    if (!m_command(QStringLiteral("l'import de %1").arg(ShownFileName(path)), [&] {
            result = ImportMidi(bytes, options);
            ApplyMidiImport(m_doc, result, options.pal);
            m_doc.fileName.clear(); // a new song, never saved over the one it replaces
        }))
        return;
    tellImported(path, ImportSummary(result.report), ImportReportLines(result.report));
}

void FileController::tellImported(const std::string& path, const std::string& summary,
                                  const std::vector<std::string>& lines)
{
    QStringList report;
    for (const std::string& line : lines)
        report << QString::fromUtf8(line.c_str());
    emit fileImported(QStringLiteral("Import de %1 : %2").arg(ShownFileName(path), QString::fromUtf8(summary.c_str())),
                      report);
}

// ---- A VGM file ----

// A VGM file of one SN76489 becomes the song as a MIDI file does, at the tempo of its rows, PAL
// when it was recorded at 50 Hz, its loop the melody's. One undo step.
void FileController::importVgm()
{
    if (!maybeSave())
        return;
    const QString path = m_services.openFileName(&m_window, kVgmFilter);
    if (!path.isEmpty())
        importVgmFile(ChosenPath(path, kVgmFilter));
}

void FileController::importVgmFile(const std::string& path)
{
    VgmImportResult result;
    if (!m_command(QStringLiteral("l'import de %1").arg(ShownFileName(path)), [&] {
            result = ImportVgm(ReadFileBytes(path, FileKinds::RegularOnly));
            ApplyVgmImport(m_doc, result);
            m_doc.fileName.clear(); // a new song, never saved over the one it replaces
        }))
        return;
    tellImported(path, VgmImportSummary(result.report), VgmImportReportLines(result.report));
}

// ---- The code and the audio ----

void FileController::saveCode(const QByteArray& text)
{
    const QString path = m_services.saveFileName(&m_window, kCodeFilter);
    if (path.isEmpty())
        return;
    m_command({}, [&] {
        WriteFileReplacing(ChosenPath(path, kCodeFilter), JoinLines(SplitLines(text.toStdString())),
                           WriteFailure::Create);
    });
}

// The melody, or the pattern when the pattern editor is shown, as a WAV, FLAC or Ogg file by
// the name's extension; a long rendering shows its progress and can be cancelled, and a
// cancelled or failed export leaves no file.
void FileController::exportAudio(bool pattern, bool console)
{
    // A melody that loops is recorded as it is heard: the intro, the loop so many times, a fade.
    AudioLoops loops{Preferences::audioLoops(), Preferences::audioFadeSeconds()};
    if (!pattern && m_doc.ending.kind == MelodyEnding::Kind::Loop) {
        if (!m_services.chooseAudioLoops(&m_window, loops))
            return;
        Preferences::setAudioLoops(loops.loops, loops.fadeSeconds);
    }
    const QString& filter = console ? kConsoleAudioFilter : kAudioFilter;
    const QString chosen = m_services.saveFileName(&m_window, filter);
    if (chosen.isEmpty())
        return;
    const std::string path = ChosenPath(chosen, filter);
    QProgressDialog progress(QStringLiteral("Exportation de %1 (%2) vers %3…")
                                 .arg(pattern ? QStringLiteral("la pattern") : QStringLiteral("la mélodie"),
                                      console ? QStringLiteral("son de la console") : QStringLiteral("son de l'éditeur"),
                                      QFileInfo(chosen).fileName()),
                             QStringLiteral("Annuler"), 0, 1000, &m_window);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    bool written = false;
    m_command({}, [&] {
        const AudioSource source = console ? (pattern ? AudioSource::ConsolePattern : AudioSource::ConsoleMelody)
                                           : (pattern ? AudioSource::Pattern : AudioSource::Melody);
        written = ExportAudio(
            m_doc, source, path,
            [&](double done) {
                progress.setValue(static_cast<int>(done * 1000));
                return !progress.wasCanceled();
            },
            loops);
    });
    const bool cancelled = progress.wasCanceled(); // reset() forgets it
    progress.reset();
    if (written)
        showStatus(QStringLiteral("Son écrit dans %1").arg(ShownPath(path)));
    else if (cancelled)
        showStatus(QStringLiteral("Exportation annulée"));
}

// The rows are written whole or not at all; what they cannot say is behind "Détails…".
void FileController::exportCvbasic(bool pattern)
{
    const QString chosen = m_services.saveFileName(&m_window, kCvbasicFilter);
    if (chosen.isEmpty())
        return;
    const std::string path = ChosenPath(chosen, kCvbasicFilter);
    CvbasicMusic music;
    if (!m_command({}, [&] {
            CvbasicOptions options;
            options.pattern = pattern;
            music = ExportCvbasic(m_doc, options);
            WriteFileReplacing(path, JoinLines(music.lines), WriteFailure::Create);
        }))
        return;
    const QString written = QStringLiteral("Musique CVBasic écrite dans %1").arg(ShownPath(path));
    if (music.warnings.empty()) {
        showStatus(written);
        return;
    }
    QStringList warnings;
    for (const std::string& line : music.warnings)
        warnings << QString::fromUtf8(line.c_str());
    emit cvbasicExported(written + QStringLiteral(", ") +
                             (warnings.size() == 1 ? QStringLiteral("1 remarque") : QStringLiteral("%1 remarques").arg(warnings.size())),
                         warnings);
}

// ---- Files from the command line and the desktop ----

void FileController::openFile(const std::string& path)
{
    switch (KindOfFile(path)) {
    case OpenedKind::Song:
        if (maybeSave())
            openSong(path);
        break;
    case OpenedKind::Voice:
        loadVoiceFile(path);
        break;
    case OpenedKind::Midi:
        if (maybeSave())
            importMidiFile(path);
        break;
    case OpenedKind::Vgm:
        if (maybeSave())
            importVgmFile(path);
        break;
    case OpenedKind::None:
        showStatus(QStringLiteral("« %1 » n'est ni une mélodie (.mus), ni une voix (.voi), ni un fichier MIDI (.mid) "
                                  "ou VGM (.vgm, .vgz)")
                       .arg(ShownFileName(path)));
        break;
    }
}

void FileController::dragEnter(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void FileController::drop(QDropEvent* event)
{
    const std::string path = DroppedFile(event->mimeData());
    if (path.empty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over, so the question about unsaved work never holds the
    // program the file came from.
    QTimer::singleShot(0, this, [this, path] { openFile(path); });
}
