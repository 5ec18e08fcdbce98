/*
 * Runs the report designer window, which edits an in-memory ReportTemplate while a structure tree,
 * a property form and a debounced preview stay in step with it. Each tree item stores its band and
 * object indices. Selecting an item records those indices and rebuilds the property form. The
 * form's editors write straight into the template and call changed(), which marks the window
 * modified and restarts a single-shot timer for refreshPreview. Any change to the band or object
 * lists rebuilds both the tree and the form, because the indices and references they hold no
 * longer match the model. Previews, JSON application and saving all pass the serialized template
 * through the strict parser first.
 */
#include "frmreportdesigner.h"

#include "expression.h"
#include "messages.h"
#include "painter.h"
#include "showmsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tamsa::reports {

namespace {

// Item data roles: band index and object index on structure-tree items, and the text to insert on
// palette items.
constexpr int RoleBand = Qt::UserRole;
constexpr int RoleObject = Qt::UserRole + 1;
constexpr int RoleInsert = Qt::UserRole + 2;

// The order of this list is the order of the add-band menu entries; where a new band goes in the
// template is decided separately, in addBand.
const BandType AllBands[]
    = {BandType::ReportTitle, BandType::PageHeader, BandType::ColumnHeader, BandType::GroupHeader, BandType::MasterData,
        BandType::DetailData, BandType::DataFooter, BandType::GroupFooter, BandType::Summary, BandType::PageFooter};
const ObjectType AllObjects[] = {ObjectType::Text, ObjectType::Line, ObjectType::Rect, ObjectType::Picture,
    ObjectType::Barcode, ObjectType::CrossTab};

} // namespace

