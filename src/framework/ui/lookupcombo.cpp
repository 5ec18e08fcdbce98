#include "lookupcombo.h"

LookupComboBox::LookupComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false); // only the listed records can be chosen
}

QString LookupComboBox::currentKey() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}
