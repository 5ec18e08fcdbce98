// A table for typing figures in, as people who enter hundreds of lines a day expect: a typed character, F2 or a
// double click start editing (when the view's edit triggers allow), Enter — typed on a cell or committing its
// edit — and Tab move on to the next cell that may be typed in, Esc drops an edit without closing the window.
// Moving past the last such cell runs `pastEnd`, which may add a row to move into. Which cells may be typed in is
// `typable`: by default the visible cells whose flags say editable.
// A template, so the data grid (QTableView over a row set) and the colour-size matrix (QTableWidget) share it.
#pragma once

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

#include <functional>

namespace tamsa {

// The next (or previous) cell of `view` after `from` in reading order that `typable` accepts; `inclusive` counts
// `from` itself. Invalid when there is none.
QModelIndex typableCellAfter(const QTableView &view, const QModelIndex &from, bool forward, bool inclusive,
    const std::function<bool(const QModelIndex &)> &typable);
// Visible and editable.
bool editableCell(const QTableView &view, const QModelIndex &index);

template<class View>
class EntryTable : public View
{
public:
    using View::View;

    std::function<bool(const QModelIndex &)> typable;
    std::function<void()> pastEnd;

    // Whether the table is taking figures now (any edit trigger set).
    bool entering() const { return this->editTriggers() != QAbstractItemView::NoEditTriggers; }

    // Moves to the next typable cell after the current one (past the end: `pastEnd`, then again).
    void moveToNextCell()
    {
        QModelIndex next = cellAfter(this->currentIndex(), true);
        if (!next.isValid() && this->currentIndex().isValid() && pastEnd) {
            const int rows = this->model()->rowCount();
            pastEnd();
            if (this->model()->rowCount() > rows)
                next = cellAfter(this->currentIndex(), true);
        }
        if (next.isValid())
            this->setCurrentIndex(next);
    }

protected:
    bool event(QEvent *event) override
    {
        // Esc in a cell editor drops the edit; the window's own Esc (close) must not take it first.
        if (event->type() == QEvent::ShortcutOverride && this->state() == QAbstractItemView::EditingState
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return View::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && entering() && event->modifiers() == Qt::NoModifier) {
            // While a cell is edited, its editor's Enter commits it and moves on (closeEditor).
            if (this->state() != QAbstractItemView::EditingState)
                moveToNextCell();
            event->accept();
            return;
        }
        View::keyPressEvent(event);
    }

    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // An editor that Enter committed closes with SubmitModelCache.
        const bool committed = hint == QAbstractItemDelegate::SubmitModelCache;
        View::closeEditor(editor, committed ? QAbstractItemDelegate::NoHint : hint);
        if (committed && entering())
            moveToNextCell();
    }

    QModelIndex moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (!entering() || (action != QAbstractItemView::MoveNext && action != QAbstractItemView::MovePrevious))
            return View::moveCursor(action, modifiers);
        const QModelIndex next = cellAfter(this->currentIndex(), action == QAbstractItemView::MoveNext);
        return next.isValid() ? next : this->currentIndex();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // Coming in without a current cell, the keys go to the first cell that may be typed in.
        if (!this->currentIndex().isValid() && this->model() && this->model()->rowCount() > 0)
            if (const QModelIndex first = cellAfter(this->model()->index(0, 0), true, true); first.isValid())
                this->setCurrentIndex(first);
        View::focusInEvent(event);
    }

private:
    QModelIndex cellAfter(const QModelIndex &from, bool forward, bool inclusive = false) const
    {
        return typableCellAfter(
            *this, from, forward, inclusive,
            typable ? typable : [this](const QModelIndex &at) { return editableCell(*this, at); });
    }
};

} // namespace tamsa
