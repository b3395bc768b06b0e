// Text files for one test in a private temporary folder, removed afterwards.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/mocap_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        path = made;
    }
    ~TempFolder()
    {
        for (const std::string& f : files)
            unlink(f.c_str());
        rmdir(path.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes text (which may hold NUL bytes) to a new file and returns its path.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string file = path + "/" + name;
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f == nullptr)
            std::abort();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        files.push_back(file);
        return file;
    }

    std::string path;

private:
    std::vector<std::string> files;
};
