/*
 * Provides the "Object Property" dialog, which edits an object's name, archived flag and texture
 * placement, plus helpers that copy those values out of an object and back into it. Open fills the
 * controls from an object, and Values reads them back as a TObjectProperty that
 * ApplyObjectProperty writes into the object. Spin edits, flip boxes, Browse and Mesh all end in
 * RedrawPreview. RedrawPreview caches the last loaded picture in FPictureFile and FPicture, and
 * falls back to a white grid sized by FGridWidth and FGridHeight. A key filter limits the line
 * edits to a small set of ASCII name characters.
 */
#include "app/uScObjPrmDlg.h"

#include "app/controls/BMDSpinEdit.h"
#include "core/uScError.h"
#include "core/uScReport.h"
#include "project/uScObject.h"
#include "sculptfiles/uVCLBitmapEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a spin edit with three decimal places and a thin gauge; the range and step differ between
// the repeat edits (0.1 to 40) and the offset edits (-1 to 1).
TBMDSpinEdit* NewSpinEdit(QWidget* parent, double minValue, double maxValue, double increment)
{
    auto* edit = new TBMDSpinEdit(parent);
    edit->SetMinValue(minValue);
    edit->SetMaxValue(maxValue);
    edit->SetIncrement(increment);
    edit->SetPrecision(3);
    edit->SetGuageHeight(2);
    return edit;
}

// Accepts only ASCII digits, letters and the four marks - . _ ~; for example 'é' or a space is
// rejected.
bool NameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
        u == u'-' || u == u'.' || u == u'_' || u == u'~';
}

// Compares the file name and all six placement values with exact equality, so any nudge of a spin
// edit counts as a change.
bool SameTexture(const TTexture& texture, const TObjectProperty& values)
{
    return texture.TextureFile == values.TextureFile && texture.RepeatU == values.RepeatU &&
        texture.RepeatV == values.RepeatV && texture.OffsetU == values.OffsetU &&
        texture.OffsetV == values.OffsetV && texture.FlipX == values.FlipX &&
        texture.FlipY == values.FlipY;
}

} // namespace

// The inverse of ApplyObjectProperty for every field except the name rule: copies the name,
// archived flag and the texture file and placement.
TObjectProperty ObjectPropertyOf(const TScObject& object)
{
    TObjectProperty values;
    values.Name = object.Name;
    values.TextureFile = object.Texture.TextureFile;
    values.RepeatU = object.Texture.RepeatU;
    values.RepeatV = object.Texture.RepeatV;
    values.OffsetU = object.Texture.OffsetU;
    values.OffsetV = object.Texture.OffsetV;
    values.FlipX = object.Texture.FlipX;
    values.FlipY = object.Texture.FlipY;
    values.Archived = object.Archived;
    return values;
}

void ApplyObjectProperty(TScObject& object, const TObjectProperty& values)
{
    // An empty name keeps the object's current name instead of blanking it.
    if (!values.Name.empty())
        object.Name = values.Name;
    // Must run before the fields are overwritten below, since it compares the old texture with the
    // new values; clearing CacheFile only on a real change keeps an unchanged texture from being
    // rendered again.
    if (!SameTexture(object.Texture, values))
        object.Texture.CacheFile.clear();
    object.Texture.TextureFile = values.TextureFile;
    object.Texture.RepeatU = values.RepeatU;
    object.Texture.RepeatV = values.RepeatV;
    object.Texture.OffsetU = values.OffsetU;
    object.Texture.OffsetV = values.OffsetV;
    object.Texture.FlipX = values.FlipX;
    object.Texture.FlipY = values.FlipY;
    object.Archived = values.Archived;
}

