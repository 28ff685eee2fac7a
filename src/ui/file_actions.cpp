#include "file_actions.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <system_error>

OpenedKind KindOfFile(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return OpenedKind::None;
    std::string suffix = path.substr(dot + 1);
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (suffix == "mus")
        return OpenedKind::Song;
    if (suffix == "voi")
        return OpenedKind::Voice;
    if (suffix == "mid" || suffix == "midi")
        return OpenedKind::Midi;
    if (suffix == "vgm" || suffix == "vgz")
        return OpenedKind::Vgm;
    return OpenedKind::None;
}

std::string DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // The encoded path holds the name's own bytes (%E9 for a Latin-1 "é"); toLocalFile()
        // would read them as UTF-8 and lose those that are not.
        const std::string path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
        if (KindOfFile(path) != OpenedKind::None)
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
