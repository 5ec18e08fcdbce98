// Keyboard navigation between a window's controls.
//   Enter    moves to the next control, except in grids, trees and memos, which keep it. A focused push button
//            takes Enter itself (it is pressed), and so does a field whose Enter has a job of its own (EntryEdit).
//   Up/Down  move to the previous and next control, except where the control needs them: memos, trees and
//            lookup combo boxes always; a plain combo box while its list is open or Alt is held; a grid keeps
//            Down, and Up except on its first row; a list keeps both except at its ends.
// The window acts on these keys once its focused control has left them (they reach the window by the usual
// propagation of unhandled keys), so a control that uses a key always sees it first. Combo and spin boxes would
// take the arrows for themselves: the window watches those (takesArrows) and decides before they do.
#pragma once

#include <QLineEdit>

class QKeyEvent;
class QWidget;

enum class NavControl { Other, Grid, Tree, Memo, Combo, LookupCombo, ListBox };
enum class NavKey { Enter, Up, Down };
enum class NavMove { Keep, Previous, Next };

struct NavState
{
    bool altHeld = false;
    bool popupOpen = false;
    bool atFirst = false;
    bool atLast = false;
};

// The decision alone, so it can be checked without widgets.
NavMove navAction(NavControl control, NavKey key, const NavState &state);

// What kind of control `w` is, and where it stands, for navAction.
NavControl navControlOf(const QWidget *w);
NavState navStateOf(const QWidget *w, bool altHeld);

// The move a key asks for when it reaches the window from its focused `control`: Keep when it is not a
// navigation key or the control keeps it.
NavMove navMoveFor(const QWidget *control, const QKeyEvent &key);
// Combo and spin boxes take the arrows before their window sees them, so the window watches them.
bool takesArrows(const QWidget *control);

// A line edit whose Enter does a job of its own (a scan, a search): returnPressed, and the key goes no further,
// so the focus stays where the handler leaves it.
class EntryEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
