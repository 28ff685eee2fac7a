#pragma once
// Every key the editor keeps in its settings (QSettings), in one place: what the window
// remembers between runs. Nothing of the document is kept here.
#include <QString>

namespace preferences {

inline const QString kGeometry = "fenetre/geometrie";
inline const QString kPreview = "lecture/ecouterNotes";       // "Ecouter les notes"
inline const QString kConsole = "lecture/ecouterConsole";     // play as the console plays
inline const QString kExactTempo = "tempo/precis";            // "Tempo précis"
inline const QString kRecentFiles = "fichiers/recents";
// The folder a file dialog last used, for the files of `extension` ("mus", "wav" ...).
inline QString LastFolderKey(const QString& extension) { return "dossiers/" + extension; }

} // namespace preferences
