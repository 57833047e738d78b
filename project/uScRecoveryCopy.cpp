#include "project/uScRecoveryCopy.h"

#include "core/uFileUtil.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "sculptfiles/uScObjectXml.h"

#include <QDateTime>
#include <QString>

#include <pugixml.hpp>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kDocumentEnd = "</document>\r\n";
// The record is a few lines; the file name inside it is escaped, at most six
// bytes per character of a path of 4096.
constexpr std::size_t kMaxRecordSize = 32u << 10;
constexpr const char* kRecordVersion = "1";

// zlib's CRC-32 takes at most 4 GiB per call.
std::uint32_t Crc32(std::string_view bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n);
        bytes.remove_prefix(n);
    }
    return static_cast<std::uint32_t>(crc);
}

std::string Hex8(std::uint32_t v)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::string IsoTime(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

TRecoverySnapshot TakeRecoverySnapshot(const TScObjects& project, TRecoveryInfo info)
{
    TRecoverySnapshot snapshot;
    snapshot.Project = TakeProjectXmlSnapshot(project, info.ProjectFile, true);
    info.Objects = static_cast<int>(snapshot.Project.Objects.size());
    snapshot.Info = std::move(info);
    return snapshot;
}

std::string RecoveryCopyText(const TRecoverySnapshot& snapshot)
{
    std::string text = ProjectXmlText(snapshot.Project);
    // The record goes in front of the document's end tag, which the writer puts last.
    if (text.size() >= kDocumentEnd.size() &&
        std::string_view(text).substr(text.size() - kDocumentEnd.size()) == kDocumentEnd)
        text.resize(text.size() - kDocumentEnd.size());
    const TRecoveryInfo& info = snapshot.Info;
    const std::size_t length = text.size();
    const std::uint32_t crc = Crc32(text);
    text += "<" + std::string(kRecoveryElement) + " version=\"" + kRecordVersion + "\" length=\"" +
        std::to_string(length) + "\" crc32=\"" + Hex8(crc) + "\" time=\"" + IsoTime(info.TimeMs) +
        "\" modified=\"" + (info.Modified ? "True" : "False") + "\" objects=\"" +
        std::to_string(info.Objects) + "\">\r\n";
    text += XmlElement("file", info.ProjectFile) + "\r\n";
    text += XmlClose(kRecoveryElement) + "\r\n";
    text += kDocumentEnd;
    return text;
}

void WriteRecoveryCopy(const TRecoverySnapshot& snapshot, const std::string& path)
{
    WriteFileAtomically(path, RecoveryCopyText(snapshot));
}

TRecoveryInfo ParseRecoveryCopy(std::string_view bytes)
{
    // Blanks after the end tag are no damage; anything else there is.
    std::size_t end = bytes.size();
    while (end > 0 &&
        (bytes[end - 1] == ' ' || bytes[end - 1] == '\t' || bytes[end - 1] == '\r' ||
            bytes[end - 1] == '\n'))
        --end;
    constexpr std::string_view endTag = "</document>";
    if (end < endTag.size() || bytes.substr(end - endTag.size(), endTag.size()) != endTag)
        throw TScError("The copy is incomplete: it does not end with the project's end.");
    end -= endTag.size();
    const std::string open = "<" + std::string(kRecoveryElement) + " ";
    const std::size_t at = bytes.rfind(open, end);
    if (at == std::string_view::npos || end - at > kMaxRecordSize)
        throw TScError("The copy holds no recovery record.");

    pugi::xml_document doc;
    const std::string_view record = bytes.substr(at, end - at);
    if (!doc.load_buffer(record.data(), record.size(), pugi::parse_default, pugi::encoding_utf8))
        throw TScError("The copy's recovery record is malformed.");
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), kRecoveryElement) != 0)
        throw TScError("The copy's recovery record is malformed.");
    if (std::strcmp(root.attribute("version").value(), kRecordVersion) != 0)
        throw TScError("The copy was written by another version of the editor.");

    long long length = -1;
    if (!ParseInt(root.attribute("length").value(), length) || length != static_cast<long long>(at))
        throw TScError("The copy is damaged: its length is not the recorded one.");
    if (root.attribute("crc32").value() != Hex8(Crc32(bytes.substr(0, at))))
        throw TScError("The copy is damaged: its content does not match its check sum.");

    TRecoveryInfo info;
    const QDateTime time =
        QDateTime::fromString(QString::fromUtf8(root.attribute("time").value()), Qt::ISODateWithMs);
    if (!time.isValid())
        throw TScError("The copy's recovery record has no valid time.");
    info.TimeMs = time.toMSecsSinceEpoch();
    const std::string_view modified = root.attribute("modified").value();
    if (modified != "True" && modified != "False")
        throw TScError("The copy's recovery record has no valid saved state.");
    info.Modified = modified == "True";
    long long objects = 0;
    if (!ParseInt(root.attribute("objects").value(), objects) || objects < 0 || objects > 1000000)
        throw TScError("The copy's recovery record has no valid object count.");
    info.Objects = static_cast<int>(objects);
    info.ProjectFile = root.child("file").child_value();
    return info;
}

TRecoveryInfo ReadRecoveryCopy(const std::string& path)
{
    // The record follows a project of the largest size a project reader takes.
    return ParseRecoveryCopy(ReadWholeFile(path, kMaxProjectXmlSize + kMaxRecordSize));
}
