// The colour (size) group dialog: name and remark as declared, and the members. "<" and "<<" move colours
// (sizes) into the group, ">" and ">>" move them out, refused with a warning while goods use the group.
// Nothing reaches the database before the save, which writes the group and its members in one transaction
// and, when the members changed, rebuilds the colour/size bar codes of every goods using the group.
// The system's group -1 is shown but cannot be changed.
#pragma once

#include "frmaddeditbase.h"
#include "goodscore.h"

class QListWidget;

class TfrmGroupDetail : public TfrmAddEditBase
{
    Q_OBJECT
public:
    TfrmGroupDetail(tamsa::AppContext &context, const MasterDeclaration &declaration, tamsa::GroupKind kind,
        QWidget *owner = nullptr);

    void addOne();
    void addAll();
    void removeOne();
    void removeAll();
    // Member ids in list order.
    QList<qint64> members() const;

    QListWidget *lstSelect; // members
    QListWidget *lstALL; // candidates
    QPushButton *spbAddOne, *spbAddAll, *spbDelOne, *spbDelAll;

protected:
    void recordLoaded(const tamsa::Result &row) override;
    tamsa::SaveResult writeRecord(std::optional<qint64> key, const tamsa::FieldValues &values) override;

private:
    bool usedByGoods();
    void move(QListWidget *from, QListWidget *to, bool all);
    tamsa::GroupKind m_kind;
    QList<qint64> m_shown; // the members as the record was shown
};
