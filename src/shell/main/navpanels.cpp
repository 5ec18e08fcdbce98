/*
 * Builds the main window's navigation panels from fixed lists. Each panel is a white frame with a
 * row of picture buttons and, when it has any, a ruled-off two-column grid of text links. Every
 * button or link carries a module code, in its object name and in a "moduleCode" property. It is
 * enabled only when findMenuItem finds an enabled menu item for that code, and clicking it emits
 * openModule with the code, leaving the opening to the panel's owner. The six subclasses only
 * supply captions, codes, glyphs and colours to the shared constructor.
 */
#include "navpanels.h"

#include "menutable.h"
#include "pictures.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Picture colours by kind of business, shared across panels, so for example every return button
// uses Returning and every payment or receipt button uses Money.
const QColor Buying(40, 110, 190);
const QColor Selling(200, 80, 40);
const QColor Returning(150, 60, 150);
const QColor Money(30, 140, 80);
const QColor Stock(180, 130, 20);
const QColor System(90, 90, 110);

} // namespace

NavLink::NavLink(const QString &text, bool reacts, QWidget *parent)
    : QLabel(text, parent)
    , m_reacts(reacts)
{
    // Going through setColour here sets m_colour as well as the palette, so changeEvent has a
    // colour to restore when the link is enabled again.
    setColour(Qt::black);
}

void NavLink::setColour(const QColor &colour)
{
    // m_colour is the colour the link shows while enabled and not hovered; changeEvent reads it
    // back after an enable change.
    m_colour = colour;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void NavLink::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    // Links built with reacts false, or disabled links, keep their colour and cursor under the
    // mouse.
    if (!m_reacts || !isEnabled())
        return;
    // Remembers the colour from before the hover so leaveEvent can put it back instead of assuming
    // black.
    m_remembered = m_colour;
    setColour(Qt::red);
    setCursor(Qt::PointingHandCursor);
}

void NavLink::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (!m_reacts || !isEnabled())
        return;
    setColour(m_remembered);
    unsetCursor();
}

void NavLink::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The release must be the left button and still inside the label, so pressing and then
    // dragging off the link cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        emit clicked();
}

void NavLink::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        QPalette p = palette();
        // The palette's WindowText is set by hand, so the disabled look has to be set by hand too:
        // grey 150,150,150 while disabled, m_colour again once enabled.
        p.setColor(QPalette::WindowText, isEnabled() ? m_colour : QColor(150, 150, 150));
        setPalette(p);
    }
}

TfrmINavPanel::TfrmINavPanel(const QString &objectName, const QList<NavButtonDef> &buttons,
    const QList<NavLinkDef> &links, bool linksReact, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    // Auto-fill with a white Window colour paints the panel white whatever the parent's background
    // is.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(18);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(28);
    for (const NavButtonDef &b : buttons) {
        auto *button = new QToolButton(this);
        // The object name joins the prefix and the code, as "btn_frmBuy". The same code goes into
        // the property that moduleCodes() collects.
        button->setObjectName(u"btn_"_qs + b.moduleCode);
        button->setText(b.caption);
        button->setIcon(navigationIcon(b.glyph, b.colour));
        button->setIconSize(QSize(56, 56));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setProperty("moduleCode", b.moduleCode);
        const MenuItem *item = findMenuItem(b.moduleCode);
        // findMenuItem returns nullptr for a code with no menu item. Such a button stays disabled,
        // as does one whose item has no window factory.
        button->setEnabled(item && item->enabled());
        // The code is captured by value, so the slot keeps its own copy after the loop's reference
        // is gone.
        connect(button, &QToolButton::clicked, this, [this, code = b.moduleCode] { emit openModule(code); });
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    // With an empty link list, as in TfrmISystem, neither the separator line nor the grid is
    // created.
    if (!links.isEmpty()) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addWidget(line);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(40);
        grid->setVerticalSpacing(12);
        for (qsizetype i = 0; i < links.size(); ++i) {
            auto *link = new NavLink(links[i].caption, linksReact, this);
            link->setObjectName(u"lnk_"_qs + links[i].moduleCode);
            link->setProperty("moduleCode", links[i].moduleCode);
            const MenuItem *item = findMenuItem(links[i].moduleCode);
            link->setEnabled(item && item->enabled());
            connect(link, &NavLink::clicked, this, [this, code = links[i].moduleCode] { emit openModule(code); });
            // Links fill the grid two per row, left to right. Link 5, for example, goes to row 2,
            // column 1. The stretch on the empty column 2 keeps both columns packed to the left.
            grid->addWidget(link, static_cast<int>(i / 2), static_cast<int>(i % 2));
        }
        grid->setColumnStretch(2, 1);
        layout->addLayout(grid);
    }
    layout->addStretch();
}

QStringList TfrmINavPanel::moduleCodes() const
{
    QStringList codes;
    // findChildren searches recursively in child order. Buttons are created before links, so their
    // codes come first. The separator line and any child without the property are skipped because
    // their QVariant is invalid.
    for (const QWidget *w : findChildren<QWidget *>())
        if (const QVariant code = w->property("moduleCode"); code.isValid())
            codes << code.toString();
    return codes;
}

