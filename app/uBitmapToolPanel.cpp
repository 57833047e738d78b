/*
 * Builds the Bitmap Tool panel's widgets in one grid and keeps their enabled state and values in
 * line with the active object's point selection. The document-following constructor delegates to
 * the plain one, then calls Refresh whenever the document reports a change to the selection,
 * objects, object, grid or tab. The six step buttons and "Update" only emit StepClicked (axis,
 * sign) or UpdateClicked (the three edit values); other code connects those signals to the
 * commands. StepButton and ValueEdit give access to the widgets by axis.
 */
#include "app/uBitmapToolPanel.h"

#include "app/controls/BMDSpinEdit.h"
#include "app/uObjectInfoPanel.h"
#include "app/uScDocument.h"
#include "project/uScObjects.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// The channel value that stands for the middle of the sculpt range (coordinate 0).
constexpr double kMidChannel = 127.0;

} // namespace

TBitmapToolPanel::TBitmapToolPanel(TScDocument& doc, QWidget* parent) : TBitmapToolPanel(parent)
{
    // Refresh gets SelCount > 0 as hasSelectedRow, so with no selected layer row every control is
    // disabled even when an Active object exists.
    connect(&doc, &TScDocument::Changed, this, [this, &doc](unsigned what) {
        // Changes carrying none of these bits, such as view-only ones, leave the panel as it is.
        if (what & (chSelection | chObjects | chObject | chGrid | chTab))
            Refresh(doc.Project().SelCount > 0, doc.Project());
    });
}

TBitmapToolPanel::TBitmapToolPanel(QWidget* parent)
    : QWidget(parent),
      FStepLabel(new QLabel(QStringLiteral("Step:"), this)),
      FStep(new TBMDSpinEdit(this)),
      FUpdate(new QPushButton(QStringLiteral("Update"), this))
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(2);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);

    FStep->setObjectName(QStringLiteral("BMDSpinEditSE"));
    // "Step:" runs from 0.01 to 10 channel units in steps of 0.01 and starts at 1.
    FStep->SetMinValue(0.01);
    FStep->SetMaxValue(10.0);
    FStep->SetIncrement(0.01);
    FStep->SetPrecision(2);
    FStep->SetGuageHeight(2);
    FStep->SetValue(1.0);
    layout->addWidget(FStepLabel, 0, 0);
    layout->addWidget(FStep, 0, 1, 1, 2);

    static const char* const kAxisNames[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        for (const int sign : {+1, -1}) {
            const QString axisName = QString::fromLatin1(kAxisNames[axis]);
            auto* button = new QToolButton(this);
            button->setText(axisName + (sign > 0 ? "+" : "-"));
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setObjectName(
                QStringLiteral("spBtn%1%2").arg(axisName, sign > 0 ? "Up" : "Dn"));
            button->setFocusPolicy(Qt::NoFocus);
            // Slot axis * 2 holds the up button and axis * 2 + 1 the down one: Y down (axis 1,
            // sign -1) lands in slot 3, the same formula StepButton uses.
            FStepButtons[static_cast<std::size_t>(axis * 2 + (sign > 0 ? 0 : 1))] = button;
            // Up buttons in one row, down buttons under them, axis by column.
            layout->addWidget(button, sign > 0 ? 1 : 2, axis);
            // axis and sign are captured by value on each pass, so every button reports its own
            // pair.
            connect(button, &QToolButton::clicked, this,
                [this, axis, sign] { emit StepClicked(axis, sign); });
        }
    }

    static const char* const kValueNames[] = {"NEX", "NEY", "NEZ"};
    for (int axis = 0; axis < 3; ++axis) {
        auto* edit = new TBMDSpinEdit(this);
        edit->setObjectName(QString::fromLatin1(kValueNames[axis]));
        edit->SetMinValue(0.0);
        edit->SetMaxValue(255.0);
        edit->SetIncrement(0.1);
        edit->SetPrecision(3);
        edit->SetGuageHeight(2);
        edit->SetGuageBeginColor(AxisColour(axis));
        edit->SetGuageEndColor(AxisColour(axis));
        // The edits start at the channel for coordinate 0 until Refresh shows a point.
        edit->SetValue(kMidChannel);
        FValues[static_cast<std::size_t>(axis)] = edit;
        layout->addWidget(AxisLabel(axis, this), 3 + axis, 0);
        layout->addWidget(edit, 3 + axis, 1, 1, 2);
    }
    FUpdate->setObjectName(QStringLiteral("spBtnXYZUpdate"));
    FUpdate->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(FUpdate, 6, 0, 1, 3);
    connect(FUpdate, &QPushButton::clicked, this, [this] {
        emit UpdateClicked(FValues[0]->Value(), FValues[1]->Value(), FValues[2]->Value());
    });
}

void TBitmapToolPanel::Refresh(bool hasSelectedRow, const TScObjects& project)
{
    // Active is only consulted when a row is selected.
    const TScObject* active = hasSelectedRow ? project.Active : nullptr;
    const bool unlocked = active && !active->Locked;
    const int n = active ? active->SelPointCount : 0;

    const bool canStep = n > 0 && unlocked;
    FStepLabel->setEnabled(canStep);
    FStep->setEnabled(canStep);
    for (QToolButton* button : FStepButtons)
        button->setEnabled(canStep);

    const bool canSet = n == 1 && unlocked;
    // GetSelectedPoint is called only with exactly one selected point; the zero point otherwise is
    // never shown, since the edits then fall back to kMidChannel.
    const TDbl3D point = n == 1 ? active->GetSelectedPoint() : TDbl3D{0.0, 0.0, 0.0};
    for (std::size_t axis = 0; axis < FValues.size(); ++axis) {
        FValues[axis]->setEnabled(canSet);
        // Channel = coordinate * 128 + 127: a coordinate of 0.5 shows 191, -0.25 shows 95.
        FValues[axis]->SetValue(n == 1 ? point[axis] * 128.0 + kMidChannel : kMidChannel);
    }
    FUpdate->setEnabled(canSet);
}

double TBitmapToolPanel::Step() const
{
    return FStep->Value();
}

QAbstractButton* TBitmapToolPanel::StepButton(int axis, int sign) const
{
    // Any axis outside 0..2 or a sign other than +1 or -1 gives nullptr, so the index below stays
    // inside the six slots.
    if (axis < 0 || axis > 2 || (sign != 1 && sign != -1))
        return nullptr;
    return FStepButtons[static_cast<std::size_t>(axis * 2 + (sign > 0 ? 0 : 1))];
}

QAbstractButton* TBitmapToolPanel::UpdateButton() const
{
    return FUpdate;
}

TBMDSpinEdit* TBitmapToolPanel::ValueEdit(int axis) const
{
    if (axis < 0 || axis > 2)
        return nullptr;
    return FValues[static_cast<std::size_t>(axis)];
}
