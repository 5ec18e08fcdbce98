// The name prompt of the template manager.
#pragma once

#include <QDialog>

class QLineEdit;

namespace tamsa::reports {

class TfrmInputRptName : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInputRptName(QWidget *parent = nullptr);
    // The trimmed text on "确定", empty on "取消".
    QString rptName() const;
    static QString ask(QWidget *parent);

    QLineEdit *edtRptName;
};

} // namespace tamsa::reports
