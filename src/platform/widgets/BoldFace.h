#pragma once
// The bold face the windows' font is loaded with. Some bold faces (Wine's
// Tahoma Bold) carry the regular face's outlines at bold widths, their
// weight only in embedded bitmaps that anti-aliased text never uses: drawn
// as they are, bold text would be wide but no heavier than regular text.
#include <QByteArray>

// The bytes to load for the bold face, given the bytes of the regular and
// the bold TrueType file: the bold file as it is when its outlines are
// heavier than the regular ones (or it has not the tables to patch), else
// patched so that the font engine draws its outlines emboldened (marked
// semi-bold, its bold flags cleared; outlines untouched), with the few
// advance widths that were made for wider outlines than the regular ones
// it carries fitted to those.
QByteArray BoldFaceToLoad(const QByteArray& regular, const QByteArray& bold);