TfrmReportDesigner::TfrmReportDesigner(
    ReportHost &host, ReportTemplate tpl, QString fileName, DesignerSave save, QWidget *parent)
    : TfrmStyleBase(host.appContext(), parent)
    , m_host(host)
    , m_tpl(std::move(tpl))
    , m_fileName(std::move(fileName))
    , m_save(std::move(save))
    , m_tree(new QTreeWidget(this))
    , m_properties(new QWidget(this))
    , m_previewView(new QLabel(this))
    , m_warnings(new QListWidget(this))
    , m_palette(new QTreeWidget(this))
    , m_json(new QPlainTextEdit(this))
    , m_previewTimer(new QTimer(this))
{
    setObjectName(u"frmReportDesigner"_qs);
    setWindowTitle(msg::DesignerCaption.arg(m_fileName));
    QToolBar *bar = toolBar();
    auto *bandMenu = new QMenu(this);
    for (const BandType t : AllBands)
        bandMenu->addAction(bandTypeCaption(t), this, [this, t] { addBand(t); });
    auto *objectMenu = new QMenu(this);
    for (const ObjectType t : AllObjects)
        objectMenu->addAction(objectTypeCaption(t), this, [this, t] { addObject(t); });
    // Adds a tool button that opens its menu on the first click (InstantPopup), with no separate
    // arrow to press.
    const auto menuButton = [&](const QString &caption, QMenu *menu) {
        auto *b = new QToolButton(this);
        b->setText(caption);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        bar->addWidget(b);
    };
    menuButton(u"增加带区"_qs, bandMenu);
    menuButton(u"增加对象"_qs, objectMenu);
    bar->addAction(u"删除"_qs, this, &TfrmReportDesigner::removeSelected);
    bar->addSeparator();
    handle(CommonAction::acSave, [this] { this->save(); });
    addToolAction(CommonAction::acSave);
    addToolAction(CommonAction::acClose);

    m_tree->setHeaderLabel(u"报表结构"_qs);
    // Tree items carry their indices in RoleBand and RoleObject, so changing the current item
    // re-selects by index; the page item carries -1 and -1.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            select(item->data(0, RoleBand).toInt(), item->data(0, RoleObject).toInt());
    });
    auto *propertyScroll = new QScrollArea(this);
    propertyScroll->setWidget(m_properties);
    propertyScroll->setWidgetResizable(true);

    // Palettes: the window's fields, the variables and the functions with their descriptions.
    m_palette->setHeaderLabels({u"名称"_qs, u"说明"_qs});
    const ReportData &reportData = m_host.reportData();
    auto *fields = new QTreeWidgetItem(m_palette, {u"数据字段"_qs});
    for (const QString &set : reportData.dataSetNames()) {
        auto *s = new QTreeWidgetItem(fields, {set});
        if (const ReportDataSet *ds = reportData.dataSet(set))
            for (const QString &f : ds->fieldNames())
                (new QTreeWidgetItem(s, {f}))->setData(0, RoleInsert, set + u'.' + f);
    }
    // The variable list is read from the host once here, so the palette does not change if the
    // host's variables change while the window is open.
    ReportVariables vars;
    m_host.SetReportVariables(vars);
    auto *variables = new QTreeWidgetItem(m_palette, {u"变量"_qs});
    for (auto it = vars.expressions().begin(); it != vars.expressions().end(); ++it)
        (new QTreeWidgetItem(variables, {it.key(), it.value()}))->setData(0, RoleInsert, it.key());
    // Built-in names go into the same variables branch; each inserts its own name unchanged.
    for (const char16_t *n : {u"Page", u"TotalPages", u"Line", u"Date", u"Now"})
        (new QTreeWidgetItem(variables, {QString::fromUtf16(n)}))->setData(0, RoleInsert, QString::fromUtf16(n));
    QMap<QString, QTreeWidgetItem *> categories;
    for (const FunctionInfo &f : FunctionRegistry::instance().all()) {
        // A reference into the map, so the category item is created the first time a category
        // appears and reused after that; categories appear in the order the registry first lists
        // them.
        QTreeWidgetItem *&cat = categories[f.category];
        if (!cat)
            cat = new QTreeWidgetItem(m_palette, {f.category});
        (new QTreeWidgetItem(cat, {f.name, f.description}))->setData(0, RoleInsert, f.name + u"()"_qs);
    }
    // Only leaves carry RoleInsert, so double-clicking a group heading inserts nothing.
    connect(m_palette, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString insert = item->data(0, RoleInsert).toString();
        if (!insert.isEmpty())
            insertExpression(insert);
    });

    auto *jsonPage = new QWidget(this);
    auto *jsonLayout = new QVBoxLayout(jsonPage);
    auto *apply = new QPushButton(u"应用"_qs, jsonPage);
    jsonLayout->addWidget(m_json);
    jsonLayout->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, [this] { applyJson(m_json->toPlainText()); });

    auto *previewPage = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(previewPage);
    auto *previewScroll = new QScrollArea(this);
    previewScroll->setWidget(m_previewView);
    previewScroll->setWidgetResizable(true);
    previewLayout->addWidget(previewScroll, 1);
    m_warnings->setMaximumHeight(80);
    previewLayout->addWidget(m_warnings);

    auto *tabs = new QTabWidget(this);
    tabs->addTab(previewPage, u"预览"_qs);
    tabs->addTab(m_palette, u"字段与函数"_qs);
    tabs->addTab(jsonPage, u"JSON"_qs);
    // The JSON text is regenerated from the model every time its tab is shown, so text typed there
    // and not applied is overwritten when the user returns to the tab.
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs, jsonPage] {
        if (tabs->currentWidget() == jsonPage)
            m_json->setPlainText(QString::fromUtf8(serializeTemplate(m_tpl)));
    });

    auto *split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(propertyScroll);
    split->addWidget(tabs);
    split->setSizes({200, 300, 500});
    contentLayout()->addWidget(split, 1);
    resize(1100, 720);

    // Single-shot, 300 ms: changed() restarts it on every edit, so typing five characters 100 ms
    // apart gives one preview 300 ms after the last one.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(300);
    connect(m_previewTimer, &QTimer::timeout, this, &TfrmReportDesigner::refreshPreview);
    // Order matters: build the tree, then select(-1) builds the page set-up form, then show a
    // first preview at once instead of waiting for the timer.
    rebuildTree();
    select(-1);
    refreshPreview();
}

void TfrmReportDesigner::changed()
{
    // Every editor callback and structural change ends here; refreshPreview stops the timer when
    // it runs, so a pending refresh never runs twice.
    m_modified = true;
    m_previewTimer->start();
}

