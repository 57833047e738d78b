#include "app/uLayerPanel.h"

#include "app/uScDocument.h"
#include "project/uScObjects.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

TLayerZone LayerClickZone(int x, int clientWidth)
{
    if (x < kLayerIconSize)
        return TLayerZone::Visibility;
    // Zones counted from the right edge: k = 0 is the right-most 20 pixels
    // (clientWidth - 20 .. clientWidth - 1), k = 1 the 20 left of them, which is
    // where the icon columns are drawn. (clientWidth - x) div 20 would give each
    // zone's left-most pixel column to the zone on its left.
    const int k = (clientWidth - 1 - x) / kLayerIconSize;
    if (k == 1)
        return TLayerZone::Lock;
    if (k == 0)
        return TLayerZone::PointEdit;
    return TLayerZone::Row;
}

namespace {

constexpr int kIconColumns = 2;

void DrawEye(QPainter& p, bool open)
{
    QPainterPath lid;
    lid.moveTo(2.5, 10);
    lid.quadTo(10, 2, 17.5, 10);
    QPainterPath lower;
    lower.moveTo(2.5, 10);
    lower.quadTo(10, 18, 17.5, 10);
    if (open) {
        p.setPen(QPen(QColor(40, 40, 40), 1.4));
        p.setBrush(Qt::white);
        p.drawPath(lid.united(lower));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 190));
        p.drawEllipse(QPointF(10, 10), 3.2, 3.2);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(10, 10), 1.4, 1.4);
        return;
    }
    // A closed lid with lashes, in grey: the object is hidden.
    p.setPen(QPen(QColor(150, 150, 150), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lower);
    for (const double x : {5.5, 10.0, 14.5}) {
        const double y = x == 10.0 ? 14.0 : 12.6;
        p.drawLine(QPointF(x, y), QPointF(x + (x - 10.0) * 0.3, y + 3.0));
    }
}

void DrawLock(QPainter& p, bool locked)
{
    const QColor body = locked ? QColor(200, 140, 20) : QColor(170, 170, 170);
    p.setPen(QPen(locked ? QColor(60, 40, 0) : QColor(110, 110, 110), 1.8));
    p.setBrush(Qt::NoBrush);
    // The shackle stands open and lifted off the body when unlocked.
    if (locked) {
        p.drawArc(QRectF(6, 3, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(6, 8), QPointF(6, 10));
        p.drawLine(QPointF(14, 8), QPointF(14, 10));
    } else {
        p.drawArc(QRectF(9, 1, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(9, 6), QPointF(9, 10));
        p.drawLine(QPointF(17, 6), QPointF(17, 7));
    }
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(body);
    p.drawRect(QRectF(3.5, 9.5, 13, 8));
    if (locked) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 40, 0));
        p.drawRect(QRectF(9, 12, 2, 4));
    }
}

// A 2 x 2 patch of the control grid; its points are lit while the object's
// control points are being edited.
void DrawPointEdit(QPainter& p, bool on)
{
    const QColor line = on ? QColor(40, 120, 40) : QColor(185, 185, 185);
    p.setPen(QPen(line, 1));
    for (const double v : {4.0, 10.0, 16.0}) {
        p.drawLine(QPointF(4, v), QPointF(16, v));
        p.drawLine(QPointF(v, 4), QPointF(v, 16));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(230, 30, 30) : QColor(185, 185, 185));
    const double half = on ? 1.7 : 1.2;
    for (const double y : {4.0, 10.0, 16.0})
        for (const double x : {4.0, 10.0, 16.0})
            p.drawRect(QRectF(x - half, y - half, 2 * half, 2 * half));
}

QPixmap MakeLayerIcon(int index, double ratio)
{
    // Drawn at the ratio's own size, so that a dense screen gets sharp edges
    // rather than a doubled 1x picture; the painter scales the figures to it.
    const int size = static_cast<int>(std::ceil(kLayerIconSize * ratio));
    QPixmap pixmap(size, size);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
    case 1:
        DrawEye(p, index == 0);
        break;
    default:
        // The lock and the grid are grey where they are off: on a light tile of
        // their own they read on the blue of a selected row as well as on white.
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.setBrush(QColor(250, 250, 250));
        p.drawRoundedRect(QRectF(0.5, 0.5, kLayerIconSize - 1, kLayerIconSize - 1), 3, 3);
        if (index == 2 || index == 3)
            DrawLock(p, index == 3);
        else
            DrawPointEdit(p, index == 5);
        break;
    }
    return pixmap;
}

// Draws each cell's icon flush with the zone a click on it acts on: column 0's
// at the row's left edge, the others centred in their 20-pixel columns. The
// style's own layout would add margins and shift the icons off their zones.
class TLayerDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QIcon icon = opt.icon;
        const QString text = opt.text;
        opt.icon = QIcon();
        opt.text.clear();
        opt.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect r = opt.rect;
        const int y = r.top() + (r.height() - kLayerIconSize) / 2;
        const int x = index.column() == 0 ? r.left() : r.left() + (r.width() - kLayerIconSize) / 2;
        if (!icon.isNull())
            painter->drawPixmap(x, y,
                icon.pixmap(
                    QSize(kLayerIconSize, kLayerIconSize), painter->device()->devicePixelRatioF()));
        if (index.column() != 0 || text.isEmpty())
            return;
        const QRect textRect = r.adjusted(kLayerIconSize + 3, 0, -2, 0);
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
            opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(kLayerIconSize + 2, option.fontMetrics.height() + 4));
        return size;
    }
};

} // namespace

