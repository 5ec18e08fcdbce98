// The store dialog: the declared fields and the one POS store. In the POS account set, when the tills may
// not choose their store, "该仓库为POS销售仓库" marks the store the front-desk tills sell from; a second one
// is refused while another store has the mark, and taking the mark off asks first. Elsewhere the box is
// hidden and never written.
#pragma once

#include "frmaddeditbase.h"

class TfrmStoreDetail : public TfrmAddEditBase
{
    Q_OBJECT
public:
    TfrmStoreDetail(tamsa::AppContext &context, const MasterDeclaration &declaration, QWidget *owner = nullptr);

protected:
    void recordLoaded(const tamsa::Result &row) override;
    bool checkRecord() override;
    tamsa::SaveResult writeRecord(std::optional<qint64> key, const tamsa::FieldValues &values) override;

private:
    bool posShown() const;
    bool m_wasPos = false;
};
