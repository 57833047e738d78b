/*
 * Asks how the meshes read from a file are to be baked into objects, and previews the result live.
 * The constructor builds the widgets, notes for each mesh whether its texture coordinates serve a
 * UV bake, lets MethodRule decide whether By UV is offered, and draws a first preview. After that,
 * every change of an option runs UpdatePreview, which bakes the first object, or the merged mesh,
 * with a baker that FirstBaker caches. Choice reads the widgets back, and ExecuteImportMeshDlg
 * returns that choice only when the dialog is accepted. DrawBakePreview draws the baked grid as
 * lines beside its sculpt map.
 */
#include "app/uImportMeshDlg.h"

#include "app/uFaceSizeChoice.h"
#include "core/uNumText.h"
#include "core/uScError.h"
#include "sculptfiles/uScFileIO.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPreviewHeight = 220;
// The scale spans millimetres to kilometres per unit of the file.
constexpr double kMinScale = 0.0001;
constexpr double kMaxScale = 1000.0;

// Three decimals, used for the box size and position in the status line.
QString Number(double v)
{
    return QString::fromStdString(FormatFixed(v, 3));
}

} // namespace

TImportMeshDlg::TImportMeshDlg(
    const std::vector<TScMeshPart>& parts, const std::string& fileName, QWidget* parent)
    : QDialog(parent),
      StitchList(new QComboBox(this)),
      ColumnsList(new QComboBox(this)),
      RowsList(new QComboBox(this)),
      ByUVButton(new QRadioButton("By UV", this)),
      ByProjButton(new QRadioButton("By projection", this)),
      EachButton(new QRadioButton("One object per mesh", this)),
      MergeButton(new QRadioButton("All merged into one", this)),
      ScaleEdit(new QDoubleSpinBox(this)),
      PreviewLabel(new QLabel(this)),
      InfoLabel(new QLabel(this)),
      StatusLabel(new QLabel(this)),
      OkButton(new QPushButton("OK", this)),
      CancelButton(new QPushButton("Cancel", this)),
      FParts(parts),
      FFileName(fileName)
{
    setWindowTitle("Import Mesh");
    StitchList->addItems({"SPHERE", "TORUS", "PLANE", "CYLINDER"});
    const QStringList sizes = FaceSideChoices();
    ColumnsList->addItems(sizes);
    RowsList->addItems(sizes);
    // The default 32 x 32 grid has 1024 faces.
    ColumnsList->setCurrentText("32");
    RowsList->setCurrentText("32");
    ScaleEdit->setRange(kMinScale, kMaxScale);
    ScaleEdit->setDecimals(4);
    ScaleEdit->setValue(1.0);
    ScaleEdit->setSuffix(" m per unit");
    // Room for the picture DrawBakePreview makes: two squares plus its 8-pixel gap, 2 * 220 + 8 =
    // 448 pixels across.
    PreviewLabel->setMinimumSize(2 * kPreviewHeight + 8, kPreviewHeight);
    StatusLabel->setWordWrap(true);
    // Two lines kept for it, so that the dialog does not jump as the text changes.
    StatusLabel->setMinimumHeight(2 * StatusLabel->fontMetrics().lineSpacing() + 4);
    StatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    InfoLabel->setWordWrap(true);

    // Radio buttons of one choice share a parent widget's exclusive group only
    // inside their own layout box, so each pair gets a box of its own.
    auto* method = new QWidget(this);
    auto* methodBox = new QHBoxLayout(method);
    methodBox->setContentsMargins(0, 0, 0, 0);
    ByUVButton->setParent(method);
    ByProjButton->setParent(method);
    methodBox->addWidget(ByUVButton);
    methodBox->addWidget(ByProjButton);
    methodBox->addStretch();
    auto* objects = new QWidget(this);
    auto* objectsBox = new QHBoxLayout(objects);
    objectsBox->setContentsMargins(0, 0, 0, 0);
    EachButton->setParent(objects);
    MergeButton->setParent(objects);
    objectsBox->addWidget(EachButton);
    objectsBox->addWidget(MergeButton);
    objectsBox->addStretch();

    auto* sizeBox = new QHBoxLayout;
    sizeBox->addWidget(ColumnsList);
    sizeBox->addWidget(new QLabel("x", this));
    sizeBox->addWidget(RowsList);
    sizeBox->addWidget(new QLabel("faces", this));
    sizeBox->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Stitch Type", this), 0, 0);
    grid->addWidget(StitchList, 0, 1);
    grid->addWidget(new QLabel("Size", this), 1, 0);
    grid->addLayout(sizeBox, 1, 1);
    grid->addWidget(new QLabel("Bake", this), 2, 0);
    grid->addWidget(method, 2, 1);
    grid->addWidget(new QLabel("Objects", this), 3, 0);
    grid->addWidget(objects, 3, 1);
    grid->addWidget(new QLabel("Scale", this), 4, 0);
    grid->addWidget(ScaleEdit, 4, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PreviewLabel);
    layout->addWidget(StatusLabel);
    layout->addLayout(grid);
    layout->addWidget(InfoLabel);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A temporary baker per mesh; the mesh counts as UV-capable when UVProblem returns an empty
    // text.
    for (const TScMeshPart& part : FParts)
        FPartsByUV.push_back(TScMeshBaker(part).UVProblem().empty());
    EachButton->setChecked(true);
    // With a single mesh both choices are disabled and Each stays checked, so merging cannot be
    // chosen.
    MergeButton->setEnabled(FParts.size() > 1);
    EachButton->setEnabled(FParts.size() > 1);
    // Must run before the two lines below, which check By UV only if MethodRule left it enabled
    // and fall back to projection otherwise.
    MethodRule();
    ByUVButton->setChecked(ByUVButton->isEnabled());
    ByProjButton->setChecked(!ByUVButton->isEnabled());

    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on a choice made by the user, so when SizeRule adjusts the other list
    // it does not start a second SizeRule.
    connect(ColumnsList, &QComboBox::activated, this, [this] { SizeRule(ColumnsList, RowsList); });
    connect(RowsList, &QComboBox::activated, this, [this] { SizeRule(RowsList, ColumnsList); });
    connect(StitchList, &QComboBox::currentIndexChanged, this, &TImportMeshDlg::UpdatePreview);
    // The buttons share an exclusive group, so choosing By projection also toggles By UV and this
    // one connection covers both.
    connect(ByUVButton, &QRadioButton::toggled, this, &TImportMeshDlg::UpdatePreview);
    // Merging changes both the mesh that is baked and whether UV can serve, so MethodRule runs
    // before the preview is drawn.
    connect(MergeButton, &QRadioButton::toggled, this, [this] {
        MethodRule();
        UpdatePreview();
    });
    connect(ScaleEdit, &QDoubleSpinBox::valueChanged, this, &TImportMeshDlg::UpdatePreview);
    UpdatePreview();
}

