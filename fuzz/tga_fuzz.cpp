// Feeds arbitrary bytes to the TGA decoder. Anything it accepts must survive a
// write and a second read unchanged.
#include "sculptfiles/uVCLTGA.h"

#include "core/uScError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    QImage image;
    bool alphaUsed = false;
    try {
        DecodeTga(bytes, image, alphaUsed);
    } catch (const TScError&) {
        return 0;
    }
    if (image.isNull() || image.format() != QImage::Format_ARGB32)
        std::abort();
    // Re-encoding is bounded by the decoded picture; skip the few very large ones
    // to keep the run fast.
    if (static_cast<std::size_t>(image.width()) * image.height() > (1u << 20))
        return 0;
    QImage again;
    bool alphaAgain = !alphaUsed;
    DecodeTga(EncodeTga(image, "fuzz", alphaUsed), again, alphaAgain);
    if (again != image || alphaAgain != alphaUsed)
        std::abort();
    return 0;
}
