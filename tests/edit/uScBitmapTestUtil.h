// Fixtures of the Bitmap tab tests: pixels of cells and headers, and vertex
// selections, locks and edit lines written as picture rows (top row first, which
// is the grid's last row, as the tab shows it).
#pragma once

#include "TsuchiTestUtil.h"
#include "edit/uScBitmap.h"

#include <string>
#include <vector>

using TRows = std::vector<std::string>;

class TBitmapTest : public TTsuchiTest {
protected:
    // Centre pixel of data cell (display row i, visible column j), of the column
    // header j and of the row header i.
    static QPoint CellPixel(int i, int j)
    {
        return {(j + 1) * kBitmapCellSize + 7, (i + 1) * kBitmapCellSize + 7};
    }
    static QPoint ColumnHeader(int j) { return {(j + 1) * kBitmapCellSize + 7, 7}; }
    static QPoint RowHeader(int i) { return {7, (i + 1) * kBitmapCellSize + 7}; }

    TScObject& PlaneObject(const std::string& name, int w, int h)
    {
        TScObject& obj = Add(name, PlanePrim(name, w, h));
        SelectOnly(obj, false);
        return obj;
    }
    TScObject& SphereObject(const std::string& name, const std::string& size)
    {
        TScObject& obj = Add(name, SpherePrim(name, size));
        SelectOnly(obj, false);
        return obj;
    }

    // '#' marks a set flag; rows top (grid row H - 1) to bottom (grid row 0).
    static TRows Picture(const TAT3B& flags)
    {
        TRows rows;
        for (auto r = flags.size(); r-- > 0;) {
            std::string line;
            for (bool f : flags[r])
                line += f ? '#' : '.';
            rows.push_back(line);
        }
        return rows;
    }
    static void SetPicture(TAT3B& flags, const TRows& rows)
    {
        ASSERT_EQ(rows.size(), flags.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto& line = flags[flags.size() - 1 - i];
            ASSERT_EQ(rows[i].size(), line.size());
            for (std::size_t c = 0; c < line.size(); ++c)
                line[c] = rows[i][c] == '#';
        }
    }
    // Line flags as '#' (edit line) and '.'; RowLines from the top, as shown.
    static std::string Lines(const TELine& flags, bool fromTop)
    {
        std::string s;
        for (std::size_t i = 0; i < flags.size(); ++i)
            s += flags[fromTop ? flags.size() - 1 - i : i] ? '#' : '.';
        return s;
    }
    static void SetLines(TELine& flags, const std::string& s, bool fromTop)
    {
        ASSERT_EQ(s.size(), flags.size());
        for (std::size_t i = 0; i < flags.size(); ++i)
            flags[fromTop ? flags.size() - 1 - i : i] = s[i] == '#';
    }
};