// Four document buttons and eight reports, which fill four rows of the two-column link grid.
TfrmIBuy::TfrmIBuy(QWidget *parent)
    : TfrmINavPanel(u"frmIBuy1"_qs,
        {{u"进货订单"_qs, u"frmBOrder"_qs, u"订"_qs, Buying}, {u"进货开单"_qs, u"frmBuy"_qs, u"进"_qs, Buying},
            {u"进货退货"_qs, u"frmBReturn"_qs, u"退"_qs, Returning}, {u"进货付款"_qs, u"frmPay"_qs, u"付"_qs, Money}},
        {{u"商品进货明细表"_qs, u"frmRptGoodsBuy_D"_qs}, {u"商品进货汇总表"_qs, u"frmRptGoodsBuy_T"_qs},
            {u"供应商供货明细表"_qs, u"frmRptSupplier_D"_qs}, {u"供应商供货汇总表"_qs, u"frmRptSupplier_T"_qs},
            {u"业务员进货明细表"_qs, u"frmRptExeManBuy_D"_qs}, {u"业务员进货汇总表"_qs, u"frmRptExeManBuy_T"_qs},
            {u"应付款帐簿"_qs, u"frmRptPay_T"_qs}, {u"进货订单完成情况"_qs, u"frmRptBOrder_D"_qs}},
        true, parent)
{ }

// The two sales-slip buttons, frmSale1 and frmSale2, share the Selling colour and differ only by
// glyph.
TfrmISale::TfrmISale(QWidget *parent)
    : TfrmINavPanel(u"frmISale1"_qs,
        {{u"销售订单"_qs, u"frmSOrder"_qs, u"订"_qs, Selling}, {u"销售开单"_qs, u"frmSale1"_qs, u"销"_qs, Selling},
            {u"销售退货"_qs, u"frmSReturn"_qs, u"退"_qs, Returning}, {u"销售收款"_qs, u"frmCharge"_qs, u"收"_qs, Money},
            {u"现款销售"_qs, u"frmSale2"_qs, u"现"_qs, Selling}},
        {{u"商品销售明细表"_qs, u"frmRptGoodsSale_D"_qs}, {u"商品销售汇总表"_qs, u"frmRptGoodsSale_T"_qs},
            {u"客户销售明细表"_qs, u"frmRptClientSale_D"_qs}, {u"客户销售汇总表"_qs, u"frmRptClientSale_T"_qs},
            {u"业务员销售明细表"_qs, u"frmRptExeManSale_D"_qs}, {u"业务员销售汇总表"_qs, u"frmRptExeManSale_T"_qs},
            {u"应收款帐簿"_qs, u"frmRptCharge_T"_qs}, {u"销售订单完成情况"_qs, u"frmRptSOrder_D"_qs}},
        true, parent)
{ }

TfrmIStock::TfrmIStock(QWidget *parent)
    : TfrmINavPanel(u"frmIStock1"_qs,
        {{u"库存盘点"_qs, u"frmCheck"_qs, u"盘"_qs, Stock}, {u"仓库调拨"_qs, u"frmMove"_qs, u"调"_qs, Stock},
            {u"组装与拆卸"_qs, u"frmCombine"_qs, u"组"_qs, Stock}},
        {{u"库存数量明细表"_qs, u"frmRptGoodsInOut_D"_qs}, {u"库存数量汇总表"_qs, u"frmRptGoodsInOut_T"_qs},
            {u"商品货位报表"_qs, u"frmRptGoodsStock"_qs}, {u"当前库存明细表"_qs, u"frmRptStock_Curr"_qs},
            {u"库存不足报警"_qs, u"frmRptStockLack_T"_qs}, {u"库存积压报警"_qs, u"frmRptStockOver_T"_qs}},
        true, parent)
{ }

// Passing false makes these links stay black with the normal cursor under the mouse, though they
// still click. The codes repeat ones on the buying and sales panels, so they open the same
// windows.
TfrmIFinance::TfrmIFinance(QWidget *parent)
    : TfrmINavPanel(u"frmIFinance1"_qs,
        {{u"收款单"_qs, u"frmCharge"_qs, u"收"_qs, Money}, {u"付款单"_qs, u"frmPay"_qs, u"付"_qs, Money}},
        {{u"应收款帐簿"_qs, u"frmRptCharge_T"_qs}, {u"应付款帐簿"_qs, u"frmRptPay_T"_qs}}, false, parent)
{ }

TfrmIBank::TfrmIBank(QWidget *parent)
    : TfrmINavPanel(u"frmIBank1"_qs,
        {{u"费用开支"_qs, u"frmExpense"_qs, u"费"_qs, Money}, {u"其它收入"_qs, u"frmIncome"_qs, u"收"_qs, Money},
            {u"银行存取款"_qs, u"frmBankInOut"_qs, u"银"_qs, Money}},
        {{u"现金银行明细表"_qs, u"frmRptBank_D"_qs}, {u"现金银行汇总表"_qs, u"frmRptBank_T"_qs}}, true, parent)
{ }

// No links, so this panel is buttons only. frmChangePass may resolve through findMenuItem's
// fallback to a window outside the rights system.
TfrmISystem::TfrmISystem(QWidget *parent)
    : TfrmINavPanel(u"frmISystem1"_qs,
        {{u"操作员及权限"_qs, u"frmOperator"_qs, u"员"_qs, System},
            {u"数据备份"_qs, u"frmBackupDB"_qs, u"备"_qs, System},
            {u"数据恢复"_qs, u"frmRestoreDB"_qs, u"恢"_qs, System},
            {u"帐套参数"_qs, u"frmAccountInfo"_qs, u"参"_qs, System},
            {u"口令设置"_qs, u"frmChangePass"_qs, u"密"_qs, System}},
        {}, true, parent)
{ }
