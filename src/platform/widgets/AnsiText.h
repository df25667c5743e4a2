#pragma once
// The checks, the pollers and the display work on byte strings in the
// Windows-1252 code page; the widgets hold Unicode. These two convert at
// the window's edge.
#include <QString>
#include <string>

// Bytes up to the first zero byte (or the end), as text.
QString FromAnsi(const std::string& bytes);
// Whether FromAnsi(bytes) equals text, without making that text.
bool EqualsAnsi(const QString& text, const std::string& bytes);
// Text as bytes; a character the code page lacks becomes '?'.
std::string ToAnsi(const QString& text);
