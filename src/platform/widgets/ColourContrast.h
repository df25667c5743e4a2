#pragma once
// How far two colours stand apart for the eye: relative luminance and the
// contrast ratio of the web's accessibility guidelines (1 to 21).
#include <QColor>

qreal Luminance(const QColor& colour);
qreal Contrast(const QColor& a, const QColor& b);
// The colour itself, or lightened toward white in steps of a twentieth
// until it stands out from a dark ground at least `ratio` : 1 (white at
// the most).
QColor LightenedToContrast(const QColor& colour, const QColor& ground, qreal ratio);
