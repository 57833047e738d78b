/*
 * A collapsible section: a full-width tool button header whose arrow points down when open and
 * right when closed, over one optional content widget in a zero-margin vertical layout. A header
 * click flips FExpanded through SetExpanded, which shows or hides the content; SetContent applies
 * the current state to a newly set widget. ExpandedHeight lets a container size the panel as if it
 * were open.
 */
#include "app/uCategoryPanel.h"

#include <QToolButton>
#include <QVBoxLayout>

TCategoryPanel::TCategoryPanel(const QString& caption, QWidget* parent)
    : QWidget(parent), FHeader(new QToolButton(this)), FLayout(new QVBoxLayout(this))
{
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FHeader->setText(caption);
    FHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FHeader->setArrowType(Qt::DownArrow);
    FHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FHeader->setFocusPolicy(Qt::NoFocus);
    FLayout->addWidget(FHeader);
    connect(FHeader, &QToolButton::clicked, this, [this] { SetExpanded(!FExpanded); });
    // A fixed vertical policy keeps the panel at its layout height instead of stretching it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TCategoryPanel::SetContent(QWidget* w)
{
    // Setting the current widget again returns here; otherwise it would be deleted and then added
    // back.
    if (FContent == w)
        return;
    delete FContent;
    FContent = w;
    if (FContent) {
        FLayout->addWidget(FContent);
        FContent->setVisible(FExpanded);
    }
}

void TCategoryPanel::SetExpanded(bool expanded)
{
    FExpanded = expanded;
    FHeader->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (FContent)
        FContent->setVisible(expanded);
}

QString TCategoryPanel::Caption() const
{
    return FHeader->text();
}

QAbstractButton* TCategoryPanel::Header() const
{
    return FHeader;
}

int TCategoryPanel::HeaderHeight() const
{
    return FHeader->sizeHint().height();
}

int TCategoryPanel::ExpandedHeight() const
{
    if (!FContent)
        return HeaderHeight();
    // A fixed height set on the content wins over its hint (the layer list's).
    const int content = FContent->minimumHeight() == FContent->maximumHeight()
        ? FContent->minimumHeight()
        : FContent->sizeHint().height();
    return HeaderHeight() + content;
}
