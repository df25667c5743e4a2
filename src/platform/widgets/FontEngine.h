#pragma once
// How the windows' text is drawn. The controls stand where they stand on
// Linux, where Tahoma is hinted vertically only and keeps its own advance
// widths. On Windows Qt draws with the system's engine (GDI, under Wine
// Wine's own), hinted fully: at 8 points every advance is rounded to whole
// pixels, and the texts grow by up to a tenth, past the room their
// controls give them ("Reset Write Counters" cut at both ends). Windows
// therefore draws with Qt's own FreeType engine, hinted as on Linux, from
// the same Tahoma files: the same texts take the same room, letter for
// letter, on both systems.

// Call before the QApplication is made: on Windows asks for Qt's FreeType
// engine, unless the platform was chosen otherwise in the environment
// (QT_QPA_PLATFORM).
void ChooseFontEngine();

// Call once the QApplication is made, before any window: the
// application's fonts hinted as on Linux (vertically only, the font's own
// advance widths). Nothing to do on Linux, whose font settings do so.
void ChooseTextHinting();
