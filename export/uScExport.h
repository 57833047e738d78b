// The COLLADA export of a project: which objects share a geometry, how materials
// and textures are numbered and named, the documents of the levels of detail and
// the physics document, and the save warnings the user sees.
#pragma once

#include "core/uDbl3D.h"
#include "core/uScResult.h"
#include "core/uSettings.h"
#include "export/uScMeshBuilder.h"
#include "project/uScObjectList.h"

#include <string>
#include <string_view>
#include <vector>

// Levels of detail: 0 full detail ("-high", or the single document), 1 "-medium",
// 2 "-low", 3 "-lowest".
inline constexpr int kColladaLevels = 4;
// Archived objects share a geometry in groups of up to this many.
inline constexpr int kArchivedGroupSize = 8;

// The grid size an object is written with at level of detail `level`: LodGridSize,
// but with at least four quads along each axis that has them. Grids far smaller
// than a sculpt map's 1024 quads would otherwise shrink to two points across, and
// a wrapping surface of two columns has no area: the object would vanish from the
// coarser documents.
void ExportLodGridSize(int level, int width, int height, int& newWidth, int& newHeight);

// Everything about one document that does not depend on the meshes: ids, groups,
// texture list, materials. Indices are object indices in project order.
struct TColladaPlan {
    std::string DocId;
    // Per object: its texture name relative to the document's folder ("" without
    // texture) and its material number.
    std::vector<std::string> TexNames;
    std::vector<int> Materials;
    // The distinct texture names, sorted ignoring case; entry i is material i.
    std::vector<std::string> Textures;
    // Per texture list entry: the id its effect, image and bindings use.
    std::vector<std::string> ImageIds;
    // Objects in groups; group g becomes geometry DocId + "-Mesh-" + g.
    std::vector<std::vector<int>> Groups;
    // The untextured objects in material-number order (materials T, T+1, ...).
    std::vector<int> Untextured;

    int MaterialCount() const { return static_cast<int>(Textures.size() + Untextured.size()); }
    // The object's image id, "" without texture.
    const std::string& ImageIdOf(int object) const;
};

// Archived objects fill groups of up to eight in project order; then every other
// object gets a group of its own, in project order.
std::vector<std::vector<int>> ColladaGroups(const std::vector<bool>& archived);

// The texture file's name as a document in documentFile's folder refers to it: the
// bare file name in the same folder, otherwise a relative path with "/" between
// folders ("../tex/wood.png"). A relative textureFile is kept as it is. Empty for
// an empty textureFile.
std::string ColladaTextureName(const std::string& textureFile, const std::string& documentFile);

// An id that the schema accepts as an XML name (xs:ID / xs:NCName): characters no
// XML name may hold become "_", and "_" goes in front of an id that starts with
// anything but a letter or "_" (or is empty). Valid ids are returned unchanged.
std::string ColladaXmlId(std::string_view id);

// The id of the documents exported under baseName (the export's file name without
// its extension): ColladaDocId made a valid XML name.
std::string ExportDocId(const std::string& baseName);

// The plan of one document written to fileName, from the objects' archived flags
// and texture files.
TColladaPlan MakeColladaPlan(const std::string& baseName, const std::string& fileName,
    const std::vector<bool>& archived, const std::vector<std::string>& textureFiles);
TColladaPlan MakeColladaPlan(
    const TScObjects& project, const std::string& baseName, const std::string& fileName);

// The choices of one export: the "Collada" settings, the file renaming ("File
// OverWrite") and the author written into the documents. The defaults are those
// of the settings.
struct TColladaOptions {
    double Scale = 1.0;                                    // "Scale": the nodes' uniform scale
    double HardAngle = 75.0;                               // "Hard Angle", degrees
    TOptimizeMesh OptimizeMesh = TOptimizeMesh::KeepUVMap; // "Optimize Mesh"
    bool SaveLOD = false;                                  // "Save LOD"
    bool SavePhysics = true;                               // "Save Cube Phisics"
    bool OverWrite = false;                                // "File OverWrite"
    bool UploaderNames = false;                            // "Uploader Names"
    std::string Author;
};

// The options the settings hold.
TColladaOptions ColladaOptionsFrom(const TSettings& settings);

// One document of all objects at the level of detail `level` (0 .. 3), with the
// options' hard angle, mesh optimisation and scale. Textures named with a
// backslash add "Warning: texture image: <name> can't preview." to the save
// warnings. Raises TScError when the file cannot be written.
void WriteColladaDocument(const TScObjects& project, const std::string& baseName,
    const std::string& fileName, int level, const TColladaOptions& options);

// The physics box around every world point of the project, written with the ids
// of the documents exported under baseName.
void WriteProjectPhysicsDocument(const TScObjects& project, const std::string& baseName,
    const std::string& fileName, const TColladaOptions& options);

// The whole export to fileName (a ".dae" name): with SaveLOD the "-lowest", "-low",
// "-medium" and "-high" documents, otherwise the single document; with SavePhysics
// the "-phisics" document. Every name goes through AutoRename. With UploaderNames
// the full detail is fileName itself, the levels "_LOD0" (lowest), "_LOD1" and
// "_LOD2", the physics "_PHYS", all renamed together to one free base. Prims
// no object uses are purged before and after. The result lists the files written
// in order (those written before a failure too), the save warnings added, and the
// error when the project has no object or a file cannot be written.
TScWriteResult ExportCollada(
    TScObjects& project, const std::string& fileName, const TColladaOptions& options);
