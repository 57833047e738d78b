// A collapsible panel of the side panel: a caption header that toggles the
// panel open and closed on click, above one content widget.
#pragma once

#include <QWidget>

class QAbstractButton;
class QToolButton;
class QVBoxLayout;

class TCategoryPanel : public QWidget {
public:
    explicit TCategoryPanel(const QString& caption, QWidget* parent = nullptr);

    // Takes ownership of w; a previous content widget is deleted.
    void SetContent(QWidget* w);
    QWidget* Content() const { return FContent; }
    void SetExpanded(bool expanded);
    bool Expanded() const { return FExpanded; }

    QString Caption() const;
    QAbstractButton* Header() const;
    int HeaderHeight() const;
    // The height the panel takes when expanded, whatever its state now.
    int ExpandedHeight() const;

private:
    QToolButton* FHeader;
    QVBoxLayout* FLayout;
    QWidget* FContent = nullptr;
    bool FExpanded = true;
};
