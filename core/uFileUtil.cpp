/*
 * Reads a whole file into a string under a size limit, writes a file through QSaveFile so that the
 * target is replaced only by a complete commit, and takes a path's upper-cased extension. Read and
 * write failures become a TScError whose text names the path and the reason. For writes, the
 * reason falls back to errno's text when Qt gives none.
 */
#include "core/uFileUtil.h"

#include "core/uScError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

std::string ReadWholeFile(const std::string& path, std::size_t maxSize)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        throw TScError("Cannot open file \"" + path + "\": " + f.errorString().toStdString());
    const qint64 size = f.size();
    // A negative size is refused like one past maxSize. The buffer is then sized once from it.
    if (size < 0 || static_cast<std::size_t>(size) > maxSize)
        throw TScError("File \"" + path + "\" is too large.");
    std::string data(static_cast<std::size_t>(size), '\0');
    qint64 got = 0;
    // read may return fewer bytes than asked, so the loop repeats until the size is reached. A
    // zero or negative return ends it, and a file that shrank meanwhile is then reported as a read
    // failure.
    while (got < size) {
        const qint64 n = f.read(data.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got != size)
        throw TScError("Cannot read file \"" + path + "\": " + f.errorString().toStdString());
    return data;
}

namespace {

// Qt reports a failed flush ("File too large", "No space left on device") as
// "Unknown error"; the system's own reason is still in errno then.
std::string WriteFailure(const std::string& path, const QFileDevice& f, int err)
{
    std::string reason = f.errorString().toStdString();
    if (err != 0 && (reason.empty() || reason == "Unknown error"))
        reason = std::strerror(err);
    return "Cannot write file \"" + path + "\": " + reason;
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    QSaveFile f(QString::fromStdString(path));
    // errno is cleared before each step, so WriteFailure only sees a value that this step set.
    errno = 0;
    if (!f.open(QIODevice::WriteOnly))
        throw TScError(WriteFailure(path, f, errno));
    errno = 0;
    if (f.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        // The message is built first, from the state the failed write left.
        const std::string message = WriteFailure(path, f, errno);
        f.cancelWriting();
        throw TScError(message);
    }
    errno = 0;
    if (!f.commit())
        throw TScError(WriteFailure(path, f, errno));
}

std::string UpperExt(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "a.b/c" gives "", while "x.tga" gives
    // ".TGA".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext;
}
