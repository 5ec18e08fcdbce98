// The six navigation panels of the main window: picture buttons for documents, text links for reports.
// Each one opens the same window as the main-menu item of that module.
#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QList>

// A text that turns red with the hand cursor under the mouse (when it reacts) and can be clicked.
class NavLink : public QLabel
{
    Q_OBJECT
public:
    NavLink(const QString &text, bool reacts, QWidget *parent);
    void setColour(const QColor &colour);

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_reacts;
    QColor m_colour = Qt::black;
    QColor m_remembered = Qt::black;
};

struct NavButtonDef
{
    QString caption;
    QString moduleCode;
    QString glyph;
    QColor colour;
};
struct NavLinkDef
{
    QString caption;
    QString moduleCode;
};

class TfrmINavPanel : public QFrame
{
    Q_OBJECT
public:
    TfrmINavPanel(const QString &objectName, const QList<NavButtonDef> &buttons, const QList<NavLinkDef> &links,
        bool linksReact, QWidget *parent);
    // The module codes of its buttons, then of its links, in order.
    QStringList moduleCodes() const;

signals:
    void openModule(const QString &moduleCode);
};

class TfrmIBuy : public TfrmINavPanel
{
    Q_OBJECT
public:
    explicit TfrmIBuy(QWidget *parent);
};
class TfrmISale : public TfrmINavPanel
{
    Q_OBJECT
public:
    explicit TfrmISale(QWidget *parent);
};
class TfrmIStock : public TfrmINavPanel
{
    Q_OBJECT
public:
    explicit TfrmIStock(QWidget *parent);
};
class TfrmIFinance : public TfrmINavPanel
{
    Q_OBJECT
public:
    explicit TfrmIFinance(QWidget *parent);
};
class TfrmIBank : public TfrmINavPanel
{
    Q_OBJECT
public:
    explicit TfrmIBank(QWidget *parent);
};
class TfrmISystem : public TfrmINavPanel
{
    Q_OBJECT
public:
    explicit TfrmISystem(QWidget *parent);
};
