/*
 * Decides whether Enter, Up and Down move the focus between controls. navMoveFor maps a key event
 * to a NavKey and leaves Ctrl and Shift combinations alone. It then classifies the focused widget
 * with navControlOf, reads its row position, open list and Alt state with navStateOf, and passes
 * all three to navAction, which decides without touching widgets. takesArrows names the widgets
 * whose arrows the window must catch before they use them. EntryEdit keeps its Enter from reaching
 * the window.
 */
#include "navkeys.h"

#include "lookupcombo.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

NavMove navAction(NavControl control, NavKey key, const NavState &state)
{
    if (key == NavKey::Enter)
        return control == NavControl::Grid || control == NavControl::Tree || control == NavControl::Memo
            ? NavMove::Keep
            : NavMove::Next;
    const bool up = key == NavKey::Up;
    switch (control) {
    case NavControl::Memo:
    case NavControl::Tree:
    case NavControl::LookupCombo:
        return NavMove::Keep;
    case NavControl::Combo:
        // While its list is open, the arrows choose entries; with Alt held, they open or close the
        // list.
        if (state.popupOpen || state.altHeld)
            return NavMove::Keep;
        break;
    case NavControl::Grid:
        // A grid always keeps Down; Up moves to the previous control only from the first row.
        if (!up || !state.atFirst)
            return NavMove::Keep;
        break;
    case NavControl::ListBox:
        // A list lets Up out only at its first row and Down only at its last.
        if (up ? !state.atFirst : !state.atLast)
            return NavMove::Keep;
        break;
    case NavControl::Other:
        break;
    }
    return up ? NavMove::Previous : NavMove::Next;
}

NavControl navControlOf(const QWidget *w)
{
    // A cell editor belongs to its grid.
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<const QTableView *>(p))
            return NavControl::Grid;
    if (qobject_cast<const QTreeView *>(w))
        return NavControl::Tree;
    if (qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w))
        return NavControl::Memo;
    // LookupComboBox is checked before QComboBox, because every LookupComboBox is also a
    // QComboBox.
    if (qobject_cast<const LookupComboBox *>(w))
        return NavControl::LookupCombo;
    if (qobject_cast<const QComboBox *>(w))
        return NavControl::Combo;
    if (qobject_cast<const QListView *>(w))
        return NavControl::ListBox;
    return NavControl::Other;
}

NavState navStateOf(const QWidget *w, bool altHeld)
{
    NavState s;
    s.altHeld = altHeld;
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        s.popupOpen = combo->view() && combo->view()->isVisible();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(w)) {
        // Without a current index the row counts as 0, so the view is at its first row. With an
        // empty model, rows is 0 and 0 >= -1, so it is also at its last.
        const int row = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
        const int rows = view->model() ? view->model()->rowCount() : 0;
        s.atFirst = row <= 0;
        s.atLast = row >= rows - 1;
    }
    return s;
}

NavMove navMoveFor(const QWidget *control, const QKeyEvent &key)
{
    NavKey navKey;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        navKey = NavKey::Enter;
        break;
    case Qt::Key_Up:
        navKey = NavKey::Up;
        break;
    case Qt::Key_Down:
        navKey = NavKey::Down;
        break;
    default:
        return NavMove::Keep;
    }
    // Ctrl and Shift combinations stay with the control; Alt is only passed on as state.
    if (!control || (key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        return NavMove::Keep;
    return navAction(navControlOf(control), navKey, navStateOf(control, key.modifiers() & Qt::AltModifier));
}

bool takesArrows(const QWidget *control)
{
    // A LookupComboBox is left out, because navAction keeps its arrows anyway.
    return (qobject_cast<const QComboBox *>(control) && !qobject_cast<const LookupComboBox *>(control))
        || qobject_cast<const QAbstractSpinBox *>(control);
}

void EntryEdit::keyPressEvent(QKeyEvent *event)
{
    // QLineEdit emits returnPressed and then ignores Return and Enter; accepting the event
    // afterwards stops the key from propagating to the window.
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}
