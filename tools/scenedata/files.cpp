/*
 * Binds the scenedata tool's file and bitmap writing to the shared generated helpers, naming
 * scenedata in errors.
 */
#include "files.h"

#include "generated_file.h"

bool writeFile(const std::string& path, const std::string& bytes)
{
    return generated::writeFile("scenedata", path, bytes);
}

bool writeBmp(const std::string& path, const Picture& p)
{
    return writeFile(path, generated::bitmap24(p.width, p.height, p.pixels));
}
