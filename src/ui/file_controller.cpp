#include "file_controller.h"

#include "file_actions.h"
#include "form_services.h"

#include "audio/audio_export.h"
#include "editor/document.h"
#include "editor/history.h"
#include "editor/voice_selection.h"
#include "files/song_file.h"
#include "files/text_file.h"
#include "files/voice_file.h"
#include "import/midi_file.h"
#include "import/midi_import.h"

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
const QString kAudioFilter = "Son (*.wav *.flac *.ogg)|*.wav;*.flac;*.ogg";

// The chosen file as the system names it, with the filter's extension added to a name typed
// without one (a module saved as "tune" must not later open as a song).
std::string chosenPath(const QString& path, const QString& filter)
{
    return WithDefaultExtension(QFile::encodeName(path).toStdString(), FilterExtension(filter).toStdString());
}

} // namespace

FileController::FileController(QMainWindow& window, QMenu& recentMenu, Document& doc, History& history,
                               FormServices& services, Command command)
    : m_window(window), m_doc(doc), m_history(history), m_services(services),
      m_command(std::move(command)), m_recent(recentMenu, [this](const QString& path) {
          if (maybeSave())
              openSong(path);
      })
{
}

QString FileController::fileName() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_doc.fileName));
}

QString FileController::documentName() const
{
    return m_doc.fileName.empty() ? QStringLiteral("Sans titre") : QFileInfo(fileName()).fileName();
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
        openSong(QString::fromLocal8Bit(chosenPath(path, kSongFilter).c_str()));
}

void FileController::openSong(const QString& path)
{
    const std::string file = QFile::encodeName(path).toStdString();
    if (!m_command(QStringLiteral("l'ouverture de %1").arg(QFileInfo(path).fileName()), [&] {
            LoadSong(m_doc, file);
            m_doc.fileName = file;
        }))
        return;
    savedAs(path);
    emit opened();
}

// The lines as they are now are the song's file, which goes first in the recent files.
void FileController::savedAs(const QString& path)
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
    return saveTo(chosenPath(chosen, kSongFilter));
}

// Into the song's own file, written carefully as every save; a song without one asks for it.
bool FileController::saveQuickly()
{
    return m_doc.fileName.empty() ? save() : saveTo(m_doc.fileName);
}

// The song into `file`, which becomes its file.
bool FileController::saveTo(std::string file)
{
    if (!m_command({}, [&] { SaveSong(m_doc, file); }))
        return false;
    m_doc.fileName = std::move(file);
    savedAs(fileName());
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
        m_command({}, [&] { SaveActiveVoice(m_doc, chosenPath(path, kVoiceFilter)); });
}

void FileController::loadVoice()
{
    const QString path = m_services.openFileName(&m_window, kVoiceFilter);
    if (!path.isEmpty())
        m_command(QStringLiteral("le chargement de la voix"),
                  [&] { LoadActiveVoice(m_doc, chosenPath(path, kVoiceFilter)); });
}

// A voice file goes into the active voice list, as "Charger la voix" does; into "Voix 1",
// made the active one, when none is.
void FileController::loadVoiceFile(const QString& path)
{
    m_command(QStringLiteral("le chargement de la voix"), [&] {
        if (ActiveVoice(m_doc) < 0)
            VoiceMouseDown(m_doc, 0, MouseButton::Left, -1);
        LoadActiveVoice(m_doc, QFile::encodeName(path).toStdString());
    });
}

// ---- A MIDI file ----

// The parts of a MIDI file the user picks become the song: the voice lists, the slots and the
// melody lists replaced by the import's arrangement, the tempo exact at the file's speed. One
// undo step. The status bar says it in one line, with the whole report a click away.
void FileController::importMidi()
{
    const QString path = m_services.openFileName(&m_window, kMidiFilter);
    if (!path.isEmpty())
        importMidiFile(QFile::decodeName(QByteArray::fromStdString(chosenPath(path, kMidiFilter))));
}

void FileController::importMidiFile(const QString& path)
{
    std::string bytes;
    std::vector<ChannelSummary> channels;
    if (!m_command({}, [&] {
            bytes = ReadMidiBytes(QFile::encodeName(path).toStdString());
            channels = SummariseMidi(bytes);
        }))
        return;
    ImportOptions options;
    if (!m_services.chooseMidiParts(&m_window, channels, options))
        return;
    options.pal = m_doc.tempo.pal;
    ImportResult result;
    if (!m_command(QStringLiteral("l'import de %1").arg(QFileInfo(path).fileName()), [&] {
            result = ImportMidi(bytes, options);
            ApplyMidiImport(m_doc, result, options.pal);
            m_doc.fileName.clear(); // a new song, never saved over the one it replaces
        }))
        return;
    QStringList report;
    for (const std::string& line : ImportReportLines(result.report))
        report << QString::fromUtf8(line.c_str());
    emit midiImported(QStringLiteral("Import de %1 : %2")
                          .arg(QFileInfo(path).fileName(), QString::fromUtf8(ImportSummary(result.report).c_str())),
                      report);
}

// ---- The code and the audio ----

void FileController::saveCode(const QByteArray& text)
{
    const QString path = m_services.saveFileName(&m_window, kCodeFilter);
    if (path.isEmpty())
        return;
    m_command({}, [&] {
        WriteFileReplacing(chosenPath(path, kCodeFilter), JoinLines(SplitLines(text.toStdString())),
                           WriteFailure::Create);
    });
}

// The melody, or the pattern when the pattern editor is shown, as a WAV, FLAC or Ogg file by
// the name's extension; a long rendering shows its progress and can be cancelled, and a
// cancelled or failed export leaves no file.
void FileController::exportAudio(bool pattern)
{
    const QString chosen = m_services.saveFileName(&m_window, kAudioFilter);
    if (chosen.isEmpty())
        return;
    const std::string path = chosenPath(chosen, kAudioFilter);
    QProgressDialog progress(QStringLiteral("Exportation de %1 vers %2…")
                                 .arg(pattern ? QStringLiteral("la pattern") : QStringLiteral("la mélodie"),
                                      QFileInfo(chosen).fileName()),
                             QStringLiteral("Annuler"), 0, 1000, &m_window);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    bool written = false;
    m_command({}, [&] {
        written = ExportAudio(m_doc, pattern ? AudioSource::Pattern : AudioSource::Melody, path, [&](double done) {
            progress.setValue(static_cast<int>(done * 1000));
            return !progress.wasCanceled();
        });
    });
    const bool cancelled = progress.wasCanceled(); // reset() forgets it
    progress.reset();
    if (written)
        showStatus(QStringLiteral("Son écrit dans %1").arg(QString::fromLocal8Bit(path.c_str())));
    else if (cancelled)
        showStatus(QStringLiteral("Exportation annulée"));
}

// ---- Files from the command line and the desktop ----

void FileController::openFile(const QString& path)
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
        importMidiFile(path);
        break;
    case OpenedKind::None:
        showStatus(QStringLiteral("« %1 » n'est ni une mélodie (.mus), ni une voix (.voi), ni un fichier MIDI (.mid)")
                       .arg(QFileInfo(path).fileName()));
        break;
    }
}

void FileController::dragEnter(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FileController::drop(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over, so the question about unsaved work never holds the
    // program the file came from.
    QTimer::singleShot(0, this, [this, path] { openFile(path); });
}
