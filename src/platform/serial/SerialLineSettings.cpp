/*
 * Finds the first setting on which a driver and the asked line differ, by two routes.
 * FirstSettingNotHeld compares what was read back with the asked settings, once WithKnownCodes has
 * replaced codes out of range; FirstSettingRefused builds up a trial copy and puts it to the
 * caller's callback. Both go through the settings in the same order, speed first, and keep nothing
 * between calls.
 */
#include "platform/serial/SerialLineSettings.h"

#include <cstdlib>

SerialLineSettings WithKnownCodes(SerialLineSettings settings)
{
    if (settings.Parity > 2) settings.Parity = 0;
    if (settings.StopBits > 2) settings.StopBits = 0;
    if (settings.FlowControl > 2) settings.FlowControl = 0;
    if (settings.DataBits < 5 || settings.DataBits > 8) settings.DataBits = 8;
    return settings;
}

namespace {

bool SpeedHeld(std::uint32_t asked, std::uint32_t held)
{
    // Widened to signed 64 bits first: unsigned 32-bit subtraction would wrap when the held speed
    // is the lower one.
    const std::int64_t off = std::llabs(static_cast<std::int64_t>(held) - static_cast<std::int64_t>(asked));
    // 2 % in whole numbers: 9600 asked allows 192 off, so 9792 passes (192 * 50 = 9600) and 9793
    // does not.
    return off * 50 <= static_cast<std::int64_t>(asked);
}

}  // namespace

SerialSetting FirstSettingNotHeld(const SerialLineSettings& askedSettings, const SerialLineSettings& held)
{
    const SerialLineSettings asked = WithKnownCodes(askedSettings);
    if (!SpeedHeld(asked.BaudRateBps, held.BaudRateBps)) return SerialSetting::Speed;
    if (held.DataBits != asked.DataBits) return SerialSetting::DataBits;
    if (held.Parity != asked.Parity) return SerialSetting::Parity;
    if (held.StopBits != asked.StopBits && !(asked.StopBits == 1 && held.StopBits == 2)) {
        return SerialSetting::StopBits;
    }
    if (held.FlowControl != asked.FlowControl) return SerialSetting::FlowControl;
    return SerialSetting::None;
}

SerialSetting FirstSettingRefused(const SerialLineSettings& before, const SerialLineSettings& asked,
                                  const std::function<bool(const SerialLineSettings&)>& takes)
{
    // Accepted changes stay in: parity is offered together with the new speed and data bits, over
    // the old stop bits and flow control.
    SerialLineSettings offered = before;
    const auto offer = [&](SerialSetting setting) {
        switch (setting) {
        case SerialSetting::Speed: offered.BaudRateBps = asked.BaudRateBps; break;
        case SerialSetting::DataBits: offered.DataBits = asked.DataBits; break;
        case SerialSetting::Parity: offered.Parity = asked.Parity; break;
        case SerialSetting::StopBits: offered.StopBits = asked.StopBits; break;
        case SerialSetting::FlowControl: offered.FlowControl = asked.FlowControl; break;
        case SerialSetting::None: break;
        }
        return takes(offered);
    };
    for (const SerialSetting setting : {SerialSetting::Speed, SerialSetting::DataBits, SerialSetting::Parity,
                                        SerialSetting::StopBits, SerialSetting::FlowControl}) {
        if (!offer(setting)) return setting;
    }
    return SerialSetting::None;
}
