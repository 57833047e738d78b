// The symmetry-plane dialog of the flip and mirror commands: three picture
// buttons for the planes X Y (0), Y Z (1) and Z X (2).
#pragma once

#include <QDialog>

#include <array>

class QPushButton;

class TMirrorDlg : public QDialog {
    Q_OBJECT
public:
    // defaultPlane (0, 1 or 2) gets the focus when the dialog opens.
    TMirrorDlg(const QString& caption, int defaultPlane, QWidget* parent = nullptr);
    // The clicked button's plane, or -1 while none was clicked.
    int Choice() const { return FChoice; }
    QPushButton* Button(int plane) const { return FButtons.at(static_cast<std::size_t>(plane)); }
    int DefaultPlane() const { return FDefaultPlane; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QPushButton*, 3> FButtons{};
    int FDefaultPlane;
    int FChoice = -1;
};

// The picture of a plane's button: its two axis letters in the axis colours
// (X red, Y green, Z blue) over the plane drawn in its normal's colour.
QPixmap MirrorPlanePicture(int plane);

// Shows the dialog modally; the chosen plane or -1 when closed without a choice.
int ExecuteMirrorDlg(QWidget* parent, const QString& caption, int defaultPlane);
