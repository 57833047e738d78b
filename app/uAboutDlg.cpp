/*
 * Builds the about dialog: icon, product name in a larger bold font, subtitle, maker and a credits
 * block. The credits give one line per linked library with its licence. Library versions come from
 * the libraries' headers when the program is built; Qt's comes from qVersion() at run time. The
 * layout fixes the dialog's size, and OK, the default button, closes it through accept.
 */
#include "app/uAboutDlg.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include <jconfig.h>
#include <png.h>
#include <pugixml.hpp>
#include <zlib.h>

#ifndef ORIVEN_FILE_VERSION
#error "the build passes ORIVEN_FILE_VERSION"
#endif

// The text is the ORIVEN_FILE_VERSION macro as a string literal. The #error above stops any build
// that does not define it.
QString ProgramVersion()
{
    return QStringLiteral(ORIVEN_FILE_VERSION);
}

TAboutDlg::TAboutDlg(QWidget* parent)
    : QDialog(parent),
      ProductName(new QLabel("ORIVEN Ver." + ProgramVersion(), this)),
      Credits(new QLabel(this)),
      OkButton(new QPushButton("OK", this))
{
    setWindowTitle("Version Infomation");
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(":/oriven.png").pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    QFont big = ProductName->font();
    // The name is 1.6 times the label's default point size, so it scales with the platform font.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    ProductName->setFont(big);
    auto* subtitle = new QLabel("- Mulitple Sculpted Prim Editor -", this);
    auto* maker = new QLabel("The ORIVEN developers", this);

    // The thousands of the version macro give the major number. Dropping the last digit and
    // keeping the next two gives the minor number. Any last digit is not shown.
    const int pugiMajor = PUGIXML_VERSION / 1000;
    const int pugiMinor = PUGIXML_VERSION / 10 % 100;
    const QStringList lines = {
        QString("Qt %1 - GNU Lesser General Public License version 3").arg(qVersion()),
        QString("libpng %1 - PNG Reference Library License version 2").arg(PNG_LIBPNG_VER_STRING),
        QString("libjpeg-turbo %1.%2.%3 - IJG License and BSD 3-Clause License")
            .arg(LIBJPEG_TURBO_VERSION_NUMBER / 1000000)
            .arg(LIBJPEG_TURBO_VERSION_NUMBER / 1000 % 1000)
            .arg(LIBJPEG_TURBO_VERSION_NUMBER % 1000),
        QString("zlib %1 - zlib License").arg(ZLIB_VERSION),
        QString("pugixml %1.%2 - MIT License").arg(pugiMajor).arg(pugiMinor),
    };
    Credits->setText("This program uses:\n" + lines.join("\n"));

    auto* text = new QVBoxLayout;
    text->addWidget(ProductName);
    text->addWidget(subtitle);
    text->addSpacing(8);
    text->addWidget(maker);
    text->addSpacing(8);
    text->addWidget(Credits);
    auto* body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addSpacing(8);
    body->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to the layout's hint and stops the user from resizing it, so a
    // longer credits text widens it by itself.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}