TImportMeshDlg::~TImportMeshDlg() = default;

void TImportMeshDlg::SizeRule(QComboBox* chosen, QComboBox* other)
{
    KeepWithinMapFaces(chosen, other, false);
    UpdatePreview();
}

void TImportMeshDlg::MethodRule()
{
    // With no meshes Merge cannot be checked, and the loop leaves byUV false.
    bool byUV = !FParts.empty();
    if (MergeButton->isChecked()) {
        // A merged mesh has texture coordinates only when every mesh has them;
        // whether they serve is the merged mesh's own question.
        byUV = FirstBaker().UVProblem().empty();
    } else {
        for (const bool b : FPartsByUV)
            byUV = byUV && b;
    }
    ByUVButton->setEnabled(byUV);
    // Checking By projection unchecks By UV through the exclusive group, whose toggled signal
    // redraws the preview.
    if (!byUV && ByUVButton->isChecked())
        ByProjButton->setChecked(true);
}

// Built on first use and kept. The merged mesh takes the file's complete base name, so
// "car.part.obj" gives "car.part". FParts must not be empty here; UpdatePreview returns before
// calling this when it is.
TScMeshBaker& TImportMeshDlg::FirstBaker()
{
    if (MergeButton->isChecked()) {
        if (!FMergedBaker) {
            FMerged = std::make_unique<TScMeshPart>(MergeMeshParts(FParts,
                QFileInfo(QString::fromStdString(FFileName)).completeBaseName().toStdString()));
            FMergedBaker = std::make_unique<TScMeshBaker>(*FMerged);
        }
        return *FMergedBaker;
    }
    if (!FFirstBaker)
        FFirstBaker = std::make_unique<TScMeshBaker>(FParts.front());
    return *FFirstBaker;
}

TImportMeshChoice TImportMeshDlg::Choice() const
{
    TImportMeshChoice choice;
    choice.Options.StitchType =
        static_cast<TStitchType>(std::clamp(StitchList->currentIndex(), 0, 3));
    choice.Options.Columns = ColumnsList->currentText().toInt();
    choice.Options.Rows = RowsList->currentText().toInt();
    choice.Options.Method = ByUVButton->isChecked() ? TBakeMethod::ByUV : TBakeMethod::ByProjection;
    choice.Options.Scale = ScaleEdit->value();
    // Merging means nothing with a single mesh, even if the button were checked.
    choice.Merge = MergeButton->isChecked() && FParts.size() > 1;
    return choice;
}

