// The side panel of the editor window: a scrolling column of the category
// panels "Layer", "Object Info", "TSUCHI Direction" and "Bitmap Tool".
#pragma once

#include <QScrollArea>

class TBitmapToolPanel;
class TScDocument;
class TCategoryPanel;
class TLayerPanel;
class TObjectInfoPanel;
class TTsuchiDirPanel;

class TSidePanel : public QScrollArea {
public:
    // The panels follow doc's changes on their own.
    explicit TSidePanel(TScDocument& doc, QWidget* parent = nullptr);

    TLayerPanel* Layer() const { return FLayer; }
    TObjectInfoPanel* ObjectInfo() const { return FObjectInfo; }
    TTsuchiDirPanel* TsuchiDir() const { return FTsuchiDir; }
    TBitmapToolPanel* BitmapTool() const { return FBitmapTool; }
    // The category panels holding the four above.
    TCategoryPanel* LayerGroup() const { return FLayerGroup; }
    TCategoryPanel* ObjectInfoGroup() const { return FObjectInfoGroup; }
    TCategoryPanel* TsuchiDirGroup() const { return FTsuchiDirGroup; }
    TCategoryPanel* BitmapToolGroup() const { return FBitmapToolGroup; }

    // tab 0 (TSUCHI): "Object Info" and "TSUCHI Direction" enabled and expanded,
    // "Bitmap Tool" disabled and collapsed; tab 1 (Bitmap): the reverse.
    void ApplyTabPanels(int tab);
    // The layer panel takes the height the others leave in the TSUCHI tab's
    // arrangement, at least 100 pixels; runs on every resize too.
    void ApplyLayerHeight();

    // Wide enough for the widest control of the column beside a vertical scroll
    // bar, so that a splitter never clips the panels' texts.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TLayerPanel* FLayer;
    TObjectInfoPanel* FObjectInfo;
    TTsuchiDirPanel* FTsuchiDir;
    TBitmapToolPanel* FBitmapTool;
    TCategoryPanel* FLayerGroup;
    TCategoryPanel* FObjectInfoGroup;
    TCategoryPanel* FTsuchiDirGroup;
    TCategoryPanel* FBitmapToolGroup;
};
