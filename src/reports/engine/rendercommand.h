// "render --template FILE --data FILE.json --pdf OUT.pdf": the headless rendering seam.
#pragma once

#include <QStringList>

namespace tamsa::reports {

// Exit codes as tamsa-cli uses them: 0 done, 1 failed, 2 bad command line or input.
// Needs a QGuiApplication (fonts); QT_QPA_PLATFORM=offscreen works without a screen.
int renderCommand(const QStringList &args);

} // namespace tamsa::reports