void TImportMeshDlg::UpdatePreview()
{
    const std::size_t objects = MergeButton->isChecked() ? 1 : FParts.size();
    std::size_t triangles = 0;
    for (const TScMeshPart& p : FParts)
        triangles += p.Triangles.size();
    QString info = QString("%1 mesh(es), %2 triangles; %3 object(s)")
                       .arg(FParts.size())
                       .arg(triangles)
                       .arg(objects);
    if (FParts.empty()) {
        InfoLabel->setText(info);
        StatusLabel->setText("The file holds no mesh.");
        OkButton->setEnabled(false);
        return;
    }
    // Choice is read before baking so that the point count below uses the same sizes.
    const TImportMeshChoice choice = Choice();
    try {
        // Bake may throw TScError; the catch below clears the picture, shows the reason and
        // disables OK.
        const TScBakeResult baked = FirstBaker().Bake(choice.Options);
        FPreview = DrawBakePreview(baked, kPreviewHeight);
        PreviewLabel->setPixmap(QPixmap::fromImage(FPreview));
        // A grid has one more point than faces on each side: 32 x 32 faces give 33 * 33 = 1089
        // points.
        const int points = (choice.Options.Columns + 1) * (choice.Options.Rows + 1);
        QString status = QString("The first object, %1: ")
                             .arg(QString::fromStdString(
                                 MergeButton->isChecked() ? FMerged->Name : FParts.front().Name));
        status += Number(baked.Size[0]) + " x " + Number(baked.Size[1]) + " x " +
            Number(baked.Size[2]) + " m at (" + Number(baked.Position[0]) + ", " +
            Number(baked.Position[1]) + ", " + Number(baked.Position[2]) + ").";
        if (baked.Misses > 0)
            status += QString(baked.Method == TBakeMethod::ByProjection
                    ? " %1 of %2 points met no surface."
                    : " %1 of %2 points lie in no triangle.")
                          .arg(baked.Misses)
                          .arg(points);
        StatusLabel->setText(status);
        OkButton->setEnabled(true);
    } catch (const TScError& e) {
        FPreview = QImage();
        PreviewLabel->clear();
        StatusLabel->setText(QString("Cannot bake: %1.").arg(e.what()));
        OkButton->setEnabled(false);
    }
    // Set on both the success and the error path.
    InfoLabel->setText(info);
}

std::optional<TImportMeshChoice> ExecuteImportMeshDlg(TImportMeshDlg& dlg)
{
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Choice();
}

QImage DrawBakePreview(const TScBakeResult& baked, int height)
{
    const int gap = 8;
    QImage image(2 * height + gap, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const TADbl3D& g = baked.Grid;
    // An empty grid leaves the picture plain white.
    if (g.empty() || g[0].empty())
        return image;
    const int rows = static_cast<int>(g.size());
    const int columns = static_cast<int>(g[0].size());

    // The grid seen along the box's shortest side (from the front when no side is
    // shorter than the depth), in the box's proportions: a ring is seen from above,
    // a wall from the front.
    std::size_t depth = 1;
    // The smallest of the three sizes wins, and ties keep the earlier choice. For a box of 2 x 3 x
    // 0.5: 0.5 < 3 selects depth 2, and 2 < 0.5 fails, so the view is from the top with across = 0
    // and up = 1.
    if (baked.Size[2] < baked.Size[depth])
        depth = 2;
    if (baked.Size[0] < baked.Size[depth])
        depth = 0;
    const std::size_t across = depth == 0 ? 1 : 0;
    const std::size_t up = depth == 2 ? 1 : 2;
    const char* view = depth == 0 ? "side" : depth == 1 ? "front" : "top";
    const double margin = 10.0;
    // The larger visible side fills the picture; the floor of 1e-12 keeps a flat box from dividing
    // by zero.
    const double width = std::max({baked.Size[across], baked.Size[up], 1e-12});
    // With height 220 and margin 10, the longer side spans 200 pixels.
    const double scale = (height - 2.0 * margin) / width;
    const auto at = [&](const TDbl3D& p) {
        // Turns a sculpt coordinate into -0.5 .. 0.5 of the box, which is scaled to metres and
        // pixels and centred in the left square. Screen y is negated so that up points up.
        const double x = (p[across] - kSculptMin) / kSculptSpan - 0.5;
        const double y = (p[up] - kSculptMin) / kSculptSpan - 0.5;
        return QPointF(height / 2.0 + x * baked.Size[across] * scale,
            height / 2.0 - y * baked.Size[up] * scale);
    };
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 90, 200), 1.0));
    // Rows are drawn in blue and columns in red, so both directions of the grid show.
    for (int r = 0; r < rows; ++r) {
        QPolygonF line;
        for (int c = 0; c < columns; ++c)
            line << at(g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        painter.drawPolyline(line);
    }
    painter.setPen(QPen(QColor(200, 60, 40), 1.0));
    for (int c = 0; c < columns; ++c) {
        QPolygonF line;
        for (int r = 0; r < rows; ++r)
            line << at(g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        painter.drawPolyline(line);
    }

    painter.setPen(Qt::darkGray);
    painter.drawText(
        QRectF(4, height - 18, height - 8, 16), Qt::AlignLeft | Qt::AlignVCenter, view);

    // The sculpt map: one square per point, row 0 at the bottom.
    QImage map(columns, rows, QImage::Format_RGB32);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const TDbl3D& p = g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            map.setPixel(
                c, rows - 1 - r, qRgb(CoordToByte(p[0]), CoordToByte(p[1]), CoordToByte(p[2])));
        }
    painter.drawImage(QRect(height + gap, 0, height, height), map);
    painter.end();
    return image;
}
