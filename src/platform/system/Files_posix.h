#pragma once
// Small file helpers shared by the Linux units that look at /dev, /sys and
// /proc.
#include <string>
#include <vector>

namespace PosixFiles {

// The entries of a directory whose names match the shell pattern, sorted;
// none when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& dir, const char* pattern);
// The first line of a text file; empty when it cannot be read.
std::string FirstLine(const std::string& file);
// Whether the text is one or more decimal digits and nothing else.
bool IsNumber(const char* text);

}  // namespace PosixFiles
