/*
 * Both calls do nothing here, so callers need no platform check.
 */
#include "platform/widgets/FontEngine.h"

void ChooseFontEngine() {}

void ChooseTextHinting() {}
