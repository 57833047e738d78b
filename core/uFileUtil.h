// Whole-file reading with a size limit, and writing through a temporary file in
// the target's folder that is renamed over the target only when complete.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxInputFileSize = 256u << 20;

// Reads the whole file; raises TScError with the reason when it cannot.
std::string ReadWholeFile(const std::string& path, std::size_t maxSize = kMaxInputFileSize);
// Writes bytes to path atomically; raises TScError (the previous file is kept) on failure.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
// Upper-cased extension with its dot (".TGA"), or "" when the name has none.
std::string UpperExt(const std::string& path);
