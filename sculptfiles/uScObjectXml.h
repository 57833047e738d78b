// The object XML file (one vertex grid with eight decimals per coordinate), the
// `sculpted_prim` element that the project XML embeds, and the small XML line
// builders and number-text parsers that the project readers and writers share.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScPrim.h"
#include "core/uScResult.h"

#include <string>
#include <string_view>

inline constexpr const char* kObjectXmlVersion = "ROSKA PROJECT Object DATA Ver1.0";
// A sculpt grid has at most this many points per axis; readers refuse larger sizes.
inline constexpr int kMaxGridSide = 257;

// Text with & < > " ' replaced by their entities, for element text and attribute values.
std::string XmlEscape(std::string_view text);

// Line builders: one line each, without the line end. Element names are inserted
// as they are; element text is escaped.
std::string XmlOpen(std::string_view name);
std::string XmlClose(std::string_view name);
std::string XmlElement(std::string_view name, std::string_view text);
std::string XmlBoolElement(std::string_view name, bool b);
std::string XmlPairElement(std::string_view name, double a, double b);
std::string XmlTripleElement(std::string_view name, const TDbl3D& v);
// <object stitching_type="Sphere" width="W" height="H" />
std::string XmlObjectLine(TStitchType stitchType, int width, int height);
// <value left="C" top="R">X Y Z</value>
std::string XmlValueLine(int column, int row, const TDbl3D& v);
// <value left="C" top="R" />
std::string XmlEmptyValueLine(int column, int row);

// "1.5 2 -3": exactly three blank-separated numbers, 0 for a part that is not a
// (finite) number; any other count gives (0, 0, 0).
TDbl3D ParseTriple(std::string_view text);
// Exactly two blank-separated numbers, each clamped to [lo, hi]; otherwise both
// become def.
void ParsePair(std::string_view text, double lo, double hi, double def, double& a, double& b);
// The HALKO vector "<x, y, z>": brackets dropped, items split at commas and blanks,
// exactly three items or (0, 0, 0); each component clamped to [lo, hi].
TDbl3D ParseAngleVector(std::string_view text, double lo, double hi);
// True when text has that shape: three items, whatever they hold.
bool IsAngleVector(std::string_view text);

// Stitching type from its name, any letter case; unknown names give SPHERE.
TStitchType StitchTypeFromName(std::string_view name);

// The object XML file text: 8-bit text, CR LF line ends. author is written as the
// (escaped) text of the "author" element.
std::string ObjectXmlText(
    TStitchType stitchType, const TADbl3D& grid, const std::string& author = {});
// Writes the object XML file, replacing an existing file through a temporary file.
// Raises TScError when it cannot be written.
void WriteObjectXml(const std::string& fileName, TStitchType stitchType, const TADbl3D& grid,
    const std::string& author = {});
// Reads an object XML file: the file's stitching type replaces stitchType; the grid
// is fitted uniformly into the sculpt range. Errors are shown as "XML Read Error: "
// with the reason and reading stops; grid then keeps what was read (a 33 x 33 grid
// of zeros when nothing was), and the result says the file was not read and why.
TScReadResult ReadObjectXml(const std::string& fileName, TStitchType& stitchType, TADbl3D& grid);
// The same on file contents in memory.
TScReadResult ReadObjectXmlData(std::string_view bytes, TStitchType& stitchType, TADbl3D& grid);

// The `sculpted_prim` element of a prim (the project file's copy of its grid), every
// line ended by CR LF; the "name" element holds fileName without its folder.
// Empty when the grid has no rows.
std::string SculptedPrimXmlText(
    const std::string& fileName, TStitchType stitchType, const TADbl3D& grid);

// Brings the grid into the sculpt range: uniformly scaled and centred when its
// largest extent exceeds the range, otherwise axes that stick out are shifted.
void FitGridUniform(TADbl3D& grid, int width, int height);
