// "TSUCHI Direction": the six viewing sides as buttons laid out as the net of
// the axis cube, the "Disp Only Surface" box and the "Edit Level" list.
#pragma once

#include <QWidget>

#include <array>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QToolButton;
class TScDocument;

class TTsuchiDirPanel : public QWidget {
    Q_OBJECT
public:
    explicit TTsuchiDirPanel(QWidget* parent = nullptr);
    // Follows doc: shows the stored side after every change of side, and after a
    // click that did not change it (the window was busy).
    explicit TTsuchiDirPanel(TScDocument& doc, QWidget* parent = nullptr);

    // Presses the button of side tag (0..5) and raises the others; emits nothing.
    void SetSide(int tag);
    void SetSurfaceOnly(bool on);
    // level 1 "Near", 2 "Middle", 4 "Far"; another value selects nothing.
    void SetEditLevel(int level);
    QAbstractButton* SideButton(int tag) const;
    QCheckBox* SurfaceBox() const { return FSurface; }
    QComboBox* EditLevelList() const { return FEditLevel; }

signals:
    // The user clicked the button of side tag.
    void SideClicked(int tag);
    void SurfaceOnlyToggled(bool on);
    void EditLevelChosen(int level);

private:
    std::array<QToolButton*, 6> FSides{}; // by tag
    QCheckBox* FSurface;
    QComboBox* FEditLevel;
    bool FFollowsSide = false;
};
