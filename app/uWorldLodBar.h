// The preview pane's choice between the editor's view of the grids and the world's
// levels of detail, with the grid the chosen level samples beside it, and the
// choice between lit ("Shaded") and unlit objects.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class TPreviewScene;
class TScDocument;

class TWorldLodBar : public QWidget {
    Q_OBJECT
public:
    TWorldLodBar(TScDocument& doc, TPreviewScene& scene, QWidget* parent = nullptr);

    // "Editor", "World: High", "World: Medium", "World: Low", "World: Lowest".
    QComboBox* LevelBox;
    // "7 × 7 of 33 × 33" for the active object (the first without one); empty in
    // the editor's view.
    QLabel* GridText;
    // Lights the preview's objects; kept in the settings.
    QCheckBox* ShadedBox;

    // Shows the grid of the current level for the project as it is now.
    void UpdateGridText();

private:
    void ApplyLevel(int index);
    void ApplyShaded(bool shaded);

    TScDocument& FDoc;
    TPreviewScene& FScene;
};
