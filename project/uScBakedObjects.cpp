/*
 * Adds baked meshes to a project, each as a new prim in the project's cache and an object on it.
 * The prim's name is made unique first, and the object takes the bake's place and size before it
 * is recomputed.
 */
#include "project/uScBakedObjects.h"

#include "core/uFileUtil.h"
#include "core/uScReport.h"

namespace {

std::string FreePrimName(const TScPrims& prims, const std::string& primName)
{
    if (prims.IndexOfName(primName) < 0)
        return primName;
    // The name splits into base and extension, so that a taken "a.tga" tries "a_1.tga", then
    // "a_2.tga", until one is free.
    const std::size_t extLength = UpperExt(primName).size();
    const std::string base = primName.substr(0, primName.size() - extLength);
    const std::string ext = primName.substr(primName.size() - extLength);
    for (long long n = 1;; ++n) {
        std::string candidate = base + "_" + std::to_string(n) + ext;
        if (prims.IndexOfName(candidate) < 0)
            return candidate;
    }
}

} // namespace

TScObject* AddBakedObject(TScObjects& project, const std::string& name, const std::string& primName,
    const TScBakeResult& baked, int maxObjects)
{
    // As AddObject refuses, before the prim enters the cache.
    if (maxObjects > 0 && project.Count() >= maxObjects) {
        Reporter().Beep();
        return nullptr;
    }
    const std::string fileName = FreePrimName(project.Prims(), primName);
    project.Prims().AddLoaded(fileName, baked.StitchType, baked.Grid);
    TScPrim* prim = project.Prims().FindByName(fileName);
    std::string objectName = name;
    // Bytes below a space and DEL become "_"; the unsigned cast leaves bytes of 0x80 and above, so
    // UTF-8 names keep their letters.
    for (char& c : objectName)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f')
            c = '_';
    TScObject* obj = project.AddObject(objectName, fileName, prim, baked.StitchType);
    obj->Position = baked.Position;
    obj->SetScale(baked.Size);
    obj->Recompute();
    return obj;
}

bool BakedSizeFits(const TDbl3D& size)
{
    // A side of zero or less passes; only a positive side shorter than the minimum, or any longer
    // than the maximum, fails.
    for (const double s : size)
        if (s > kMaxObjectScale || (s > 0.0 && s < kMinObjectScale))
            return false;
    return true;
}
