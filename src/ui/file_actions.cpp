/*
 * Carries file paths between the system's bytes, kept in std::string, and Qt's text, kept in
 * QString. Dropped files and dialog choices become bytes for opening, while the Shown functions
 * make text for display that should not be turned back into a path.
 */
#include "file_actions.h"
#include "form_services.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "files/text_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

std::string DroppedFile(const QMimeData* data)
{
    // A null `data` counts as a drop without files.
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // The encoded path holds the name's own bytes (%E9 for a Latin-1 "é"); toLocalFile()
        // would read them as UTF-8 and lose those that are not.
        const std::string path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
        if (sonorak::KindOfFile(path) != sonorak::OpenedKind::None)
            return path;
    }
    return {};
}

QString ShownPath(const std::string& path)
{
    // A name that is not UTF-8 is most likely Latin-1, as the window shows lines: "été.mus"
    // rather than "\uFFFDt\uFFFD.mus". Only shown; the bytes stay as they are.
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString decoded = QFile::decodeName(bytes);
    // The round trip is the test: bytes lost in decoding do not come back the same, and the name
    // is then read as Latin-1.
    return QFile::encodeName(decoded) == bytes ? decoded : QString::fromLatin1(bytes);
}

QString ShownFileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return ShownPath(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return path;
    std::error_code failed;
    const std::string folder = std::filesystem::current_path(failed).string();
    return failed ? path : folder + "/" + path;
}

std::string SystemPath(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    // lstat() does not follow links, so a link whose target is gone still counts as an existing
    // name and is taken as it stands.
    if (!path.contains(QChar::ReplacementCharacter) || ::lstat(encoded.constData(), &info) == 0)
        return encoded.toStdString();
    std::string resolved;
    const QStringList parts = path.split(QLatin1Char('/'));
    // "/a/b" splits into "", "a" and "b"; the slash added from the second part on restores the
    // leading one.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        std::string bytes = QFile::encodeName(part).toStdString();
        if (part.contains(QChar::ReplacementCharacter)) {
            // An empty `resolved` means the root after a leading slash, or the current folder for
            // the first part.
            const std::string folder = resolved.empty() ? (i > 0 ? "/" : ".") : resolved;
            if (DIR* entries = ::opendir(folder.c_str())) {
                int matches = 0;
                std::string found;
                // Counting goes on past the first match, so two entries shown alike leave the part
                // as typed.
                while (const dirent* entry = ::readdir(entries))
                    if (QFile::decodeName(entry->d_name) == part && matches++ == 0)
                        found = entry->d_name;
                ::closedir(entries);
                if (matches == 1)
                    bytes = found;
            }
        }
        if (i > 0)
            resolved += '/';
        resolved += bytes;
    }
    return resolved;
}

std::string ChosenPath(const QString& path, const QString& filter)
{
    return sonorak::WithDefaultExtension(SystemPath(path), FilterExtension(filter).toStdString());
}
