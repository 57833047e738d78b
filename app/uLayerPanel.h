// The layer list of the side panel: one row per object of the project, with
// three 20-pixel icon zones (visibility at the left, lock and control-point
// editing at the right) that a click on a single selected row acts on.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QTreeWidget>

class QMenu;
class TScDocument;
class TScObjects;

// Where a click at x of a list client clientWidth wide lands: x < 20 the
// visibility icon; the right-most 20 pixels control-point editing, the 20
// left of them the lock; anywhere else the row.
enum class TLayerZone { Row, Visibility, Lock, PointEdit };
TLayerZone LayerClickZone(int x, int clientWidth);

// The list's icons, 20 x 20: 0 visible, 1 hidden, 2 unlocked, 3 locked,
// 4 control-point editing off, 5 on.
inline constexpr int kLayerIconSize = 20;
// The icon picture `index` drawn for `ratio` device pixels per pixel (a pixmap of
// that device pixel ratio); 1x and 2x are drawn once and kept.
QPixmap LayerIcon(int index, double ratio = 1.0);
// The icon with its 1x and 2x pictures, as the rows show it.
QIcon LayerIconSet(int index);

class TLayerPanel : public QWidget {
    Q_OBJECT
public:
    explicit TLayerPanel(QWidget* parent = nullptr);
    // Follows doc: refreshed after every change of its objects or selection.
    explicit TLayerPanel(TScDocument& doc, QWidget* parent = nullptr);

    // One row per object in project order, caption = Name.
    void Rebuild(const TScObjects& project);
    // Icons from Visible, Locked and PointEdit, row selection from Selected,
    // captions from Name. Rebuilds first when the row count is not the project's.
    void Refresh(const TScObjects& project);
    bool HasSelectedRow() const;
    // menu (not owned) pops up on a right click only while a row is selected;
    // the right click itself leaves the selection alone.
    void SetContextMenu(QMenu* menu);
    QTreeWidget* List() const;

signals:
    // After a left click: every row's selection state, the click's x in the
    // list's client coordinates and that client's width.
    void Clicked(const QList<bool>& rowSelection, int x, int clientWidth);

private:
    class TList;
    TList* FList;
};
