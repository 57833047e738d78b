// The "Import Mesh" dialog: how the meshes of a file of another 3D tool are baked
// into objects (stitching type, grid size, by UV or by projection, one object per
// mesh or all merged, scale), with a live preview of the first object's grid. It
// only asks; the command that opened it bakes the meshes and adds the objects.
#pragma once

#include "sculptfiles/uScMeshBake.h"
#include "sculptfiles/uScMeshImport.h"

#include <QDialog>
#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

struct TImportMeshChoice {
    // Method is ByUV or ByProjection, never Auto.
    TScBakeOptions Options;
    // All meshes as one object instead of one object per mesh.
    bool Merge = false;
};

class TImportMeshDlg : public QDialog {
    Q_OBJECT
public:
    // parts (the meshes of fileName, read) must outlive the dialog.
    TImportMeshDlg(const std::vector<TScMeshPart>& parts, const std::string& fileName,
        QWidget* parent = nullptr);
    ~TImportMeshDlg() override;

    TImportMeshChoice Choice() const;
    // The preview as last drawn: the first object's grid (see DrawBakePreview).
    const QImage& PreviewImage() const { return FPreview; }

    QComboBox* StitchList;      // "Stitch Type"
    QComboBox* ColumnsList;     // faces across
    QComboBox* RowsList;        // faces down
    QRadioButton* ByUVButton;   // "By UV"
    QRadioButton* ByProjButton; // "By projection"
    QRadioButton* EachButton;   // "One object per mesh"
    QRadioButton* MergeButton;  // "All merged into one"
    QDoubleSpinBox* ScaleEdit;  // metres per unit of the file
    QLabel* PreviewLabel;
    QLabel* InfoLabel;   // the meshes, triangles and the first object's box
    QLabel* StatusLabel; // what the preview bake did, or why it could not
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    // A side was chosen in chosen; other follows so that the grid keeps 1024 faces
    // at most, as in Add Object.
    void SizeRule(QComboBox* chosen, QComboBox* other);
    // By UV is offered when every object to be made can be baked so.
    void MethodRule();
    void UpdatePreview();
    TScMeshBaker& FirstBaker();

    const std::vector<TScMeshPart>& FParts;
    std::string FFileName;
    // The merged mesh and the bakers of the first object, made when first needed
    // and kept, so that a change of the options bakes again without rebuilding
    // the search structures.
    std::unique_ptr<TScMeshPart> FMerged;
    std::unique_ptr<TScMeshBaker> FFirstBaker;
    std::unique_ptr<TScMeshBaker> FMergedBaker;
    std::vector<bool> FPartsByUV; // per part: its texture coordinates serve
    QImage FPreview;
};

// Opens dlg modally; the confirmed choice, or nothing on Cancel.
std::optional<TImportMeshChoice> ExecuteImportMeshDlg(TImportMeshDlg& dlg);

// The preview picture of a baked grid: its rows and columns drawn as lines, seen
// along the box's shortest side (from the front, X to the right and Z up, when no
// side is shorter than the depth; from above or the side otherwise), the box's
// longer side filling the picture, beside its sculpt map with one square per
// point, row 0 at the bottom.
QImage DrawBakePreview(const TScBakeResult& baked, int height);
