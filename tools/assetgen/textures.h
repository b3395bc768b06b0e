// The shipped bitmaps, painted from the same facts as the models they cover.
#pragma once

#include <string>

bool writeBitmaps(const std::string& folder);
