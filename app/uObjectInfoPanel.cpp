/*
 * Builds the Object Info panel: three captioned groups of X, Y and Z spin edits for position, size
 * and rotation, created in that order so that edit number n (1 to 9) is group (n-1)/3, axis
 * (n-1)%3. Refresh copies the values of the first usable selected object into the edits while
 * FReady is false, so the edits' commits are ignored. A user's commit goes through EditChanged,
 * which turns the edit number into a per-axis signal. The document constructor keeps the panel in
 * step by calling Refresh on each selection or object change.
 */
#include "app/uObjectInfoPanel.h"

#include "app/controls/BMDSpinEdit.h"
#include "app/uScDocument.h"
#include "core/uDbl3D.h"
#include "project/uScObjects.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

// Range, precision and caption shared by the three axis edits of one group.
struct TEditGroup {
    const char* Caption;
    double Min;
    double Max;
    int Precision;
};
// Rotation has two decimals so that a change of one angle does not round the
// other two, which are read back from their fields, by more than 0.005 degrees.
constexpr TEditGroup kGroups[] = {
    {"Position(m)", -10.0, 10.0, 3},
    {"Size(m)", 0.01, 10.0, 3},
    {"Rotation(degrees)", -180.0, 180.0, 2},
};

} // namespace

QColor AxisColour(int axis)
{
    // Any axis other than 0 or 1, negative ones included, gets blue.
    switch (axis) {
    case 0:
        return QColor(255, 0, 0);
    case 1:
        return QColor(0, 255, 0);
    default:
        return QColor(0, 0, 255);
    }
}

QLabel* AxisLabel(int axis, QWidget* parent)
{
    static const char* const kText[] = {"X:", "Y:", "Z:"};
    auto* label = new QLabel(QString::fromLatin1(kText[std::clamp(axis, 0, 2)]), parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, AxisColour(axis));
    label->setPalette(pal);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

TObjectInfoPanel::TObjectInfoPanel(TScDocument& doc, QWidget* parent) : TObjectInfoPanel(parent)
{
    connect(&doc, &TScDocument::Changed, this, [this, &doc](unsigned what) {
        // Changes that carry none of these bits leave the edits untouched.
        if (what & (chSelection | chObjects | chObject))
            Refresh(doc.Project());
    });
}

TObjectInfoPanel::TObjectInfoPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(2);
    layout->setColumnStretch(1, 1);
    int row = 0;
    for (int group = 0; group < 3; ++group) {
        const TEditGroup& g = kGroups[group];
        auto* caption = new QLabel(QString::fromLatin1(g.Caption), this);
        layout->addWidget(caption, row++, 0, 1, 2);
        for (int axis = 0; axis < 3; ++axis) {
            // For example group 2 (rotation), axis 1 gives 8, the edit named BMDSpinEdit8.
            const int number = group * 3 + axis + 1;
            auto* edit = new TBMDSpinEdit(this);
            edit->setObjectName(QStringLiteral("BMDSpinEdit%1").arg(number));
            edit->SetMinValue(g.Min);
            edit->SetMaxValue(g.Max);
            edit->SetPrecision(g.Precision);
            edit->SetGuageHeight(2);
            // Size starts at 1 and the others at 0; all edits stay disabled until Refresh finds an
            // object.
            edit->SetValue(group == 1 ? 1.0 : 0.0);
            edit->setEnabled(false);
            FEdits[static_cast<std::size_t>(number - 1)] = edit;
            layout->addWidget(AxisLabel(axis, this), row, 0);
            layout->addWidget(edit, row++, 1);
            // A value reaches the project when its edit is finished, not per keystroke.
            connect(edit, &TBMDSpinEdit::Committed, this, [this, number] { EditChanged(number); });
            connect(edit->Field(), &QLineEdit::returnPressed, this, [this] {
                // Queued, so the signal is emitted only after control returns to the event loop,
                // once the handlers of this key press have run.
                QMetaObject::invokeMethod(
                    this, [this] { emit EditReturned(); }, Qt::QueuedConnection);
            });
        }
    }
    // Default steps: 0.25 for position and size, and 360 / 36 = 10 degrees for rotation.
    ApplySpinIncrements(0.25, 36);
}

void TObjectInfoPanel::Refresh(const TScObjects& project)
{
    const TScObject* source = nullptr;
    for (int i = 0; i < project.Count() && !source; ++i) {
        const TScObject& obj = project[i];
        if (obj.Selected && !obj.Locked && obj.Visible)
            source = &obj;
    }
    FReady = false;
    if (source) {
        const TDbl3D euler = QuatToEulerDeg(source->Rotation);
        const std::array<double, 9> values{source->Position[0], source->Position[1],
            source->Position[2], source->Scale[0], source->Scale[1], source->Scale[2], euler[0],
            euler[1], euler[2]};
        for (std::size_t i = 0; i < FEdits.size(); ++i) {
            TBMDSpinEdit* edit = FEdits[i];
            // A field the user has typed in (QLineEdit's modified flag, which
            // every SetValue clears) keeps its text while that already stands
            // for the value, so a refresh between keystrokes cannot reformat
            // "1." into "1.000" under the cursor.
            const double shown = std::pow(10.0, -edit->Precision()) / 2;
            if (edit->Field()->isModified() && std::abs(edit->Value() - values[i]) <= shown)
                continue;
            edit->SetValue(values[i]);
        }
    }
    // Without a source the edits keep their last values but are disabled.
    for (TBMDSpinEdit* edit : FEdits)
        edit->setEnabled(source != nullptr);
    FReady = true;
}

void TObjectInfoPanel::ApplySpinIncrements(double gridWidth, int gridRadian)
{
    for (std::size_t i = 0; i < 6; ++i)
        FEdits[i]->SetIncrement(gridWidth);
    // A zero or negative gridRadian leaves the rotation steps as they were.
    if (gridRadian > 0)
        for (std::size_t i = 6; i < 9; ++i)
            FEdits[i]->SetIncrement(360.0 / gridRadian);
}

TBMDSpinEdit* TObjectInfoPanel::Edit(int number) const
{
    if (number < 1 || number > 9)
        return nullptr;
    return FEdits[static_cast<std::size_t>(number - 1)];
}

void TObjectInfoPanel::EditChanged(int number)
{
    if (!FReady)
        return;
    const int axis = (number - 1) % 3;
    // Edits 1-3 and 4-6 each report only their own axis; for example edit 5 emits SizeChanged(1,
    // value).
    if (number <= 3)
        emit PositionChanged(axis, Edit(number)->Value());
    else if (number <= 6)
        emit SizeChanged(axis, Edit(number)->Value());
    else
        emit RotationChanged(Edit(7)->Value(), Edit(8)->Value(), Edit(9)->Value());
}
