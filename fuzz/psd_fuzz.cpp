// libFuzzer target: the PSD reader of the picture class (TVCLBitmapEx::LoadFromBytes
// is LoadFromFile after the file has been read).
#include "core/uScError.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TVCLBitmapEx pic;
    try {
        pic.LoadFromBytes("fuzz.psd", std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const TScError&) {
        if (!pic.Empty())
            std::abort(); // a failed read must leave the picture as it was
        return 0;
    }
    // What every successful read promises: a 32-bit picture, opaque unless it has alpha.
    if (pic.Empty() || pic.Image.format() != QImage::Format_ARGB32)
        std::abort();
    if (!pic.AlphaDefined)
        for (int y = 0; y < pic.Height(); ++y)
            for (int x = 0; x < pic.Width(); ++x)
                if (pic.ScanLine(y)[4 * x + 3] != 255)
                    std::abort();
    return 0;
}
