#include "platform/serial/DeviceHolders.h"

// Windows does not tell who holds a COM port open (it gives the port to one
// program at a time and names nobody); the reasons say so.
DeviceHolderSearch FindDeviceHolders(const std::string&, const std::string&, std::uint32_t)
{
    return {};
}

std::vector<DeviceHolder> RunningProcesses(const std::string&)
{
    return {};
}

DeviceHolder ProcessById(long pid, const std::string&)
{
    return {pid, {}};
}