QPixmap LayerIcon(int index, double ratio)
{
    static const std::array<std::array<QPixmap, 6>, 2> icons = [] {
        std::array<std::array<QPixmap, 6>, 2> made;
        for (int i = 0; i < 6; ++i) {
            made[0][static_cast<std::size_t>(i)] = MakeLayerIcon(i, 1.0);
            made[1][static_cast<std::size_t>(i)] = MakeLayerIcon(i, 2.0);
        }
        return made;
    }();
    index = std::clamp(index, 0, 5);
    if (ratio == 1.0 || ratio == 2.0)
        return icons[ratio == 1.0 ? 0 : 1][static_cast<std::size_t>(index)];
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return icons[0][static_cast<std::size_t>(index)];
    return MakeLayerIcon(index, std::clamp(ratio, 0.25, 8.0));
}

QIcon LayerIconSet(int index)
{
    static const std::array<QIcon, 6> icons = [] {
        std::array<QIcon, 6> made;
        for (int i = 0; i < 6; ++i) {
            made[static_cast<std::size_t>(i)].addPixmap(LayerIcon(i, 1.0));
            made[static_cast<std::size_t>(i)].addPixmap(LayerIcon(i, 2.0));
        }
        return made;
    }();
    return icons[static_cast<std::size_t>(std::clamp(index, 0, 5))];
}

class TLayerPanel::TList final : public QTreeWidget {
public:
    TList(TLayerPanel* panel) : QTreeWidget(panel), FPanel(panel)
    {
        setColumnCount(1 + kIconColumns);
        setHeaderHidden(true);
        setRootIsDecorated(false);
        setIndentation(0);
        setItemsExpandable(false);
        setUniformRowHeights(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setAllColumnsShowFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setIconSize(QSize(kLayerIconSize, kLayerIconSize));
        setItemDelegate(new TLayerDelegate(this));
        // The keys belong to the window (arrow keys move objects); the list is
        // driven by the mouse only, so its selection never runs ahead of the
        // objects' Selected flags.
        setFocusPolicy(Qt::NoFocus);
        // Selected rows stay marked while the window is not active.
        QPalette pal = palette();
        for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
            pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
        setPalette(pal);
        header()->setMinimumSectionSize(0);
        header()->setStretchLastSection(false);
        header()->setSectionResizeMode(QHeaderView::Fixed);
        for (int column = 1; column <= kIconColumns; ++column)
            setColumnWidth(column, kLayerIconSize);
    }

    QMenu* Menu = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTreeWidget::resizeEvent(event);
        setColumnWidth(0, std::max(0, viewport()->width() - kIconColumns * kLayerIconSize));
    }

    // Only the left button selects: a right click opens the menu and must not
    // change the rows the menu acts on.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            QTreeWidget::mousePressEvent(event);
        else
            event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The second press of a double-click is not a second click: its release
        // reports nothing, so an icon is not toggled back.
        if (event->button() == Qt::LeftButton) {
            FDoubleClick = true;
            QTreeWidget::mouseDoubleClickEvent(event);
        } else {
            event->accept();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->accept();
            return;
        }
        QTreeWidget::mouseReleaseEvent(event);
        if (FDoubleClick) {
            FDoubleClick = false;
            return;
        }
        QList<bool> rows;
        rows.reserve(topLevelItemCount());
        for (int i = 0; i < topLevelItemCount(); ++i)
            rows.append(topLevelItem(i)->isSelected());
        emit FPanel->Clicked(rows, event->position().toPoint().x(), viewport()->width());
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        event->accept();
        if (Menu && FPanel->HasSelectedRow())
            Menu->popup(event->globalPos());
    }

private:
    TLayerPanel* FPanel;
    bool FDoubleClick = false;
};

TLayerPanel::TLayerPanel(TScDocument& doc, QWidget* parent) : TLayerPanel(parent)
{
    connect(&doc, &TScDocument::Changed, this, [this, &doc](unsigned what) {
        if (what & (chSelection | chObjects | chObject))
            Refresh(doc.Project());
    });
}

TLayerPanel::TLayerPanel(QWidget* parent) : QWidget(parent), FList(new TList(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FList);
}

void TLayerPanel::Rebuild(const TScObjects& project)
{
    FList->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(project.Count());
    for (int i = 0; i < project.Count(); ++i)
        items.append(
            new QTreeWidgetItem(QStringList{QString::fromStdString(project[i].Name), {}, {}}));
    FList->addTopLevelItems(items);
}

void TLayerPanel::Refresh(const TScObjects& project)
{
    if (FList->topLevelItemCount() != project.Count())
        Rebuild(project);
    for (int i = 0; i < project.Count(); ++i) {
        const TScObject& obj = project[i];
        QTreeWidgetItem* item = FList->topLevelItem(i);
        item->setIcon(0, LayerIconSet(obj.Visible ? 0 : 1));
        item->setIcon(1, LayerIconSet(obj.Locked ? 3 : 2));
        item->setIcon(2, LayerIconSet(obj.PointEdit ? 5 : 4));
        item->setText(0, QString::fromStdString(obj.Name));
        item->setSelected(obj.Selected);
    }
}

bool TLayerPanel::HasSelectedRow() const
{
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (FList->topLevelItem(i)->isSelected())
            return true;
    return false;
}

void TLayerPanel::SetContextMenu(QMenu* menu)
{
    FList->Menu = menu;
}

QTreeWidget* TLayerPanel::List() const
{
    return FList;
}
