#pragma once

// What the toolkit takes from the environment when it starts, set before the
// QApplication is made (the window's and the replay's):
// - text in UTF-8: where the user's locale gives text another encoding (C,
//   POSIX, an unset LANG), the character type becomes C.UTF-8, and every
//   other category keeps the user's locale, numbers included;
// - the program's own typeface alone: unless the user has chosen a font
//   configuration (FONTCONFIG_FILE, FONTCONFIG_PATH), the toolkit reads a
//   generated one that names no system font folder, so that what it holds
//   in memory does not grow with the fonts installed. Only where the
//   locale's decimal separator is one of the typeface's characters: ar_EG's
//   U+066B still needs a system font.
void PrepareToolkitEnvironment();

// Once the toolkit has read its fonts: the generated configuration removed.
void ToolkitStarted();
