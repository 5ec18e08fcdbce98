// How the program looks and speaks on every screen, set up once after the QApplication exists:
// - the Windows font names the windows and templates use ("宋体") map to the installed CJK font, which becomes the
//   application font;
// - Qt's own dialogs and buttons (message boxes' 是/否, the file dialog) speak Chinese, from the system's Qt
//   translations (qtbase_zh_CN);
// - a focused combo box shows a focus ring, which the default style leaves out.
#pragma once

class QApplication;

void installAppearance(QApplication &app);
