/*
 * Writes harness inputs as files in one temporary folder per process, created on first use through
 * a function-local static. Each name written is recorded, so the folder's destructor at exit can
 * unlink it and then remove the folder; removeInput unlinks a file early and forgets its name. Any
 * failure to create, write or close a file aborts.
 */
#include "input_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {
class InputFolder {
public:
    InputFolder()
    {
        // RAM-backed when the machine has /dev/shm: every input is written once.
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(base) + "/zevalon_fuzz_XXXXXX";
        // mkdtemp replaces the trailing X characters in place, which is why the string's own
        // buffer is passed.
        if (mkdtemp(&path[0]) == nullptr)
            std::abort();
    }
    ~InputFolder()
    {
        for (const std::string& name : names)
            unlink((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    std::string path;
    std::set<std::string> names;
};

InputFolder& folder()
{
    static InputFolder f;
    return f;
}
}  // namespace

std::string inputPath(const std::string& name) { return folder().path + "/" + name; }

std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string file = inputPath(name);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    if (std::fclose(f) != 0)
        std::abort();
    folder().names.insert(name);
    return file;
}

void removeInput(const std::string& name)
{
    unlink(inputPath(name).c_str());
    folder().names.erase(name);
}
