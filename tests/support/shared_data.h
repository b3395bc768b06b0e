// Real recordings beside the checkout (../shared): tests that read them skip
// with a clear message when they are absent.
#pragma once

#include <string>

// Full path of a file under the shared data folder, or "" when it is missing.
std::string sharedDataFile(const std::string& relative);

#define REQUIRE_SHARED_FILE(var, relative)                                              \
    const std::string var = sharedDataFile(relative);                                   \
    if (var.empty())                                                                    \
        GTEST_SKIP() << "shared data file " << (relative) << " not found beside the checkout"
