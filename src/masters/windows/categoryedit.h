// A category field of a master's dialog: a read-only edit showing the category's name, beside a "…" button.
// The button, or the key C typed into the edit, opens the category tree as a chooser, and a category chosen
// there becomes the field's code; choosing nothing (or the root) keeps the field as it was. Every other key
// typed into the edit is swallowed; keys that move or act (Enter, arrows, Tab, function keys) go on as usual.
#pragma once

#include <QWidget>

namespace tamsa {
struct AppContext;
}
class QLineEdit;
class QToolButton;

class CategoryEdit : public QWidget
{
    Q_OBJECT
public:
    // `treeModule` names the category tree ("frmGoodsType", "frmArea"…).
    CategoryEdit(tamsa::AppContext &context, QString treeModule, QWidget *parent = nullptr);

    QString code() const { return m_code; }
    // Holds `code` and shows its category's name ("" clears the field).
    void setCode(const QString &code);
    // Opens the tree as a chooser.
    void choose();

    QLineEdit *edtName;
    QToolButton *btnChoose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    tamsa::AppContext &m_context;
    QString m_treeModule;
    QString m_code;
};
