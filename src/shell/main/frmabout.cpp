/*
 * About box with the product picture on the left over four rows, the product name in a larger bold
 * font, version, build and edition labels, and an OK button that accepts the dialog.
 */
#include "frmabout.h"

#include "messages.h"
#include "pictures.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace tamsa;

TfrmAbout::TfrmAbout(AppContext &context, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , btnOK(new QPushButton(msg::ButtonOk, this))
{
    setObjectName(u"frmAbout"_qs);
    setWindowTitle(msg::AboutCaption);
    btnOK->setObjectName(u"btnOK"_qs);
    auto *picture = new QLabel(this);
    picture->setPixmap(productPicture(64));
    auto *product = new QLabel(msg::AboutProduct, this);
    QFont big = product->font();
    // Four points above the label's default size.
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    product->setFont(big);
    auto *grid = new QGridLayout(this);
    // The picture spans rows 0 to 3 in column 0; text fills columns 1 and 2, and OK sits in row 4,
    // column 2.
    grid->addWidget(picture, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(product, 0, 1, 1, 2);
    grid->addWidget(new QLabel(msg::AboutVersionLabel, this), 1, 1);
    grid->addWidget(new QLabel(msg::AboutVersion, this), 1, 2);
    grid->addWidget(new QLabel(msg::AboutBuild, this), 2, 1, 1, 2);
    grid->addWidget(new QLabel(msg::AboutEdition, this), 3, 1, 1, 2);
    grid->addWidget(btnOK, 4, 2, Qt::AlignRight);
    grid->setHorizontalSpacing(16);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}
