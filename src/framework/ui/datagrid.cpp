/*
 * Wraps a QTableView over a RowSetModel, with a footer strip painted under it. setColumns stores
 * the specs in the model and lays the header out from them. columns() reads the layout back in
 * display order, so it can be saved. The footer asks the grid for each column's text when
 * painting. It is repainted when sections resize, move or scroll, and when sums, masking, rows or
 * the fixed text change. A header click re-sorts the row set through the model. m_widths keeps
 * each logical column's last real width while the header hides it.
 */
#include "datagrid.h"

#include "entrytable.h"
#include "messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace tamsa;

// A strip under the table whose cells line up with the header's sections.
class GridFooter : public QWidget
{
public:
    GridFooter(DataGrid *grid, QTableView *view)
        : QWidget(grid)
        , m_grid(grid)
        , m_view(view)
    {
        // The footer is one text line high plus padding.
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        const QHeaderView *header = m_view->horizontalHeader();
        // Sections are positioned relative to the viewport, so the row-number header's width and
        // the frame are added to line each footer cell up with its column.
        const int offset = m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0;
        // Loops over logical indexes, but positions come from the header, so moved columns still
        // line up.
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical))
                continue;
            const QString text = m_grid->footerText(logical);
            const int x = offset + m_view->frameWidth() + header->sectionViewportPosition(logical);
            const QRect cell(x, 0, header->sectionSize(logical), height());
            // Shrinking by one pixel keeps the right and bottom edges of the border inside the
            // cell.
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            if (!text.isEmpty())
                p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, text);
        }
    }

private:
    DataGrid *m_grid;
    QTableView *m_view;
};

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent)
    , m_view(new EntryTable<QTableView>(this))
    , m_footer(nullptr)
    , m_model(new RowSetModel(this))
{
    m_footer = new GridFooter(this, m_view);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    m_view->setModel(m_model);
    // m_view is built as an EntryTable just above, which the cast relies on; moving past the last
    // cell is re-emitted as pastLastRow.
    static_cast<EntryTable<QTableView> *>(m_view)->pastEnd = [this] { emit pastLastRow(); };
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Read-only until the owner makes it editable (setEditable).
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Row height follows the view's font.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_footer->hide();
    // The model sorts the row set through sortByHeader; QTableView's own sorting stays off.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::sortByHeader);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a section resizes it to zero. Ignoring zero keeps the last real width for when
        // the column is shown again; the bound check skips sections beyond the specs.
        if (size > 0 && logical < m_widths.size())
            m_widths[logical] = size;
        m_footer->update();
    });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
}

void DataGrid::setColumns(const QList<ColumnSpec> &columns, const QString &dictionaryKey, bool hasEFieldName)
{
    m_key = dictionaryKey;
    m_hasEFieldName = hasEFieldName;
    m_model->setColumns(columns);
    applyColumns();
}

void DataGrid::applyColumns()
{
    QHeaderView *header = m_view->horizontalHeader();
    const auto &columns = m_model->columns();
    m_widths.clear();
    for (int i = 0; i < columns.size(); ++i) {
        // This undoes moves the operator made, so display order equals spec order again. For
        // example, for visual order [2,0,1]: at i=0 column 0 sits at 1 and moves to 0, giving
        // [0,2,1]; at i=1 column 1 moves from 2 to 1, giving [0,1,2].
        if (header->visualIndex(i) != i)
            header->moveSection(header->visualIndex(i), i);
        // A spec width of zero or less keeps the section's current size, and that size is still
        // recorded.
        if (columns[i].width > 0)
            header->resizeSection(i, columns[i].width);
        m_widths << header->sectionSize(i);
        // The section is hidden only after its width is recorded, so m_widths holds a usable size
        // even for hidden columns.
        header->setSectionHidden(i, !columns[i].visible);
    }
    refreshFooter();
}

QList<ColumnSpec> DataGrid::columns() const
{
    const QHeaderView *header = m_view->horizontalHeader();
    const auto &specs = m_model->columns();
    QList<ColumnSpec> ordered;
    // Walks visual positions, so the list is in the order the operator sees. A hidden column
    // reports its remembered width rather than the header's.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        ColumnSpec s = specs.at(logical);
        s.visible = !header->isSectionHidden(logical);
        s.width = logical < m_widths.size() ? m_widths[logical] : s.width;
        ordered << s;
    }
    return ordered;
}

void DataGrid::setColumnVisible(int logical, bool visible)
{
    // Both the spec and the header change, so columns() and the view agree. When showing, the
    // remembered width is applied again.
    m_model->columnsForUpdate()[logical].visible = visible;
    m_view->horizontalHeader()->setSectionHidden(logical, !visible);
    if (visible && logical < m_widths.size() && m_widths[logical] > 0)
        m_view->horizontalHeader()->resizeSection(logical, m_widths[logical]);
    m_footer->update();
}

