/*
 * Returns the path under ZEVALON_SHARED_DIR only when it names a regular file, otherwise "".
 */
#include "shared_data.h"

#include <sys/stat.h>

std::string sharedDataFile(const std::string& relative)
{
    const std::string path = std::string(ZEVALON_SHARED_DIR) + "/" + relative;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "";
    return path;
}
