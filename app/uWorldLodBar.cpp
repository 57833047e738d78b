#include "app/uWorldLodBar.h"

#include "app/uScDocument.h"
#include "core/uSettings.h"
#include "preview/uPreviewScene.h"
#include "preview/uPreviewWorldLod.h"
#include "project/uScObjects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// The box's entries after "Editor", highest first as the world names them.
constexpr TWorldLod kLevels[] = {
    TWorldLod::High, TWorldLod::Medium, TWorldLod::Low, TWorldLod::Lowest};

} // namespace

TWorldLodBar::TWorldLodBar(TScDocument& doc, TPreviewScene& scene, QWidget* parent)
    : QWidget(parent),
      LevelBox(new QComboBox(this)),
      GridText(new QLabel(this)),
      ShadedBox(new QCheckBox(QStringLiteral("Shaded"), this)),
      FDoc(doc),
      FScene(scene)
{
    setObjectName(QStringLiteral("WorldLodBar"));
    LevelBox->setObjectName(QStringLiteral("WorldLodBox"));
    GridText->setObjectName(QStringLiteral("WorldLodText"));
    ShadedBox->setObjectName(QStringLiteral("ShadedBox"));
    ShadedBox->setToolTip(
        QStringLiteral("Light the objects from the eye, so that their form shows"));
    ShadedBox->setChecked(Settings.PreviewShaded);
    FScene.Shaded = Settings.PreviewShaded;
    LevelBox->addItems({"Editor", "World: High", "World: Medium", "World: Low", "World: Lowest"});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(LevelBox);
    layout->addWidget(GridText, 1);
    layout->addWidget(ShadedBox);
    // The preview above takes every pixel of height the bar does not need.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(LevelBox, &QComboBox::currentIndexChanged, this, &TWorldLodBar::ApplyLevel);
    connect(ShadedBox, &QCheckBox::toggled, this, &TWorldLodBar::ApplyShaded);
    // The active object, its grid and "Tga Size" change through the commands, each
    // of which ends by redrawing the view.
    connect(&FDoc, &TScDocument::ViewRedrawRequested, this, &TWorldLodBar::UpdateGridText);
}

void TWorldLodBar::ApplyLevel(int index)
{
    FScene.WorldLod =
        index >= 1 && index <= 4 ? std::optional<TWorldLod>(kLevels[index - 1]) : std::nullopt;
    FDoc.RequestPreview(TPreviewUpdate::Meshes);
    UpdateGridText();
}

void TWorldLodBar::ApplyShaded(bool shaded)
{
    Settings.PreviewShaded = shaded;
    FScene.Shaded = shaded;
    // No mesh or picture changes; the update only brings a new frame.
    FDoc.RequestPreview(TPreviewUpdate::Textures);
}

void TWorldLodBar::UpdateGridText()
{
    const TScObjects& project = FDoc.Project();
    std::string text;
    if (FScene.WorldLod && project.Count() > 0) {
        const int k = project.ActiveIndex >= 0 && project.ActiveIndex < project.Count()
            ? project.ActiveIndex
            : 0;
        text = WorldLodGridText(project[k].Prim(), *FScene.WorldLod, Settings.TgaSize / 32);
    }
    GridText->setText(QString::fromStdString(text));
}