void TfrmReportDesigner::rebuildTree()
{
    // Blocks currentItemChanged while the tree is cleared and refilled, so select() is not called
    // for half-built items; callers rebuild the property form themselves.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    auto *page = new QTreeWidgetItem(m_tree, {u"页面设置"_qs});
    page->setData(0, RoleBand, -1);
    page->setData(0, RoleObject, -1);
    QTreeWidgetItem *current = page;
    for (int b = 0; b < m_tpl.bands.size(); ++b) {
        const Band &band = m_tpl.bands[b];
        auto *bi = new QTreeWidgetItem(m_tree, {bandTypeCaption(band.type) + u": "_qs + band.name});
        bi->setData(0, RoleBand, b);
        bi->setData(0, RoleObject, -1);
        // The previous selection is restored from m_band and m_object; if they no longer match any
        // item, the page set-up item becomes current.
        if (b == m_band && m_object < 0)
            current = bi;
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportObject &obj = band.objects[o];
            // Text objects show their text and every other type shows its expression, cut to its
            // first 30 characters.
            const QString label = obj.type == ObjectType::Text ? obj.text : obj.expression;
            auto *oi = new QTreeWidgetItem(
                bi, {objectTypeCaption(obj.type) + u": "_qs + obj.name + u"  "_qs + label.left(30)});
            oi->setData(0, RoleBand, b);
            oi->setData(0, RoleObject, o);
            if (b == m_band && o == m_object)
                current = oi;
        }
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(current);
}

void TfrmReportDesigner::select(int band, int object)
{
    // Indices out of range fall back to -1. For example, with three bands, select(5, 0) selects
    // the page set-up, and select(1, 9) on a band with two objects selects band 1 itself.
    m_band = band >= 0 && band < m_tpl.bands.size() ? band : -1;
    m_object = m_band >= 0 && object >= 0 && object < m_tpl.bands[m_band].objects.size() ? object : -1;
    rebuildProperties();
}

