// Printing from a window whose data is one grid (master lists, bill lists, reports): the module's templates in a
// print drop-down, a generated "标准样式" stored when the module has none (so a fresh account set prints), the
// grid's rows in their shown order as Data1 with the columns the operator may not see masked, the condition text
// and the operator as "查询条件" and "操作员", preview or print as the account says, and "设计报表..." opening the
// template manager. An empty grid prints nothing.
#pragma once

#include "reporthost.h"

#include <functional>
#include <memory>

class DataGrid;
class QAction;
class QMenu;
class TfrmCommonBase;

namespace tamsa::reports {

class GridPrinting : public ReportHost
{
public:
    GridPrinting(TfrmCommonBase &window, DataGrid &grid);
    ~GridPrinting() override;

    // The footer of the standard template: the first names the "合计" column, the others are summed.
    QStringList sumFields;
    // The template's title; the window's caption when empty.
    QString title;
    // "查询条件" as the window shows it.
    std::function<QString()> conditionText;
    // Runs before the rows are read for printing (a list that reads its rows in parts completes them).
    std::function<void()> beforePrint;
    // Adds the window's further data sets (Data2…) to what the templates read.
    std::function<void(MemoryReportData &)> moreData;
    // Where previews and printing go (tests answer instead); null: the desktop's.
    ReportPrompts *prompts = nullptr;

    QMenu *menu() const { return m_menu; }
    // Stores the standard template when the module has none and fills the menu.
    void rebuild();
    // Runs a menu item: a template printed or previewed, or the template manager.
    void print(QAction *item);
    // Prints the module's template `reportId` (the window's PrintTemplate); false when the module has none such.
    bool printTemplate(int reportId);

    QString moduleCode() const override;
    AppContext &appContext() override;
    const ReportData &reportData() override;
    void SetReportVariables(ReportVariables &variables) override;
    bool previewBeforePrint() override;
    QWidget *hostWidget() override;

private:
    TfrmCommonBase &m_window;
    DataGrid &m_grid;
    QMenu *m_menu;
    std::unique_ptr<MemoryReportData> m_data;
};

} // namespace tamsa::reports
