// The wait form: a borderless panel with a small animation and a line of text.
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

class TfrmShowMessage : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmShowMessage(QWidget *parent = nullptr);
    void setText(const QString &text);

private:
    QLabel *m_label;
    QProgressBar *m_animation;
};
