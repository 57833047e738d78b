// The Bitmap tab's selection: header labels, the classes of a press and release,
// and the edit-line filter.
#include "edit/uScBitmap.h"

#include "core/uIndex.h"
#include "project/uScObjectList.h"

#include <algorithm>

namespace {

constexpr int kCell = kBitmapCellSize;

// Where the two pixels of a selection lie along one axis.
enum class TSpan {
    Header, // both on the header
    Cells,  // both on data cells
    Mixed,  // anything else: selects nothing
};

// Picture coordinate to the data cell's index along one axis; -1 is the header.
// The division truncates towards zero, so the pixels just before the picture's
// edge count as the header too.
int CellIndex(int pixel)
{
    return pixel / kCell - 1;
}

TSpan SpanOf(int a, int b)
{
    if (a == -1 && b == -1)
        return TSpan::Header;
    if (a >= 0 && b >= 0)
        return TSpan::Cells;
    return TSpan::Mixed;
}

void ClearSelection(TScObject& obj)
{
    for (auto& row : obj.PointSelected)
        std::fill(row.begin(), row.end(), false);
}

} // namespace

QString CellLabel(int k, int n)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (k == n - 1)
        return QStringLiteral("G0");
    const char label[3] = {kHex[(k / 2) % 16], static_cast<char>('0' + k % 2), '\0'};
    return QString::fromLatin1(label);
}

void ApplyEditLines(TScObject& obj)
{
    const int w = obj.Width();
    const int h = obj.Height();
    for (int r = 0; r < h; ++r) {
        auto& row = obj.PointSelected[Idx(r)];
        if (!obj.RowLines[Idx(r)]) {
            std::fill(row.begin(), row.end(), false);
            continue;
        }
        for (int c = 0; c < w; ++c)
            if (!obj.ColLines[Idx(c)])
                row[Idx(c)] = false;
    }
    obj.UpdatePointSelection();
}

bool TBitmapView::BitmapSelect(TScObjects& project, QPoint a, QPoint b, bool shift, bool ctrl) const
{
    TScObject* active = project.Active;
    if (!active || active->Width() < 1 || active->Height() < 1)
        return false;
    TScObject& obj = *active;
    const int w = obj.Width();
    const int h = obj.Height();

    int ca = CellIndex(a.x());
    int cb = CellIndex(b.x());
    int da = CellIndex(a.y()); // display rows: 0 is grid row h - 1
    int db = CellIndex(b.y());
    const TSpan across = SpanOf(ca, cb);
    const TSpan down = SpanOf(da, db);
    // The offsets are kept in range by the redraw; a caller that skipped it must
    // still not reach outside the grid.
    const int colOffset = std::clamp(BitmapColOffset, 0, w - 1);
    const int rowOffset = std::clamp(BitmapRowOffset, 0, h - 1);
    if (across == TSpan::Cells) {
        ca = std::clamp(ca + colOffset, 0, w - 1);
        cb = std::clamp(cb + colOffset, 0, w - 1);
    }
    if (down == TSpan::Cells) {
        da = std::clamp(da + rowOffset, 0, h - 1);
        db = std::clamp(db + rowOffset, 0, h - 1);
    }
    const int cLo = std::min(ca, cb);
    const int cHi = std::max(ca, cb);
    const int dLo = std::min(da, db);
    const int dHi = std::max(da, db);

    if (across == TSpan::Cells && down == TSpan::Header) {
        // Column headers. Both directions of the drag take the same columns.
        if (ctrl) {
            if (!shift)
                std::fill(obj.ColLines.begin(), obj.ColLines.end(), false);
            for (int k = cLo; k <= cHi; ++k)
                obj.ColLines[Idx(k)] = !obj.ColLines[Idx(k)];
        } else {
            if (!shift)
                ClearSelection(obj);
            for (auto& row : obj.PointSelected)
                std::fill(row.begin() + cLo, row.begin() + cHi + 1, true);
        }
    } else if (across == TSpan::Header && down == TSpan::Cells) {
        // Row headers.
        if (ctrl) {
            if (!shift)
                std::fill(obj.RowLines.begin(), obj.RowLines.end(), false);
            for (int d = dLo; d <= dHi; ++d)
                obj.RowLines[Idx(h - 1 - d)] = !obj.RowLines[Idx(h - 1 - d)];
        } else {
            if (!shift)
                ClearSelection(obj);
            for (int d = dLo; d <= dHi; ++d) {
                auto& row = obj.PointSelected[Idx(h - 1 - d)];
                std::fill(row.begin(), row.end(), true);
            }
        }
    } else if (across == TSpan::Cells && down == TSpan::Cells) {
        if (!shift)
            ClearSelection(obj);
        // With Shift the press cell decides: a selected one starts a deselection.
        const bool value = !obj.PointSelected[Idx(h - 1 - da)][Idx(ca)];
        for (int d = dLo; d <= dHi; ++d) {
            auto& row = obj.PointSelected[Idx(h - 1 - d)];
            std::fill(row.begin() + cLo, row.begin() + cHi + 1, value);
        }
    } else {
        return false;
    }
    ApplyEditLines(obj);
    return true;
}