void TfrmReportDesigner::rebuildProperties()
{
    // A widget can hold only one layout, so the old one is deleted before a new one is made;
    // deleting the old editors also drops their connections to the model.
    delete m_properties->layout();
    qDeleteAll(m_properties->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    m_form = new QFormLayout(m_properties);
    QFormLayout *form = m_form;
    // The editor factories below write their new values through setter lambdas that hold
    // references into m_tpl. Those references stay valid only while the band and object lists are
    // unchanged, which is why every structural change calls this method again.
    const auto text = [&](const QString &label, const QString &value, const std::function<void(const QString &)> &set) {
        auto *e = new QLineEdit(value, m_properties);
        e->setObjectName(label);
        connect(e, &QLineEdit::textEdited, this, [this, set](const QString &v) {
            set(v);
            changed();
        });
        form->addRow(label, e);
    };
    const auto number
        = [&](const QString &label, double value, double lo, double hi, const std::function<void(double)> &set) {
              auto *e = new QDoubleSpinBox(m_properties);
              e->setObjectName(label);
              e->setRange(lo, hi);
              e->setDecimals(1);
              // Each initial value is set before the signal is connected, so building the form
              // does not call changed() or mark the template modified.
              e->setValue(value);
              connect(e, &QDoubleSpinBox::valueChanged, this, [this, set](double v) {
                  set(v);
                  changed();
              });
              form->addRow(label, e);
          };
    const auto check = [&](const QString &label, bool value, const std::function<void(bool)> &set) {
        auto *e = new QCheckBox(m_properties);
        e->setObjectName(label);
        e->setChecked(value);
        connect(e, &QCheckBox::toggled, this, [this, set](bool v) {
            set(v);
            changed();
        });
        form->addRow(label, e);
    };
    const auto choice
        = [&](const QString &label, const QStringList &items, int index, const std::function<void(int)> &set) {
              auto *e = new QComboBox(m_properties);
              e->setObjectName(label);
              e->addItems(items);
              e->setCurrentIndex(index);
              connect(e, &QComboBox::currentIndexChanged, this, [this, set](int v) {
                  set(v);
                  changed();
              });
              form->addRow(label, e);
          };

    if (m_band < 0) {
        PageSetup &p = m_tpl.page;
        // The report name edits m_fileName, trimmed, and not the template; save() uses this name.
        text(u"报表名称"_qs, m_fileName, [this](const QString &v) { m_fileName = v.trimmed(); });
        text(u"标题"_qs, m_tpl.title, [this](const QString &v) { m_tpl.title = v; });
        const QStringList papers {u"A4"_qs, u"A5"_qs, u"B5"_qs, u"Letter"_qs, u"Custom"_qs};
        // A paper name that is not in the list shows as the first entry, but the model keeps its
        // own value until the user picks a different entry; picking one then runs applyPaperSize
        // on the page.
        choice(u"纸张"_qs, papers, int(std::max<qsizetype>(0, papers.indexOf(p.paper))), [&p, papers](int i) {
            p.paper = papers.value(i);
            applyPaperSize(p);
        });
        number(u"宽度(毫米)"_qs, p.width, 10, 2000, [&p](double v) { p.width = v; });
        number(u"高度(毫米)"_qs, p.height, 10, 2000, [&p](double v) { p.height = v; });
        check(u"横向"_qs, p.landscape, [&p](bool v) { p.landscape = v; });
        number(u"左边距"_qs, p.marginLeft, 0, 200, [&p](double v) { p.marginLeft = v; });
        number(u"上边距"_qs, p.marginTop, 0, 200, [&p](double v) { p.marginTop = v; });
        number(u"右边距"_qs, p.marginRight, 0, 200, [&p](double v) { p.marginRight = v; });
        number(u"下边距"_qs, p.marginBottom, 0, 200, [&p](double v) { p.marginBottom = v; });
        // The spin box gives a double, which int() truncates: 2.7 becomes 2 columns.
        number(u"栏数"_qs, p.columns, 1, 50, [&p](double v) { p.columns = int(v); });
        number(u"栏间距"_qs, p.columnGap, 0, 500, [&p](double v) { p.columnGap = v; });
        for (int i = 0; i < m_tpl.variables.size(); ++i) // NOLINT(modernize-loop-convert): the setter keeps the index
            text(u"变量 "_qs + m_tpl.variables[i].name, m_tpl.variables[i].expression,
                [this, i](const QString &v) { m_tpl.variables[i].expression = v; });
        text(u"GroupByStr1"_qs, m_tpl.variableExpression(u"GroupByStr1"_qs),
            [this](const QString &v) { m_tpl.setVariable(u"GroupByStr1"_qs, v); });
        return;
    }
    Band &b = m_tpl.bands[m_band];
    if (m_object < 0) {
        text(u"名称"_qs, b.name, [&b](const QString &v) { b.name = v; });
        number(u"高度(毫米)"_qs, b.height, 0, 2000, [&b](double v) { b.height = v; });
        if (b.type == BandType::MasterData || b.type == BandType::DetailData) {
            QStringList sets = m_host.reportData().dataSetNames();
            // A data set the host does not offer is appended to the list so that it can still be
            // shown as current; an empty name is not appended and shows as the first entry.
            if (!sets.contains(b.dataSet) && !b.dataSet.isEmpty())
                sets << b.dataSet;
            choice(u"数据集"_qs, sets, int(std::max<qsizetype>(0, sets.indexOf(b.dataSet))),
                [&b, sets](int i) { b.dataSet = sets.value(i); });
        }
        if (b.type == BandType::DetailData || b.type == BandType::DataFooter || b.type == BandType::GroupHeader)
            text(u"所属带区"_qs, b.masterBand, [&b](const QString &v) { b.masterBand = v; });
        if (b.type == BandType::DetailData) {
            text(u"关联字段"_qs, b.linkField, [&b](const QString &v) { b.linkField = v; });
            text(u"主表字段"_qs, b.masterField, [&b](const QString &v) { b.masterField = v; });
        }
        if (b.type == BandType::GroupHeader)
            text(u"分组条件"_qs, b.condition, [&b](const QString &v) { b.condition = v; });
        if (b.type == BandType::GroupFooter)
            text(u"分组头"_qs, b.group, [&b](const QString &v) { b.group = v; });
        check(u"新页开始"_qs, b.startNewPage, [&b](bool v) { b.startNewPage = v; });
        if (b.type == BandType::ColumnHeader || b.type == BandType::GroupHeader)
            check(u"每页重复"_qs, b.repeatOnEveryPage, [&b](bool v) { b.repeatOnEveryPage = v; });
        return;
    }
    ReportObject &o = b.objects[m_object];
    text(u"名称"_qs, o.name, [&o](const QString &v) { o.name = v; });
    // Position and size accept negative values down to -2000.
    number(u"左(毫米)"_qs, o.x, -2000, 2000, [&o](double v) { o.x = v; });
    number(u"上(毫米)"_qs, o.y, -2000, 2000, [&o](double v) { o.y = v; });
    number(u"宽(毫米)"_qs, o.width, -2000, 2000, [&o](double v) { o.width = v; });
    number(u"高(毫米)"_qs, o.height, -2000, 2000, [&o](double v) { o.height = v; });
    switch (o.type) {
    case ObjectType::Text:
        text(u"文本"_qs, o.text, [&o](const QString &v) { o.text = v; });
        text(u"格式"_qs, o.format, [&o](const QString &v) { o.format = v; });
        text(u"字体"_qs, o.font.family, [&o](const QString &v) { o.font.family = v; });
        number(u"字号"_qs, o.font.size, 1, 200, [&o](double v) { o.font.size = v; });
        check(u"粗体"_qs, o.font.bold, [&o](bool v) { o.font.bold = v; });
        // The combo index is cast straight to the alignment enum, so the list order must match the
        // enum's order.
        choice(u"水平对齐"_qs, {u"左"_qs, u"中"_qs, u"右"_qs}, int(o.align), [&o](int i) { o.align = HAlign(i); });
        choice(u"垂直对齐"_qs, {u"上"_qs, u"中"_qs, u"下"_qs}, int(o.valign), [&o](int i) { o.valign = VAlign(i); });
        check(u"自动换行"_qs, o.wordWrap, [&o](bool v) { o.wordWrap = v; });
        check(u"自动伸展"_qs, o.stretch, [&o](bool v) { o.stretch = v; });
        check(u"随带区伸展"_qs, o.growToBottom, [&o](bool v) { o.growToBottom = v; });
        check(u"零不显示"_qs, o.hideZero, [&o](bool v) { o.hideZero = v; });
        // The box is checked only when every side is framed; a partial frame shows unchecked, and
        // toggling the box sets all sides or none.
        check(u"边框"_qs, o.frameSides == FrameAll, [&o](bool v) { o.frameSides = v ? FrameAll : 0; });
        break;
    case ObjectType::Line:
        number(u"线宽"_qs, o.lineWidth, 0, 10, [&o](double v) { o.lineWidth = v; });
        break;
    case ObjectType::Rect:
        check(u"边框"_qs, o.frameSides == FrameAll, [&o](bool v) { o.frameSides = v ? FrameAll : 0; });
        break;
    case ObjectType::Picture:
        check(u"保持比例"_qs, o.keepAspect, [&o](bool v) { o.keepAspect = v; });
        break;
    case ObjectType::Barcode: {
        const QStringList kinds {u"Auto"_qs, u"Code128"_qs, u"EAN13"_qs, u"Code39"_qs, u"QRCode"_qs};
        // A symbology that is not in the list shows as "Auto", but the model keeps its own value
        // until the user picks an entry.
        choice(u"码制"_qs, kinds, int(std::max<qsizetype>(0, kinds.indexOf(o.symbology))),
            [&o, kinds](int i) { o.symbology = kinds.value(i); });
        text(u"表达式"_qs, o.expression, [&o](const QString &v) { o.expression = v; });
        check(u"显示文字"_qs, o.showText, [&o](bool v) { o.showText = v; });
        break;
    }
    case ObjectType::CrossTab:
        text(u"数据集"_qs, o.dataSet, [&o](const QString &v) { o.dataSet = v; });
        text(u"关联字段"_qs, o.linkField, [&o](const QString &v) { o.linkField = v; });
        text(u"主表字段"_qs, o.masterField, [&o](const QString &v) { o.masterField = v; });
        text(u"行字段"_qs, o.rowField, [&o](const QString &v) { o.rowField = v; });
        text(u"列字段"_qs, o.columnField, [&o](const QString &v) { o.columnField = v; });
        text(u"值字段"_qs, o.valueField, [&o](const QString &v) { o.valueField = v; });
        text(u"左上角文字"_qs, o.columnTitle, [&o](const QString &v) { o.columnTitle = v; });
        number(u"单元格宽"_qs, o.cellWidth, 1, 500, [&o](double v) { o.cellWidth = v; });
        break;
    }
}

void TfrmReportDesigner::addBand(BandType type)
{
    Band b;
    b.type = type;
    // The type name with its first letter upper-cased, made unique within the template by
    // uniqueName.
    b.name = m_tpl.uniqueName(bandTypeName(type).left(1).toUpper() + bandTypeName(type).mid(1));
    if (type == BandType::MasterData)
        b.dataSet = Data1;
    // Bands keep the order in which they print.
    qsizetype at = m_tpl.bands.size();
    // Inserts before the first band whose enum value is greater, so a band goes after any bands of
    // the same type. For example, with types of values 1, 4 and 8, a new type 4 goes in at index
    // 2.
    for (qsizetype i = 0; i < m_tpl.bands.size(); ++i)
        if (int(m_tpl.bands[i].type) > int(type)) {
            at = i;
            break;
        }
    m_tpl.bands.insert(at, b);
    m_band = int(at);
    m_object = -1;
    rebuildTree();
    rebuildProperties();
    changed();
}

void TfrmReportDesigner::addObject(ObjectType type)
{
    // Objects belong to a band, so nothing is added while the page set-up is selected.
    if (m_band < 0)
        return;
    ReportObject o;
    o.type = type;
    o.name = m_tpl.uniqueName(objectTypeName(type).left(1).toUpper() + objectTypeName(type).mid(1));
    if (type == ObjectType::Barcode) {
        o.height = 15;
        o.width = 40;
    }
    // A line starts with zero height.
    if (type == ObjectType::Line)
        o.height = 0;
    Band &b = m_tpl.bands[m_band];
    b.objects.append(o);
    // The new object becomes the selection, so the rebuilt tree and form show it.
    m_object = int(b.objects.size()) - 1;
    rebuildTree();
    rebuildProperties();
    changed();
}

void TfrmReportDesigner::removeSelected()
{
    if (m_band < 0)
        return;
    // An object is removed if one is selected, otherwise the whole band with its objects. The
    // selection then returns to the page set-up because the old indices may now point elsewhere.
    if (m_object >= 0)
        m_tpl.bands[m_band].objects.removeAt(m_object);
    else
        m_tpl.bands.removeAt(m_band);
    m_object = -1;
    m_band = -1;
    rebuildTree();
    rebuildProperties();
    changed();
}

void TfrmReportDesigner::insertExpression(const QString &expression)
{
    if (m_band < 0 || m_object < 0)
        return;
    ReportObject &o = m_tpl.bands[m_band].objects[m_object];
    // A barcode's expression is replaced; a text object's text gets the expression appended in
    // brackets, so "Total " plus "Sum()" gives "Total [Sum()]". Other types, and having no object
    // selected, leave the model unmarked.
    if (o.type == ObjectType::Barcode)
        o.expression = expression;
    else if (o.type == ObjectType::Text)
        o.text += u'[' + expression + u']';
    else
        return;
    rebuildTree();
    rebuildProperties();
    changed();
}

void TfrmReportDesigner::refreshPreview()
{
    m_previewTimer->stop();
    // What is saved is what is previewed: the model goes through the strict reader first.
    TemplateError error;
    // If the round trip fails, only the parser's message is listed and the previous picture stays.
    const auto checked = parseTemplate(serializeTemplate(m_tpl), &error);
    m_warnings->clear();
    if (!checked) {
        m_warnings->addItem(error.message);
        return;
    }
    ReportVariables vars;
    // Variables are fetched from the host on every refresh.
    m_host.SetReportVariables(vars);
    m_preview = layoutReport(*checked, m_host.reportData(), vars);
    m_warnings->addItems(m_preview.warnings);
    if (!m_preview.pages.isEmpty())
        m_previewView->setPixmap(QPixmap::fromImage(renderPage(m_preview.pages.first(), 72)));
}

bool TfrmReportDesigner::applyJson(const QString &text)
{
    TemplateError error;
    // A malformed text leaves the model and selection unchanged and returns false after showing
    // the message.
    const auto parsed = parseTemplate(text.toUtf8(), &error);
    if (!parsed) {
        ShowMsg(error.message, MsgError);
        return false;
    }
    m_tpl = *parsed;
    // The selection is reset because the new template may have fewer bands or objects.
    m_band = m_object = -1;
    rebuildTree();
    rebuildProperties();
    changed();
    return true;
}

bool TfrmReportDesigner::save()
{
    TemplateError error;
    const QByteArray bytes = serializeTemplate(m_tpl);
    // The same strict check as the preview, so bytes that cannot be read back are never handed to
    // the save callback.
    if (!parseTemplate(bytes, &error)) {
        ShowMsg(error.message, MsgError);
        return false;
    }
    // A blank name returns false with no message; otherwise the callback decides and reports its
    // own failures. The trimmed name is passed, while m_fileName keeps whatever setFileName
    // stored.
    if (m_fileName.trimmed().isEmpty() || !m_save(bytes, m_fileName.trimmed()))
        return false;
    m_modified = false;
    setWindowTitle(msg::DesignerCaption.arg(m_fileName));
    return true;
}

void TfrmReportDesigner::reject()
{
    // Closing with unsaved changes asks first; any answer other than Yes keeps the window open.
    if (m_modified && QMessageBox::question(this, msg::TitleNotice, msg::DesignerDiscard) != QMessageBox::Yes)
        return;
    TfrmStyleBase::reject();
}

} // namespace tamsa::reports
