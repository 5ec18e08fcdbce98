/*
 * A modal prompt for a template name, made of a line edit with "确定" and "取消" buttons. ask() runs
 * the dialog and returns the trimmed text, or an empty string when the dialog is cancelled or
 * closed.
 */
#include "frminputrptname.h"

#include "messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsa::reports {

TfrmInputRptName::TfrmInputRptName(QWidget *parent)
    : QDialog(parent)
    , edtRptName(new QLineEdit(this))
{
    setWindowTitle(msg::RptNameCaption);
    edtRptName->setObjectName(u"edtRptName"_qs);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(msg::RptNameLabel, this));
    row->addWidget(edtRptName);
    auto *ok = new QPushButton(u"确定"_qs, this);
    auto *cancel = new QPushButton(u"取消"_qs, this);
    ok->setObjectName(u"btnOK"_qs);
    cancel->setObjectName(u"btnCancel"_qs);
    // As the default button, "确定" also accepts on Enter pressed in the edit.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(320, 100);
}

QString TfrmInputRptName::rptName() const
{
    // Closing the window leaves the result rejected, so it also yields an empty name.
    return QDialog::result() == QDialog::Accepted ? edtRptName->text().trimmed() : QString();
}

QString TfrmInputRptName::ask(QWidget *parent)
{
    TfrmInputRptName dialog(parent);
    dialog.exec();
    return dialog.rptName();
}

} // namespace tamsa::reports
