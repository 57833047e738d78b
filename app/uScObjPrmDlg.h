// The "Object Property" dialog: an object's name, its read-only prim facts and its
// texture settings with a 256 x 256 preview. It returns the chosen values;
// ApplyObjectProperty writes them into the object.
#pragma once

#include <QDialog>
#include <QImage>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBMDSpinEdit;
class TScObject;

// The values the dialog edits.
struct TObjectProperty {
    std::string Name;
    std::string TextureFile;
    double RepeatU = 1.0;
    double RepeatV = 1.0;
    double OffsetU = 0.0;
    double OffsetV = 0.0;
    bool FlipX = false;
    bool FlipY = false;
    bool Archived = true;
};

TObjectProperty ObjectPropertyOf(const TScObject& object);
// A non-empty name renames the object; a changed texture file or texture value
// drops the rendered cache so that the caller's UpdateTextureImage renders anew.
void ApplyObjectProperty(TScObject& object, const TObjectProperty& values);

class TScObjPrmDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPreviewSize = 256;
    static constexpr int kMaxNameLength = 63;

    explicit TScObjPrmDlg(QWidget* parent = nullptr);
    // Loads the controls from object and draws the preview. Reports a texture
    // that cannot be loaded.
    void Open(const TScObject& object);
    TObjectProperty Values() const;
    // What "Browse" does with an existing file: the texture with default placement.
    void SetTextureFile(const QString& fileName);
    // The "Mesh" button: no texture, archived, default placement.
    void Mesh();
    const QImage& Preview() const { return FPreview; }

    QLineEdit* Edit1;     // "Object Name"
    QLineEdit* Edit2;     // "Sculpt Map File"
    QComboBox* ComboBox2; // size: columns - 1
    QComboBox* ComboBox3; // size: rows - 1
    QComboBox* ComboBox1; // "Sititch Type"
    QLineEdit* Edit3;     // "Texture File"
    QPushButton* BitBtn3; // "Browse"
    QLabel* Image1;
    TBMDSpinEdit* BMDSpinEdit1; // repeats, horizontal
    TBMDSpinEdit* BMDSpinEdit2; // repeats, vertical
    QCheckBox* CheckBox1;       // flip horizontal
    QCheckBox* CheckBox2;       // flip vertical
    TBMDSpinEdit* BMDSpinEdit4; // offset, horizontal
    TBMDSpinEdit* BMDSpinEdit3; // offset, vertical
    QPushButton* BitBtn5;       // "Mesh"
    QCheckBox* CheckBox3;       // "Archived"
    QPushButton* OkButton;
    QPushButton* CancelButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPlacement(
        double repeatU, double repeatV, double offsetU, double offsetV, bool flipX, bool flipY);
    void RedrawPreview();
    void Browse();

    int FGridWidth = 0;
    int FGridHeight = 0;
    QImage FPreview;
    // The texture picture last loaded, so that moving a spin edit does not read
    // the file again; a file that failed is reported once.
    QString FPictureFile;
    QImage FPicture;
};

// Opens dlg modally on object; the values to apply when confirmed, nothing on Cancel.
std::optional<TObjectProperty> ExecuteObjPrmDlg(TScObjPrmDlg& dlg, const TScObject& object);