// Each member widget is parented to the dialog, which owns and deletes them.
TScObjPrmDlg::TScObjPrmDlg(QWidget* parent)
    : QDialog(parent),
      Edit1(new QLineEdit(this)),
      Edit2(new QLineEdit(this)),
      ComboBox2(new QComboBox(this)),
      ComboBox3(new QComboBox(this)),
      ComboBox1(new QComboBox(this)),
      Edit3(new QLineEdit(this)),
      BitBtn3(new QPushButton("Browse", this)),
      Image1(new QLabel(this)),
      BMDSpinEdit1(NewSpinEdit(this, 0.1, 40, 0.1)),
      BMDSpinEdit2(NewSpinEdit(this, 0.1, 40, 0.1)),
      CheckBox1(new QCheckBox("Flip", this)),
      CheckBox2(new QCheckBox("Flip", this)),
      BMDSpinEdit4(NewSpinEdit(this, -1, 1, 0.01)),
      BMDSpinEdit3(NewSpinEdit(this, -1, 1, 0.01)),
      BitBtn5(new QPushButton("Mesh", this)),
      CheckBox3(new QCheckBox("Archived", this)),
      OkButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this))
{
    setWindowTitle("Object Property");
    Edit1->setMaxLength(kMaxNameLength);
    // Routes key presses in all three line edits through eventFilter, including the two read-only
    // ones.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3})
        edit->installEventFilter(this);
    Edit2->setReadOnly(true);
    Edit3->setReadOnly(true);
    // Sizes are listed as columns minus one, matching how Open looks them up from the prim.
    const QStringList sizes = {"4", "8", "16", "32", "64", "128", "256"};
    ComboBox2->addItems(sizes);
    ComboBox3->addItems(sizes);
    ComboBox1->addItems({"SPHERE", "TORUS", "PLANE", "CYLINDER"});
    // Shown only: a prim's size and stitching are fixed by its file.
    for (QComboBox* list : {ComboBox2, ComboBox3, ComboBox1})
        list->setEnabled(false);
    Image1->setFixedSize(kPreviewSize, kPreviewSize);
    Image1->setFrameShape(QFrame::NoFrame);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(ComboBox2, 1);
    sizeRow->addWidget(new QLabel("x", this));
    sizeRow->addWidget(ComboBox3, 1);
    auto* textureRow = new QHBoxLayout;
    textureRow->addWidget(Edit3, 1);
    textureRow->addWidget(BitBtn3);
    auto* fields = new QFormLayout;
    fields->addRow("Object Name", Edit1);
    fields->addRow("Sculpt Map File", Edit2);
    fields->addRow("Size", sizeRow);
    fields->addRow("Sititch Type", ComboBox1);
    fields->addRow("Texture File", textureRow);

    auto* repeats = new QGroupBox("Repeats Per Face", this);
    auto* repeatGrid = new QGridLayout(repeats);
    repeatGrid->addWidget(new QLabel("Horizontal", repeats), 0, 0);
    repeatGrid->addWidget(BMDSpinEdit1, 0, 1);
    repeatGrid->addWidget(CheckBox1, 0, 2);
    repeatGrid->addWidget(new QLabel("Vertical", repeats), 1, 0);
    repeatGrid->addWidget(BMDSpinEdit2, 1, 1);
    repeatGrid->addWidget(CheckBox2, 1, 2);
    repeatGrid->setColumnStretch(1, 1);
    auto* offsets = new QGroupBox("Offset", this);
    auto* offsetGrid = new QGridLayout(offsets);
    offsetGrid->addWidget(new QLabel("Horizontal", offsets), 0, 0);
    offsetGrid->addWidget(BMDSpinEdit4, 0, 1);
    offsetGrid->addWidget(new QLabel("Vertical", offsets), 1, 0);
    offsetGrid->addWidget(BMDSpinEdit3, 1, 1);
    offsetGrid->setColumnStretch(1, 1);
    auto* meshRow = new QHBoxLayout;
    meshRow->addWidget(BitBtn5);
    meshRow->addWidget(CheckBox3);
    meshRow->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(repeats);
    left->addWidget(offsets);
    left->addLayout(meshRow);
    left->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(Image1, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TScObjPrmDlg::Browse);
    connect(BitBtn5, &QPushButton::clicked, this, &TScObjPrmDlg::Mesh);
    // Any change of placement redraws the preview; SetPlacement blocks these signals so that a
    // batch of changes redraws once.
    for (TBMDSpinEdit* edit : {BMDSpinEdit1, BMDSpinEdit2, BMDSpinEdit3, BMDSpinEdit4})
        connect(edit, &TBMDSpinEdit::Change, this, &TScObjPrmDlg::RedrawPreview);
    for (QCheckBox* box : {CheckBox1, CheckBox2})
        connect(box, &QCheckBox::toggled, this, &TScObjPrmDlg::RedrawPreview);
}

