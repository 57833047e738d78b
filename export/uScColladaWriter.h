// The COLLADA 1.4 text writer: small line writers that append fixed blocks of
// lines to a document, the id rule, the creation-time text and document saving.
// The writers decide nothing about meshes; ids, counts and number texts come
// from the caller.
#pragma once

#include <QDateTime>

#include <string>
#include <string_view>

// The lines of one document, kept as the bytes that will be saved: a UTF-8
// byte-order mark, then every line ended by CR LF.
class TColladaLines {
public:
    TColladaLines();
    // Appends `blanks` blanks, the text and CR LF (the text is not escaped).
    void Add(int blanks, std::string_view text);
    void Add(std::string_view text) { Add(0, text); }
    // The whole document as saved, byte-order mark included.
    std::string_view Bytes() const { return Data; }
    // The lines without the byte-order mark.
    std::string_view Text() const;
    std::size_t LineCount() const { return Lines; }
    // Room for `extra` more bytes (large number texts are copied in once).
    void Reserve(std::size_t extra);

    // Piecewise building of one line, for the writers: Begin, pieces, End.
    void Begin(int blanks);
    void Raw(std::string_view text) { Data += text; }
    void Escaped(std::string_view text); // with &, <, >, " and ' as XML references
    void Int(long long value);
    void End();

private:
    std::string Data;
    std::size_t Lines = 0;
};

inline constexpr std::string_view kColladaNamespace =
    "http://www.collada.org/2005/11/COLLADASchema";

// Id rule: the file-name part of `text` (after the last backslash or colon),
// without its extension (from its last full stop on), with every ".", " " and "/"
// replaced by "_". A forward slash is not a folder separator here, so relative
// names keep their folder steps: "../tex/wood.png" gives "___tex_wood".
std::string MakeColladaId(std::string_view text);
// The document id of an export: MakeColladaId of its base file name without the
// folder, whichever separator the folder uses ("/home/u/model" gives "model").
std::string ColladaDocId(std::string_view baseName);
// "yyyy-mm-ddThh:nn:ss" (24-hour clock); digits whatever the locale.
std::string ColladaTimeText(const QDateTime& time);
// The local time now in that form; taken once per document.
std::string ColladaCreationTime();

// Header H1-H11; `time` goes into both created and modified.
void WriteColladaHeader(TColladaLines& lines, std::string_view author, std::string_view time);
// Effect block; the texture lines only when imgId is not empty.
void WriteEffect(TColladaLines& lines, std::string_view matName, std::string_view imgId);
// Image block; nothing when path is empty.
void WriteImage(TColladaLines& lines, std::string_view imgId, std::string_view path);
void WriteMaterial(TColladaLines& lines, std::string_view matName);
void WriteGeometryStart(TColladaLines& lines, std::string_view geoId);
// `text` holds `count` groups of three numbers (two for the map), each number
// preceded by one blank.
void WritePositionsSource(
    TColladaLines& lines, std::string_view geoId, std::string_view text, long long count);
void WriteNormalsSource(
    TColladaLines& lines, std::string_view geoId, std::string_view text, long long count);
void WriteMapSource(
    TColladaLines& lines, std::string_view geoId, std::string_view text, long long count);
void WriteVertices(TColladaLines& lines, std::string_view geoId);
void WriteTriangles(TColladaLines& lines, std::string_view geoId, std::string_view matName,
    long long count, std::string_view text);
void WriteGeometryEnd(TColladaLines& lines);
// Node start with the node's uniform scale (the export's "Scale").
void WriteNodeStart(
    TColladaLines& lines, std::string_view nodeId, std::string_view geoId, double scale);
// One material binding; the texture-coordinate binding only when imgId is not empty.
void WriteInstanceMaterial(TColladaLines& lines, std::string_view matName, std::string_view imgId);
void WriteNodeEnd(TColladaLines& lines);
void WriteColladaFooter(TColladaLines& lines);

// The library lines around each kind of block.
void WriteLibraryEffectsStart(TColladaLines& lines);
void WriteLibraryEffectsEnd(TColladaLines& lines);
void WriteLibraryImagesStart(TColladaLines& lines);
void WriteLibraryImagesEnd(TColladaLines& lines);
void WriteLibraryMaterialsStart(TColladaLines& lines);
void WriteLibraryMaterialsEnd(TColladaLines& lines);
void WriteLibraryGeometriesStart(TColladaLines& lines);
void WriteLibraryGeometriesEnd(TColladaLines& lines);
// "<library_visual_scenes>" and the visual scene "Scene" opening, and their ends.
void WriteVisualScenesStart(TColladaLines& lines);
void WriteVisualScenesEnd(TColladaLines& lines);

// Writes the document through a temporary file renamed over `fileName`; raises
// TScError (the previous file is kept) when it cannot.
void SaveColladaDocument(const TColladaLines& lines, const std::string& fileName);
