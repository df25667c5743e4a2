#include "platform/widgets/FontEngine.h"

#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <string>

void ChooseFontEngine()
{
    // The Windows platform with its arguments; "windows" alone (as a test
    // may name it) gets the engine too.
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const std::string platform = chosen != nullptr ? chosen : "";
    if (platform.empty() || platform == "windows") _putenv("QT_QPA_PLATFORM=windows:fontengine=freetype");
}

void ChooseTextHinting()
{
    // Every widget's font takes what its own font leaves open from the
    // application's font, the hinting among it.
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
}