// Returning true swallows the key press; returning false lets the line edit handle it. Events for
// other objects and other event types go to the base class.
bool TScObjPrmDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress ||
        (watched != Edit1 && watched != Edit2 && watched != Edit3))
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without a character (arrows, Delete, Home) and shortcuts edit nothing
    // themselves; Return, Escape and Tab belong to the dialog.
    if (text.isEmpty() || key->modifiers().testFlag(Qt::ControlModifier) ||
        key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
        key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab ||
        key->key() == Qt::Key_Backtab)
        return false;
    // A single offending character in the key's text, for example a space, beeps and discards the
    // whole key press.
    for (const QChar c : text)
        if (!NameCharacter(c)) {
            Reporter().Beep();
            return true;
        }
    return false;
}

void TScObjPrmDlg::SetPlacement(
    double repeatU, double repeatV, double offsetU, double offsetV, bool flipX, bool flipY)
{
    {
        // One redraw for the whole change, below.
        const QSignalBlocker b1(BMDSpinEdit1), b2(BMDSpinEdit2), b3(BMDSpinEdit3), b4(BMDSpinEdit4),
            b5(CheckBox1), b6(CheckBox2);
        BMDSpinEdit1->SetValue(repeatU);
        BMDSpinEdit2->SetValue(repeatV);
        BMDSpinEdit4->SetValue(offsetU);
        BMDSpinEdit3->SetValue(offsetV);
        CheckBox1->setChecked(flipX);
        CheckBox2->setChecked(flipY);
    }
    // Called directly because the blocked signals fired nothing; the blockers have already been
    // released by the closing brace.
    RedrawPreview();
}

// Resetting FPictureFile and FPicture forces RedrawPreview to read the texture file again, even
// when the name is unchanged. A file that failed before is therefore reported again on each Open.
void TScObjPrmDlg::Open(const TScObject& object)
{
    const TScPrim& prim = object.Prim();
    FGridWidth = object.Width();
    FGridHeight = object.Height();
    FPictureFile.clear();
    FPicture = QImage();
    Edit1->setText(QString::fromStdString(object.Name));
    Edit2->setText(QFileInfo(QString::fromStdString(prim.FileName)).fileName());
    // findText returns -1 when the prim's size is not in the list, which leaves the box showing
    // nothing; for example, a 33-wide prim looks up "32".
    ComboBox2->setCurrentIndex(ComboBox2->findText(QString::number(prim.Width - 1)));
    ComboBox3->setCurrentIndex(ComboBox3->findText(QString::number(prim.Height - 1)));
    // The item order matches the stitch type values up to stCylinder, so the value is used
    // directly as the index; any later type shows no item.
    ComboBox1->setCurrentIndex(
        prim.StitchType <= stCylinder ? static_cast<int>(prim.StitchType) : -1);
    Edit3->setText(QString::fromStdString(object.Texture.TextureFile));
    CheckBox3->setChecked(object.Archived);
    // Placement is set last so the single redraw sees the final texture file name and flip states.
    SetPlacement(object.Texture.RepeatU, object.Texture.RepeatV, object.Texture.OffsetU,
        object.Texture.OffsetV, object.Texture.FlipX, object.Texture.FlipY);
    Edit1->setFocus();
}

