// Windows bitmap fixtures for the sculptfiles tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline std::uint32_t BmpField(const std::string& bmp, std::size_t pos)
{
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;)
        v = v << 8 | static_cast<std::uint8_t>(bmp[pos + i]);
    return v;
}

inline void SetBmpField(std::string& bmp, std::size_t pos, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bmp[pos + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// The same picture with its rows stored top-down, as a negative height field says:
// bottomUp must be an uncompressed bitmap whose rows are stored bottom-up.
inline std::string TopDownBmp(const std::string& bottomUp)
{
    const std::uint32_t offset = BmpField(bottomUp, 10);
    const std::uint32_t width = BmpField(bottomUp, 18);
    const auto height = static_cast<std::int32_t>(BmpField(bottomUp, 22));
    const std::uint32_t bits = BmpField(bottomUp, 28) & 0xFFFF;
    const std::size_t stride = (std::size_t{width} * bits + 31) / 32 * 4;
    EXPECT_GT(height, 0);
    EXPECT_EQ(BmpField(bottomUp, 30), bits == 32 ? 3u : 0u); // BI_BITFIELDS or BI_RGB
    EXPECT_GE(bottomUp.size(), offset + stride * static_cast<std::size_t>(height));
    std::string topDown = bottomUp;
    SetBmpField(topDown, 22, static_cast<std::uint32_t>(-height));
    for (std::int32_t row = 0; row < height; ++row)
        topDown.replace(offset + stride * static_cast<std::size_t>(row), stride, bottomUp,
            offset + stride * static_cast<std::size_t>(height - 1 - row), stride);
    return topDown;
}
