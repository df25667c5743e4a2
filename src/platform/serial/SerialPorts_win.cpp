/*
 * Builds the port list by merging two sources keyed by COM number: the names the drivers
 * registered and the device manager's descriptions. The number as key puts COM3 before COM10 and
 * lists a port found in both only once. A source that cannot be opened gives an empty map, and the
 * other still fills the list. Labels stay wide text until Utf8Text converts them at the end.
 */
#include "platform/serial/SerialPorts.h"

#include <windows.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <map>

#include "platform/system/WideText_win.h"

namespace {

// "COM12" → 12; 0 for anything else.
unsigned long ComNumber(const std::wstring& name)
{
    // The prefix matches in either case, and at least one character must follow it.
    if (name.size() < 4 || _wcsnicmp(name.c_str(), L"COM", 3) != 0) return 0;
    unsigned long number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        // The limit is tested before the next digit is added, so the number cannot pass 1000009
        // and never overflows.
        if (name[i] < L'0' || name[i] > L'9' || number > 100000) return 0;
        number = number * 10 + static_cast<unsigned long>(name[i] - L'0');
    }
    return number;
}

// The ports the serial drivers have registered: the key SERIALCOMM under
// HKLM\HARDWARE\DEVICEMAP holds one value per port, its name ("COM3").
std::map<unsigned long, std::wstring> RegisteredPorts()
{
    std::map<unsigned long, std::wstring> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        // Both lengths are overwritten by the call, so they are set again for each value.
        DWORD nameLength = 256;
        wchar_t data[64] = {};
        // One character is held back: registry text may lack its terminator, and the zeroed last
        // element then ends it.
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG rc = RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataBytes);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
        const std::wstring name(data);
        if (const unsigned long number = ComNumber(name); number > 0) ports[number] = name;
    }
    RegCloseKey(key);
    return ports;
}

// Descriptions of the ports present, by number, from the device manager's
// class "Ports": "USB-SERIAL CH340 (COM5)".
std::map<unsigned long, std::wstring> FriendlyNames()
{
    std::map<unsigned long, std::wstring> names;
    const HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return names;
    SP_DEVINFO_DATA device{};
    // The enumeration fails unless the structure's size is filled in first.
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        wchar_t portName[64] = {};
        const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // This call reports failure as INVALID_HANDLE_VALUE, not as a null key.
        if (key == INVALID_HANDLE_VALUE) continue;
        DWORD bytes = sizeof portName - sizeof(wchar_t);
        DWORD type = 0;
        const bool named = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(portName),
                                            &bytes) == ERROR_SUCCESS && type == REG_SZ;
        RegCloseKey(key);
        const unsigned long number = named ? ComNumber(portName) : 0;
        // The class also covers printer ports (LPT1), which have no COM number.
        if (number == 0) continue;
        wchar_t friendly[256] = {};
        // A port without a description stays out of this map; if it is registered, it is listed by
        // its plain name.
        if (SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                              reinterpret_cast<BYTE*>(friendly), sizeof friendly - sizeof(wchar_t),
                                              nullptr)) {
            names[number] = friendly;
        }
    }
    SetupDiDestroyDeviceInfoList(devices);
    return names;
}

}  // namespace

std::vector<std::string> SerialDevicesPresent()
{
    const std::map<unsigned long, std::wstring> friendly = FriendlyNames();
    std::map<unsigned long, std::wstring> ports = RegisteredPorts();
    // A port the device manager knows but the map does not list yet (being
    // installed) is present all the same.
    for (const auto& [number, name] : friendly) ports.emplace(number, L"COM" + std::to_wstring(number));
    std::vector<std::string> names;
    for (const auto& [number, name] : ports) {
        const auto description = friendly.find(number);
        // The description ends in "(COMn)" already; say it once otherwise.
        std::wstring label = name;
        if (description != friendly.end()) {
            label = description->second;
            // The brackets are part of the search, so COM1 is not mistaken for the "(COM12)" in a
            // description.
            if (ComNumber(name) > 0 && label.find(L"(" + name + L")") == std::wstring::npos) {
                label += L" (" + name + L")";
            }
        }
        names.push_back(Utf8Text(label));
    }
    return names;
}