TObjectProperty TScObjPrmDlg::Values() const
{
    TObjectProperty values;
    values.Name = Edit1->text().toStdString();
    values.TextureFile = Edit3->text().toStdString();
    values.RepeatU = BMDSpinEdit1->Value();
    values.RepeatV = BMDSpinEdit2->Value();
    // The offset edits are crossed: BMDSpinEdit4 is horizontal (U) and BMDSpinEdit3 is vertical
    // (V).
    values.OffsetU = BMDSpinEdit4->Value();
    values.OffsetV = BMDSpinEdit3->Value();
    values.FlipX = CheckBox1->isChecked();
    values.FlipY = CheckBox2->isChecked();
    values.Archived = CheckBox3->isChecked();
    return values;
}

// Replaces any earlier placement with repeats 1 and 1, offsets 0 and 0 and no flips, then redraws
// with the new file.
void TScObjPrmDlg::SetTextureFile(const QString& fileName)
{
    Edit3->setText(fileName);
    SetPlacement(1, 1, 0, 0, false, false);
}

// With the texture file cleared, the redraw falls through to the plain white grid preview.
void TScObjPrmDlg::Mesh()
{
    Edit3->clear();
    CheckBox3->setChecked(true);
    SetPlacement(1, 1, 0, 0, false, false);
}

void TScObjPrmDlg::Browse()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"All (*.jpg *.jpeg *.png *.bmp *.tga)", "JPEG (*.jpg *.jpeg)",
        "PNG (*.png)", "BMP (*.bmp)", "TGA (*.tga)"});
    // The path is checked again after the dialog returns, so only an existing regular file reaches
    // SetTextureFile.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().front();
    if (QFileInfo(file).isFile())
        SetTextureFile(file);
}

void TScObjPrmDlg::RedrawPreview()
{
    const QString file = Edit3->text();
    // Reads the file only when its name differs from the cached one, so spin edit changes reuse
    // FPicture.
    if (!file.isEmpty() && QFileInfo(file).isFile() && file != FPictureFile) {
        // The name is recorded before loading, so a file that fails stays cached as failed and is
        // not read or reported again until the name changes or Open resets it.
        FPictureFile = file;
        // Cleared first so a failed load leaves a null picture, which the check below treats as
        // having no texture.
        FPicture = QImage();
        TVCLBitmapEx picture;
        try {
            picture.LoadFromFile(file.toStdString());
            FPicture = picture.Image;
        } catch (const TScError& e) {
            Reporter().ShowMessage(e.what());
        }
    }
    QImage preview;
    const TObjectProperty values = Values();
    // Tiles only when the cached picture belongs to the current file name; this guards against a
    // nonexistent path in Edit3 after a successful earlier load.
    if (!file.isEmpty() && file == FPictureFile && !FPicture.isNull()) {
        TTexture texture;
        texture.RepeatU = values.RepeatU;
        texture.RepeatV = values.RepeatV;
        texture.OffsetU = values.OffsetU;
        texture.OffsetV = values.OffsetV;
        texture.FlipX = values.FlipX;
        texture.FlipY = values.FlipY;
        preview = TileTexture(FPicture, texture, kPreviewSize, kPreviewSize);
    }
    // Also covers a null result from TileTexture. The grid is drawn only when both grid dimensions
    // exceed 1; otherwise the preview stays plain white.
    if (preview.isNull()) {
        preview = QImage(kPreviewSize, kPreviewSize, QImage::Format_ARGB32);
        preview.fill(Qt::white);
        if (FGridWidth > 1 && FGridHeight > 1)
            DrawGridImage(preview, FGridWidth, FGridHeight, false);
    }
    // Kept in FPreview so Preview() can hand out the image shown.
    FPreview = preview;
    Image1->setPixmap(QPixmap::fromImage(FPreview));
}

// Open must come before exec so the controls and preview match object; Values is read only after
// OK.
std::optional<TObjectProperty> ExecuteObjPrmDlg(TScObjPrmDlg& dlg, const TScObject& object)
{
    dlg.Open(object);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Values();
}
