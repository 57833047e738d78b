/*
 * Builds the collision shape as a COLLADA document. ExtendBounds gathers point grids into two
 * corners, and PhysicsBox turns those corners into an eight-vertex, twelve-triangle box.
 * PreparePhysicsMesh then marks the usable faces and entries, gives every face corner a normal and
 * numbers the used entries. WritePhysicsLines writes only the used entries and refers to them by
 * those numbers, so preparation must run between building and writing, as WritePhysicsDocument
 * does.
 */
#include "export/uScPhysics.h"

#include "export/uScMeshBuilder.h"

#include <algorithm>

// Only widens the corners it is given, so the caller must seed them first. An empty grid leaves
// them unchanged, and calls over several grids accumulate one box.
void ExtendBounds(const TADbl3D& points, TDbl3D& minCorner, TDbl3D& maxCorner)
{
    for (const auto& row : points)
        for (const TDbl3D& p : row)
            for (int d = 0; d < 3; ++d) {
                minCorner[d] = std::min(minCorner[d], p[d]);
                maxCorner[d] = std::max(maxCorner[d], p[d]);
            }
}

TPhysicsMesh PhysicsBox(const TDbl3D& minCorner, const TDbl3D& maxCorner)
{
    const TDbl3D& lo = minCorner;
    const TDbl3D& hi = maxCorner;
    TPhysicsMesh mesh;
    // Corners 0 to 3 run around the Max.z face (x/y: hi-hi, lo-hi, lo-lo, hi-lo), and corners 4 to
    // 7 repeat that ring on the Min.z face, so corner k+4 lies straight below corner k.
    const TDbl3D corners[8] = {
        {hi[0], hi[1], hi[2]},
        {lo[0], hi[1], hi[2]},
        {lo[0], lo[1], hi[2]},
        {hi[0], lo[1], hi[2]},
        {hi[0], hi[1], lo[2]},
        {lo[0], hi[1], lo[2]},
        {lo[0], lo[1], lo[2]},
        {hi[0], lo[1], lo[2]},
    };
    for (const TDbl3D& c : corners) {
        mesh.Vertices.push_back(TVRec{true, c, 0});
        // Each corner has its own texcoord entry at (0, 0), so a face can use the same number for
        // vertex and texcoord.
        mesh.TexCoords.push_back(TTRec{true, 0.0, 0.0, 0});
    }
    // The four sides, then two triangles on the Max.z face and two on the Min.z face.
    static constexpr std::int32_t kTriangles[12][3] = {
        {0, 4, 1},
        {1, 4, 5},
        {1, 5, 2},
        {2, 5, 6},
        {2, 6, 3},
        {3, 6, 7},
        {3, 7, 0},
        {0, 7, 4},
        {0, 1, 2},
        {2, 3, 0},
        {4, 6, 5},
        {6, 4, 7},
    };
    for (const auto& t : kTriangles) {
        TFRec f;
        f.Used = true;
        f.V0 = f.T0 = t[0];
        f.V1 = f.T1 = t[1];
        f.V2 = f.T2 = t[2];
        mesh.Faces.push_back(f);
    }
    return mesh;
}

void PreparePhysicsMesh(TPhysicsMesh& mesh)
{
    const auto nv = static_cast<std::int32_t>(mesh.Vertices.size());
    const auto nt = static_cast<std::int32_t>(mesh.TexCoords.size());
    auto validVertex = [nv](std::int32_t v) { return v >= 0 && v < nv; };
    auto validTexCoord = [nt](std::int32_t t) { return t >= 0 && t < nt; };

    for (TFRec& f : mesh.Faces) {
        f.Used = false;
        f.FaceNormal = {0.0, 0.0, 0.0};
        // A face with an index out of range stays unused with a zero normal, so every later loop
        // may index the arrays through used faces only.
        if (!validVertex(f.V0) || !validVertex(f.V1) || !validVertex(f.V2) ||
            !validTexCoord(f.T0) || !validTexCoord(f.T1) || !validTexCoord(f.T2))
            continue;
        const TDbl3D& p0 = mesh.Vertices[f.V0].Position;
        const TDbl3D& p1 = mesh.Vertices[f.V1].Position;
        const TDbl3D& p2 = mesh.Vertices[f.V2].Position;
        // Worked example: a flat box with lo[2] == hi[2] makes corner k coincide with corner k+4.
        // All eight side triangles are then dropped, and only the four on the z faces remain.
        if (SameDbl3D(p0, p1) || SameDbl3D(p1, p2) || SameDbl3D(p0, p2))
            continue;
        if (f.V0 == f.V1 || f.V1 == f.V2 || f.V0 == f.V2)
            continue;
        f.Used = true;
        f.FaceNormal = TriangleNormal(p0, p1, p2);
    }

    // Usage is recomputed from the used faces alone. An entry referenced only by dropped faces is
    // skipped when writing and gets no new Index.
    for (TVRec& v : mesh.Vertices)
        v.Used = false;
    for (TTRec& t : mesh.TexCoords)
        t.Used = false;
    for (const TFRec& f : mesh.Faces)
        if (f.Used) {
            mesh.Vertices[f.V0].Used = mesh.Vertices[f.V1].Used = mesh.Vertices[f.V2].Used = true;
            mesh.TexCoords[f.T0].Used = mesh.TexCoords[f.T1].Used = mesh.TexCoords[f.T2].Used =
                true;
        }

    // Every corner gets its own normal entry; with the limit of 180 degrees every
    // face at the vertex counts (cos >= -1), so all corners there get one value.
    mesh.Normals.clear();
    std::vector<std::int32_t> around;
    for (std::int32_t vi = 0; vi < nv; ++vi) {
        if (!mesh.Vertices[vi].Used)
            continue;
        around.clear();
        // Scans every face for each vertex. Corner 0 of the box lies in five faces, so it gets
        // five normal entries, each the normalized sum of those five face normals.
        for (std::int32_t fi = 0; fi < static_cast<std::int32_t>(mesh.Faces.size()); ++fi) {
            const TFRec& f = mesh.Faces[fi];
            if (f.Used && (f.V0 == vi || f.V1 == vi || f.V2 == vi))
                around.push_back(fi);
        }
        for (const std::int32_t fi : around) {
            TFRec& f = mesh.Faces[fi];
            TDbl3D sum = f.FaceNormal;
            for (const std::int32_t oi : around)
                if (oi != fi && CosAngleDbl3D(f.FaceNormal, mesh.Faces[oi].FaceNormal) >= -1.0)
                    IncDbl3D(sum, mesh.Faces[oi].FaceNormal);
            // ni is both the entry's position in Normals and its Index, so the normal list needs
            // no separate numbering pass.
            const auto ni = static_cast<std::int32_t>(mesh.Normals.size());
            mesh.Normals.push_back(TNRec{true, NormalizeDbl3D(sum), ni});
            // Faces with a repeated vertex index were dropped above, so exactly one corner of this
            // face matches vi.
            if (f.V0 == vi)
                f.N0 = ni;
            else if (f.V1 == vi)
                f.N1 = ni;
            else
                f.N2 = ni;
        }
    }

    // Only used entries are counted, so the written lists are packed and triangle indices point
    // into the packed order.
    std::int32_t next = 0;
    for (TVRec& v : mesh.Vertices)
        if (v.Used)
            v.Index = next++;
    next = 0;
    for (TTRec& t : mesh.TexCoords)
        if (t.Used)
            t.Index = next++;
}

