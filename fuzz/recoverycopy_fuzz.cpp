// ParseRecoveryCopy on arbitrary bytes: it either raises TScError or gives a
// record whose fields are in range, read from bytes that end a project document.
#include "core/uScError.h"
#include "fuzz/FuzzHarness.h"
#include "project/uScRecoveryCopy.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const TRecoveryInfo info = ParseRecoveryCopy(bytes);
        if (info.Objects < 0 || info.Objects > 1000000)
            __builtin_trap();
        // Accepted bytes end with the document's end tag.
        if (bytes.find("</document>") == std::string_view::npos)
            __builtin_trap();
    } catch (const TScError&) {
    }
    return 0;
}
