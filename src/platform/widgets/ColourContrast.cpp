/*
 * Contrast is built on Luminance, and LightenedToContrast tries ever lighter mixes of a colour
 * until Contrast is high enough.
 */
#include "platform/widgets/ColourContrast.h"

#include <algorithm>
#include <cmath>

qreal Luminance(const QColor& colour)
{
    const auto linear = [](qreal channel) {
        // Undoes the sRGB curve, as the weights below hold only for linear light.
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

qreal Contrast(const QColor& a, const QColor& b)
{
    const qreal la = Luminance(a), lb = Luminance(b);
    // The lighter one goes on top, so the order of the arguments does not matter; white on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor LightenedToContrast(const QColor& colour, const QColor& ground, qreal ratio)
{
    QColor shown = colour;
    for (int step = 1; step <= 20 && Contrast(shown, ground) < ratio; ++step) {
        // Each step mixes from the original colour, not the last mix: a channel of 0.2 is 0.4 at
        // step 5 and 1 at step 20.
        const qreal toWhite = step / 20.0;
        shown.setRgbF(colour.redF() + (1 - colour.redF()) * toWhite,
                      colour.greenF() + (1 - colour.greenF()) * toWhite,
                      colour.blueF() + (1 - colour.blueF()) * toWhite);
    }
    return shown;
}
