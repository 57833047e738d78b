#include "app/uSidePanel.h"

#include "app/uBitmapToolPanel.h"
#include "app/uCategoryPanel.h"
#include "app/uLayerPanel.h"
#include "app/uObjectInfoPanel.h"
#include "app/uTsuchiDirPanel.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMinLayerHeight = 100;
// Left below the column so that it never quite reaches the bottom edge.
constexpr int kLayerSlack = 4;

} // namespace

TSidePanel::TSidePanel(TScDocument& doc, QWidget* parent)
    : QScrollArea(parent),
      FLayer(new TLayerPanel(doc)),
      FObjectInfo(new TObjectInfoPanel(doc)),
      FTsuchiDir(new TTsuchiDirPanel(doc)),
      FBitmapTool(new TBitmapToolPanel(doc)),
      FLayerGroup(new TCategoryPanel(QStringLiteral("Layer"))),
      FObjectInfoGroup(new TCategoryPanel(QStringLiteral("Object Info"))),
      FTsuchiDirGroup(new TCategoryPanel(QStringLiteral("TSUCHI Direction"))),
      FBitmapToolGroup(new TCategoryPanel(QStringLiteral("Bitmap Tool")))
{
    setObjectName(QStringLiteral("Panel3"));
    setFrameShape(QFrame::NoFrame);
    // Only when a layout forces the panel below its minimum width; the window
    // keeps it wider.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);

    FLayerGroup->setObjectName(QStringLiteral("Layer"));
    FObjectInfoGroup->setObjectName(QStringLiteral("CategoryPanel1"));
    FTsuchiDirGroup->setObjectName(QStringLiteral("CategoryPanel3"));
    FBitmapToolGroup->setObjectName(QStringLiteral("CategoryPanel2"));
    FLayer->List()->setObjectName(QStringLiteral("ListView1"));
    FLayerGroup->SetContent(FLayer);
    FObjectInfoGroup->SetContent(FObjectInfo);
    FTsuchiDirGroup->SetContent(FTsuchiDir);
    FBitmapToolGroup->SetContent(FBitmapTool);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (TCategoryPanel* group : {FLayerGroup, FObjectInfoGroup, FTsuchiDirGroup, FBitmapToolGroup})
        layout->addWidget(group);
    layout->addStretch(1);
    setWidget(column);

    ApplyTabPanels(0);
    ApplyLayerHeight();
}

void TSidePanel::ApplyTabPanels(int tab)
{
    const bool tsuchi = tab == 0;
    for (TCategoryPanel* group : {FObjectInfoGroup, FTsuchiDirGroup}) {
        group->setEnabled(tsuchi);
        group->SetExpanded(tsuchi);
    }
    FBitmapToolGroup->setEnabled(!tsuchi);
    FBitmapToolGroup->SetExpanded(!tsuchi);
}

void TSidePanel::ApplyLayerHeight()
{
    // Measured in the TSUCHI tab's arrangement (the Bitmap Tool closed, the
    // other two open) whatever the tab, so that the list keeps its height when
    // the tab changes; the Bitmap Tool's contents fit in the space the other two
    // give up.
    const int s = viewport()->height() - FObjectInfoGroup->ExpandedHeight() -
        FTsuchiDirGroup->ExpandedHeight() - FBitmapToolGroup->HeaderHeight();
    const int height = std::max(s - kLayerSlack, kMinLayerHeight);
    FLayer->setFixedHeight(std::max(0, height - FLayerGroup->HeaderHeight()));
}

QSize TSidePanel::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    const int width = widget()->minimumSizeHint().width() +
        verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    return {std::max(base.width(), width), base.height()};
}

QSize TSidePanel::sizeHint() const
{
    return {minimumSizeHint().width(), QScrollArea::sizeHint().height()};
}

void TSidePanel::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    ApplyLayerHeight();
}