void DataGrid::setMasked(const QStringList &fields)
{
    // Each call replaces the whole mask set: listed fields, matched case-insensitively, are masked
    // and all others unmasked.
    auto &specs = m_model->columnsForUpdate();
    for (ColumnSpec &s : specs)
        s.masked = fields.contains(s.field, Qt::CaseInsensitive);
    // An empty grid has no cell to tell of (and no valid index to name one).
    if (m_model->rowCount() > 0 && m_model->columnCount() > 0)
        emit m_model->dataChanged(
            m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
    refreshFooter();
}

void DataGrid::setRows(RowSet rows)
{
    m_model->setRowSet(std::move(rows));
    refreshFooter();
}

void DataGrid::setSumFields(const QStringList &fields)
{
    m_sumFields = fields;
    refreshFooter();
}

void DataGrid::setFooterText(const QString &text, const QString &field)
{
    m_footerText = text;
    m_footerField = field;
    refreshFooter();
}

QString DataGrid::footerText(int logical) const
{
    const auto &specs = m_model->columns();
    if (logical < 0 || logical >= specs.size())
        return {};
    const ColumnSpec &s = specs[logical];
    // Sum columns come first. A masked one shows the mask text, one whose field the row set lacks
    // stays blank, and otherwise the total shows in the column's format, or normalized when it has
    // none.
    if (m_sumFields.contains(s.field, Qt::CaseInsensitive)) {
        if (s.masked)
            return msg::Masked;
        if (!m_model->rowSet().hasColumn(s.field))
            return {};
        const Decimal total = m_model->rowSet().sum(s.field);
        return s.format.isEmpty() ? total.normalized().toString() : formatNumber(total, s.format);
    }
    // The fixed text goes under the named field's column when a spec has that field; a name
    // matching no column falls through to the first visible one.
    if (!m_footerField.isEmpty()) {
        const auto named = std::find_if(specs.begin(), specs.end(),
            [&](const ColumnSpec &c) { return c.field.compare(m_footerField, Qt::CaseInsensitive) == 0; });
        if (named != specs.end())
            return named == specs.begin() + logical ? m_footerText : QString();
    }
    const QHeaderView *header = m_view->horizontalHeader();
    // The first visible column is found by visual position, so a moved column gets the text once
    // it is leftmost.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int first = header->logicalIndex(visual);
        if (!header->isSectionHidden(first))
            return first == logical ? m_footerText : QString();
    }
    return {};
}

void DataGrid::setEditable(bool editable)
{
    // Double click, any typed key, or the platform edit key (F2) starts an edit.
    m_view->setEditTriggers(editable
            ? QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
            : QAbstractItemView::NoEditTriggers);
}

void DataGrid::setAlsoEntered(std::function<bool(const QModelIndex &)> entered)
{
    auto *view = static_cast<EntryTable<QTableView> *>(m_view);
    // Enter and Tab stop at cells editableCell accepts, plus visible cells the callback picks; the
    // callback never adds a hidden column.
    view->typable = [view, entered = std::move(entered)](const QModelIndex &index) {
        return editableCell(*view, index) || (!view->isColumnHidden(index.column()) && entered(index));
    };
}

void DataGrid::moveToNextCell()
{
    static_cast<EntryTable<QTableView> *>(m_view)->moveToNextCell();
}

void DataGrid::refreshFooter()
{
    // The footer is shown only when there are sums or a fixed text.
    m_footer->setVisible(!m_sumFields.isEmpty() || !m_footerText.isEmpty());
    m_footer->update();
}

void DataGrid::sortByHeader(int logical)
{
    const QString field = m_model->columns().at(logical).field;
    QList<RowSet::SortKey> keys = m_model->rowSet().sortKeys();
    // Ctrl held while clicking adds or flips one key instead of replacing the whole key list.
    const bool add = QApplication::keyboardModifiers() & Qt::ControlModifier;
    auto existing = std::find_if(keys.begin(), keys.end(),
        [&](const RowSet::SortKey &k) { return k.field.compare(field, Qt::CaseInsensitive) == 0; });
    // A field sorted ascending flips to descending; a new field, or one sorted descending, becomes
    // ascending. For example, keys [A asc]: a plain click on A gives [A desc], and a Ctrl-click on
    // B gives [A asc, B asc].
    const bool descending = existing != keys.end() && !existing->descending;
    if (add) {
        if (existing != keys.end())
            existing->descending = descending;
        else
            keys.append({field, false});
    } else {
        keys = {{field, descending}};
    }
    m_model->sortBy(keys);
    // The indicator marks only the clicked column, even when several keys are active.
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(logical, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    emit sortChanged();
}
