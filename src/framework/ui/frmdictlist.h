// A read-only list declared in a few lines: its module (also its dictionary key), the condition,
// and which fields are cost prices, prices or summed. Columns, layout, sorting, rights, masking,
// export and the system log come from the framework.
#pragma once

#include "frmbase.h"

class DataGrid;

struct ListDeclaration
{
    QString moduleCode;
    QString condition = QStringLiteral("1=1");
    QStringList costFields {}; // "******" without the "CPrice" right
    QStringList priceFields {}; // "******" without the "Price" right
    QStringList sumFields {};
};

class TfrmDictList : public TfrmStyleBase
{
    Q_OBJECT
public:
    TfrmDictList(tamsa::AppContext &context, ListDeclaration declaration, QWidget *owner = nullptr);
    bool InitForm() override;
    void refresh();
    void exportRows();

    DataGrid *grid;

private:
    ListDeclaration m_declaration;
};