void WritePhysicsLines(TColladaLines& lines, std::string_view docId, const TPhysicsMesh& mesh,
    std::string_view author, std::string_view time, double scale)
{
    std::string positions, normals, map, triangles;
    long long nPositions = 0, nNormals = 0, nMap = 0, nTriangles = 0;
    for (const TVRec& v : mesh.Vertices)
        if (v.Used) {
            for (const double c : v.Position)
                AppendNumber5(positions, c);
            ++nPositions;
        }
    for (const TNRec& n : mesh.Normals)
        if (n.Used) {
            for (const double c : n.Normal)
                AppendNumber5(normals, c);
            ++nNormals;
        }
    for (const TTRec& t : mesh.TexCoords)
        if (t.Used) {
            AppendNumber5(map, t.U);
            AppendNumber5(map, t.V);
            ++nMap;
        }
    for (const TFRec& f : mesh.Faces)
        if (f.Used) {
            // Each triangle gives nine indices, with position, normal and texcoord for each corner
            // in turn, all taken from the Index fields set by PreparePhysicsMesh.
            const std::int32_t v[3] = {f.V0, f.V1, f.V2};
            const std::int32_t n[3] = {f.N0, f.N1, f.N2};
            const std::int32_t t[3] = {f.T0, f.T1, f.T2};
            for (int c = 0; c < 3; ++c) {
                AppendIndex(triangles, mesh.Vertices[v[c]].Index);
                AppendIndex(triangles, mesh.Normals[n[c]].Index);
                AppendIndex(triangles, mesh.TexCoords[t[c]].Index);
            }
            ++nTriangles;
        }

    // The one geometry id ties the sources, vertices and triangles together and is instanced by
    // the node. "material-0" links the effect, material, triangles and instance material, and each
    // Start call is closed by its End before the next library begins.
    const std::string geoId = std::string(docId) + "-Mesh-0";
    WriteColladaHeader(lines, author, time);
    WriteLibraryEffectsStart(lines);
    WriteEffect(lines, "material-0", "");
    WriteLibraryEffectsEnd(lines);
    WriteLibraryMaterialsStart(lines);
    WriteMaterial(lines, "material-0");
    WriteLibraryMaterialsEnd(lines);
    WriteLibraryGeometriesStart(lines);
    WriteGeometryStart(lines, geoId);
    WritePositionsSource(lines, geoId, positions, nPositions);
    WriteNormalsSource(lines, geoId, normals, nNormals);
    WriteMapSource(lines, geoId, map, nMap);
    WriteVertices(lines, geoId);
    WriteTriangles(lines, geoId, "material-0", nTriangles, triangles);
    WriteGeometryEnd(lines);
    WriteLibraryGeometriesEnd(lines);
    WriteVisualScenesStart(lines);
    WriteNodeStart(lines, docId, geoId, scale);
    WriteInstanceMaterial(lines, "material-0", "");
    WriteNodeEnd(lines);
    WriteVisualScenesEnd(lines);
    WriteColladaFooter(lines);
}

void WritePhysicsDocument(const std::string& baseName, const std::string& fileName,
    const TDbl3D& minCorner, const TDbl3D& maxCorner, std::string_view author, double scale)
{
    // The box must be prepared before writing, since WritePhysicsLines skips unused entries and
    // reads the Index and normal numbers set there.
    TPhysicsMesh mesh = PhysicsBox(minCorner, maxCorner);
    PreparePhysicsMesh(mesh);
    TColladaLines lines;
    WritePhysicsLines(lines, ColladaDocId(baseName), mesh, author, ColladaCreationTime(), scale);
    SaveColladaDocument(lines, fileName);
}
