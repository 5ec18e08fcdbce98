// Every test binary runs with a Qt application object (child processes, paths); widget tests
// get a QApplication, font and image tests a QGuiApplication (offscreen in the test environment).
#ifdef TAMSA_WIDGET_TESTS
#include "appearance.h"
#include <QApplication>
using TestApplication = QApplication;
#elif defined(TAMSA_GUI_TESTS)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    TestApplication app(argc, argv);
#ifdef TAMSA_WIDGET_TESTS
    installAppearance(app); // as the program looks and speaks
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
