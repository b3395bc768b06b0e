// The readers take file names, so a harness writes each input to a file in a
// private temporary folder made once per process (removed again at exit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The full path of `name` in the harness's folder.
std::string inputPath(const std::string& name);

// Writes the bytes to `name` in the folder and returns the full path.
std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// Removes `name` from the folder if it is there.
void removeInput(const std::string& name);
