// Keyboard navigation between controls: Enter moves on, Up and Down move back and forth,
// except where the control needs the key itself. A plain combo box passes the arrows on unless
// its list is dropped down or Alt is held; a lookup combo box (lookupcombo.h) always keeps them.
#pragma once

#include <QObject>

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
