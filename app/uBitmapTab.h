// The "Bitmap" tab of the centre view: the active object's grid as its sculpt map
// (TBitmapView), the rubber band on the image, the keys that click the Bitmap
// Tool's step buttons and the scroll bars in both modes; and the tool panel's
// step and "Update" commands.
#pragma once

#include "app/uCentreView.h"
#include "edit/uScBitmap.h"

class TBitmapToolPanel;
class TScDocument;

class TBitmapTab final : public TCentreTab {
public:
    // tool: the panel whose step buttons the keys click (may be nullptr).
    TBitmapTab(TScDocument& doc, TBitmapToolPanel* tool);

    void Draw(int width, int height, double ratio) override;
    const QImage& Image() const override { return FView.Image(); }
    void MouseDown(int x, int y, TShiftState shift) override;
    void MouseDrag(int x, int y, TShiftState shift) override;
    void MouseUp(int x, int y, TShiftState shift) override;
    TTsuchiCursor MouseHover(int, int, TShiftState) override { return TTsuchiCursor::Arrow; }
    // Page Up / Down click Z up / down, Left X up, Right X down, Up Y up, Down Y down.
    void KeyUp(int key, TShiftState shift) override;
    // The wheel zooms the TSUCHI tab only.
    void Wheel(int) override { }
    void ScrollStep(int h, int v) override;
    void ScrollFromBar(int h, int v) override;
    void BarFromScroll(int& h, int& v) const override;

    TBitmapView& View() { return FView; }

private:
    TScDocument& FDoc;
    TBitmapToolPanel* FTool;
    TBitmapView FView;
};

// A step button (axis 0..2, sign +1 up / -1 down) with the "Step:" value in
// channel units: the selected points of the active object move, then the tool
// panel is refreshed and the change marked. Nothing without an active object.
void BitmapStepCommand(TScDocument& doc, int axis, int sign, double step);
// "Update" with the channel values 0..255 of the X, Y and Z edits.
void BitmapUpdateCommand(TScDocument& doc, double x, double y, double z);
