// A combo box over a list of records: it shows one field of each (a name) and keeps another as
// the item's key (a code). Unlike a plain combo box, it keeps Up and Down for itself, so the
// arrows choose the previous or next record instead of moving the focus (see navkeys.h).
#pragma once

#include <QComboBox>

class LookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget *parent = nullptr);
    // The key of the chosen record; empty when none is chosen.
    QString currentKey() const;
};
