#include "platform/widgets/FontEngine.h"

void ChooseFontEngine() {}
