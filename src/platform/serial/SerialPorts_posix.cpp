/*
 * Lists the USB serial nodes under /dev first, then the by-id names as they are found, so one
 * device can appear under both.
 */
#include "platform/serial/SerialPorts.h"

#include <sys/stat.h>

#include "platform/system/Files_posix.h"

std::vector<std::string> SerialDevicesPresent()
{
    std::vector<std::string> paths;
    for (const char* pattern : {"ttyUSB*", "ttyACM*"}) {
        for (const std::string& name : PosixFiles::DirectoryEntries("/dev", pattern)) {
            struct stat device {};
            // Only character devices count; stat follows links, so a link is judged by its target.
            if (stat(("/dev/" + name).c_str(), &device) == 0 && S_ISCHR(device.st_mode)) {
                paths.push_back("/dev/" + name);
            }
        }
    }
    for (const std::string& name : PosixFiles::DirectoryEntries("/dev/serial/by-id", "*")) {
        paths.push_back("/dev/serial/by-id/" + name);
    }
    return paths;
}
