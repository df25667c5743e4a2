// Files the tests read back, alike on every system.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ChildProcess.h"

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool PathExists(const std::string& path)
{
    std::error_code error;
    // A link counts as there even when what it names is not.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}
