#pragma once

// Maps the Windows font names the system's windows and templates use ("宋体") to the
// installed CJK font, and sets the application font.
void installCjkFonts();
