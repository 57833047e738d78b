/*
 * Builds the modal dialog that asks for one of three symmetry planes. MirrorPlanePicture paints
 * each button's icon from the kPlanes row of its index. The constructor makes one button per
 * plane; clicking it stores that index in FChoice and accepts the dialog, and the tab order puts
 * the default plane first. showEvent gives the default button the focus once the dialog is shown,
 * and ExecuteMirrorDlg runs the dialog and returns FChoice, which stays -1 when the dialog is
 * closed without a click.
 */
#include "app/uMirrorDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kAxisColour[3] = {QColor(220, 0, 0), QColor(0, 160, 0), QColor(0, 0, 230)};

struct TPlane {
    int First, Second, Normal; // axes 0 X, 1 Y, 2 Z
    const char* Name;
};
// Indexed by the plane number the dialog returns; for plane 1 (Y Z) the letters Y and Z are drawn
// in green and blue over a sheet tinted red, the X colour of its normal.
constexpr TPlane kPlanes[3] = {{0, 1, 2, "X Y"}, {1, 2, 0, "Y Z"}, {2, 0, 1, "Z X"}};

constexpr int kPictureWidth = 96;
constexpr int kPictureHeight = 72;

} // namespace

QPixmap MirrorPlanePicture(int plane)
{
    // An out-of-range plane is clamped, so 5 draws Z X and -1 draws X Y.
    const TPlane& p = kPlanes[std::clamp(plane, 0, 2)];
    QPixmap picture(kPictureWidth, kPictureHeight);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The plane as a tilted square, tinted with its normal axis' colour.
    QColor fill = kAxisColour[p.Normal];
    fill.setAlpha(48);
    QPainterPath sheet;
    sheet.moveTo(8, 60);
    sheet.lineTo(28, 12);
    sheet.lineTo(88, 12);
    sheet.lineTo(68, 60);
    sheet.closeSubpath();
    painter.fillPath(sheet, fill);
    painter.setPen(QPen(kAxisColour[p.Normal], 2));
    painter.drawPath(sheet);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(kAxisColour[p.First]);
    // The letter is 'X' offset by the axis number, which gives X, Y or Z.
    painter.drawText(QRect(14, 16, 36, 40), Qt::AlignCenter, QString(QChar(u'X' + p.First)));
    painter.setPen(kAxisColour[p.Second]);
    painter.drawText(QRect(46, 16, 36, 40), Qt::AlignCenter, QString(QChar(u'X' + p.Second)));
    return picture;
}

TMirrorDlg::TMirrorDlg(const QString& caption, int defaultPlane, QWidget* parent)
    : QDialog(parent), FDefaultPlane(std::clamp(defaultPlane, 0, 2))
{
    setWindowTitle(caption);
    auto* row = new QHBoxLayout;
    for (int plane = 0; plane < 3; ++plane) {
        auto* button = new QPushButton(this);
        button->setIcon(MirrorPlanePicture(plane));
        button->setIconSize(QSize(kPictureWidth, kPictureHeight));
        button->setToolTip(QString(kPlanes[plane].Name));
        button->setAccessibleName(QString(kPlanes[plane].Name));
        button->setFocusPolicy(Qt::StrongFocus);
        // Enter clicks the focused plane, as in any dialog of push buttons.
        button->setAutoDefault(true);
        connect(button, &QPushButton::clicked, this, [this, plane] {
            FChoice = plane;
            accept();
        });
        FButtons[static_cast<std::size_t>(plane)] = button;
        row->addWidget(button);
    }
    // The default plane's button comes first in the tab order and so has the focus.
    QWidget* first = Button(FDefaultPlane);
    // The other two buttons are chained after the default one in ascending order; with default 1
    // the tab order becomes 1, 0, 2.
    for (int plane = 0; plane < 3; ++plane)
        if (plane != FDefaultPlane) {
            setTabOrder(first, Button(plane));
            first = Button(plane);
        }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Please choose a symmetry plane.", this));
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TMirrorDlg::showEvent(QShowEvent* event)
{
    // The focus is set again once the dialog is shown, on top of the tab order set in the
    // constructor.
    QDialog::showEvent(event);
    Button(FDefaultPlane)->setFocus(Qt::OtherFocusReason);
}

int ExecuteMirrorDlg(QWidget* parent, const QString& caption, int defaultPlane)
{
    TMirrorDlg dlg(caption, defaultPlane, parent);
    dlg.exec();
    return dlg.Choice();
}
