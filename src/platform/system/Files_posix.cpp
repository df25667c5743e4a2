/*
 * Reads directories and small text files and checks text for digits, reporting failure as an empty
 * result rather than an error.
 */
#include "platform/system/Files_posix.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace PosixFiles {

std::vector<std::string> DirectoryEntries(const std::string& dir, const char* pattern)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (const dirent* entry = readdir(d)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // Without flags, "*" also matches names that begin with a dot.
        if (fnmatch(pattern, entry->d_name, 0) == 0) names.emplace_back(entry->d_name);
    }
    closedir(d);
    // readdir promises no order; this one goes by characters, so ttyUSB10 comes before ttyUSB2.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FirstLine(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool IsNumber(const char* text)
{
    // Empty text would otherwise pass the loop untested and count as a number.
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

}  // namespace PosixFiles
