#pragma once
// The font engine that draws the windows' text. On Windows Qt draws with
// the system's engine (GDI at 100 %, DirectWrite when scaled), which
// rasterises each glyph into a box as large as the system reports its ink:
// where the system draws more ink than it reports (Wine's GDI with the
// emboldened Tahoma Bold), the glyph is cut at that box. Qt's own FreeType
// engine draws and measures the glyphs itself, as on Linux, from the same
// Tahoma files: the same texts take the same room on both systems.
// Linux uses FreeType already.

// Call before the QApplication is made: asks the Windows platform for
// Qt's FreeType engine, unless the platform was chosen otherwise in the
// environment (QT_QPA_PLATFORM).
void ChooseFontEngine();
