/*
 * Builds the "TSUCHI Direction" controls and turns the user's input into signals. The side buttons
 * are kept in FSides at the integer value of their TViewSideId, so SetSide, SideButton and
 * SideClicked all use the same tag. SetSide, SetSurfaceOnly and SetEditLevel only set the
 * controls' state, and they emit nothing because the connections listen to clicked and activated,
 * which only the user triggers. The constructor that takes doc also sets FFollowsSide and re-reads
 * Settings.TsuchiMode whenever the document reports chSide. As a result the buttons show the
 * stored side, not just the last click.
 */
#include "app/uTsuchiDirPanel.h"

#include "app/uScDocument.h"
#include "core/uSettings.h"
#include "project/uViewSides.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The cross: the side seen from the front in the centre, the cube's other
// faces folded out around it as the sides they are seen from.
struct TSideButtonPlace {
    const char* Name;
    TViewSideId Tag;
    // Row and Column are cells of the grid layout; Back sits at column 3, right of Right, which
    // makes the cross four columns wide.
    int Row;
    int Column;
    const char* Text;
    const char* Tip;
};
// Every FSides slot must get a button from this table, because SetSide dereferences each of the
// six slots.
constexpr TSideButtonPlace kSidePlaces[] = {
    {"SideBtn2", TViewSideId::Above, 0, 1, "T", "Top"},
    {"SideBtn4", TViewSideId::Left, 1, 0, "L", "Left"},
    {"SideBtn0", TViewSideId::Front, 1, 1, "F", "Front"},
    {"SideBtn1", TViewSideId::Right, 1, 2, "R", "Right"},
    {"SideBtn3", TViewSideId::Back, 1, 3, "Bk", "Back"},
    {"SideBtn5", TViewSideId::Below, 2, 1, "Bt", "Bottom"},
};

// Maps the list's index to the level that is emitted (Near 1, Middle 2, Far 4); SetEditLevel does
// the reverse lookup.
constexpr int kEditLevels[] = {1, 2, 4};

} // namespace

// Delegates so the widgets exist before the connection. FFollowsSide stays false under the plain
// constructor, so there a click leaves the clicked button pressed.
TTsuchiDirPanel::TTsuchiDirPanel(TScDocument& doc, QWidget* parent) : TTsuchiDirPanel(parent)
{
    FFollowsSide = true;
    // what is a bit mask, and only changes that include chSide resync the buttons; a change of
    // chObject alone leaves them as they are.
    connect(&doc, &TScDocument::Changed, this, [this](unsigned what) {
        if (what & chSide)
            SetSide(Settings.TsuchiMode);
    });
}

TTsuchiDirPanel::TTsuchiDirPanel(QWidget* parent)
    : QWidget(parent),
      FSurface(new QCheckBox(QStringLiteral("Disp Only Surface"), this)),
      FEditLevel(new QComboBox(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* cross = new QGridLayout;
    cross->setSpacing(1);
    for (const TSideButtonPlace& place : kSidePlaces) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(place.Name));
        button->setText(QString::fromLatin1(place.Text));
        button->setToolTip(QString::fromLatin1(place.Tip));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumWidth(18);
        cross->addWidget(button, place.Row, place.Column);
        // The tag is captured by value, so each lambda keeps its own side.
        const int tag = static_cast<int>(place.Tag);
        FSides[static_cast<std::size_t>(tag)] = button;
        // A click on the pressed button keeps it pressed: one side is always shown.
        connect(button, &QToolButton::clicked, this, [this, tag] {
            // A checkable button toggles itself on click, so clicking the pressed one would
            // release it; SetSide presses it again and raises the others before the signal is
            // emitted.
            SetSide(tag);
            emit SideClicked(tag);
            // The command may not have run: the stored side is what shows.
            if (FFollowsSide)
                SetSide(Settings.TsuchiMode);
        });
    }
    // Equal stretch with Expanding buttons lets the four columns share the width evenly.
    for (int column = 0; column < 4; ++column)
        cross->setColumnStretch(column, 1);
    layout->addLayout(cross);

    FSurface->setObjectName(QStringLiteral("CBisSurface"));
    // Connected to clicked, not toggled, so SetSurfaceOnly's setChecked does not echo back as a
    // signal.
    connect(FSurface, &QCheckBox::clicked, this, &TTsuchiDirPanel::SurfaceOnlyToggled);
    layout->addWidget(FSurface);

    layout->addWidget(new QLabel(QStringLiteral("Edit Level"), this));
    FEditLevel->setObjectName(QStringLiteral("CBEv"));
    FEditLevel->addItems({QStringLiteral("Near"), QStringLiteral("Middle"), QStringLiteral("Far")});
    connect(FEditLevel, &QComboBox::activated, this, [this](int index) {
        // An index outside 0..2 emits nothing.
        if (index >= 0 && index < 3)
            emit EditLevelChosen(kEditLevels[index]);
    });
    layout->addWidget(FEditLevel);
}

void TTsuchiDirPanel::SetSide(int tag)
{
    // Checks only the button whose index equals tag; a tag outside 0..5 leaves all six raised.
    for (std::size_t i = 0; i < FSides.size(); ++i)
        FSides[i]->setChecked(static_cast<int>(i) == tag);
}

void TTsuchiDirPanel::SetSurfaceOnly(bool on)
{
    FSurface->setChecked(on);
}

void TTsuchiDirPanel::SetEditLevel(int level)
{
    // Stays -1 unless level is 1, 2 or 4. For example, level 3 gives -1, and setCurrentIndex(-1)
    // clears the list's selection.
    int index = -1;
    for (int i = 0; i < 3; ++i)
        if (kEditLevels[i] == level)
            index = i;
    FEditLevel->setCurrentIndex(index);
}

QAbstractButton* TTsuchiDirPanel::SideButton(int tag) const
{
    // An out-of-range tag returns nullptr instead of indexing the array.
    if (tag < 0 || tag >= static_cast<int>(FSides.size()))
        return nullptr;
    return FSides[static_cast<std::size_t>(tag)];
}
