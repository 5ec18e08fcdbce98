// How every window looks and speaks, as the program sets it up: Qt's own dialogs in Chinese, and a focus ring
// on a combo box that has the keyboard.
#include "keyboard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tamsa::test;

TEST(Appearance, QtsOwnDialogsSpeakChinese)
{
    QMessageBox box(QMessageBox::Question, u"问"_qs, u"继续吗？"_qs, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), u"是(&Y)"_qs);
    EXPECT_EQ(box.button(QMessageBox::No)->text(), u"否(&N)"_qs);

    QFileDialog files(nullptr, u"导出"_qs);
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    QStringList texts;
    for (const QLabel *label : files.findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *b : files.findChild<QDialogButtonBox *>()->buttons())
        texts << b->text();
    const QString all = texts.join(u'|');
    for (const char *english : {"Look in", "File name", "Save", "Cancel", "Files of type"})
        EXPECT_FALSE(all.contains(QLatin1String(english))) << english << " in " << qPrintable(all);
    EXPECT_TRUE(all.contains(u"取消"_qs)) << qPrintable(all);
}

// The ring is drawn in the highlight colour: a focused combo box shows more of that colour than an idle one.
TEST(Appearance, AFocusedComboBoxShowsARing)
{
    QWidget w;
    auto *layout = new QVBoxLayout(&w);
    auto *edit = new QLineEdit(&w);
    auto *combo = new QComboBox(&w);
    combo->addItems({u"按代码过滤"_qs, u"按名称过滤"_qs});
    layout->addWidget(edit);
    layout->addWidget(combo);
    ASSERT_TRUE(showActive(w));
    const auto highlighted = [combo] {
        const QImage image = combo->grab().toImage();
        const QRgb ring = combo->palette().color(QPalette::Highlight).rgb();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == ring;
        return n;
    };
    edit->setFocus();
    settle();
    const int idle = highlighted();
    press(Qt::Key_Tab);
    ASSERT_TRUE(combo->hasFocus());
    EXPECT_GT(highlighted(), idle + combo->width()); // at least a line along its length
}
