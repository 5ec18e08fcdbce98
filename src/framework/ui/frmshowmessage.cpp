/*
 * Builds the fixed-size wait panel: a raised, frameless, splash-style frame holding an
 * indeterminate progress bar beside a label that starts with the processing text and changes
 * through setText.
 */
#include "frmshowmessage.h"

#include "messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

TfrmShowMessage::TfrmShowMessage(QWidget *parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_label(new QLabel(tamsa::msg::Processing, this))
    , m_animation(new QProgressBar(this))
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setFixedSize(351, 77);
    // A busy bar stands in for the searching-computer animation.
    m_animation->setRange(0, 0);
    m_animation->setTextVisible(false);
    m_animation->setFixedSize(48, 16);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_animation);
    // A stretch of 1 gives the label all the width the bar leaves free.
    layout->addWidget(m_label, 1);
}

void TfrmShowMessage::setText(const QString &text)
{
    m_label->setText(text);
}
