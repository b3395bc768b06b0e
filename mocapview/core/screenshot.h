// Saves the picture of the current GL read buffer as a PNG file.
#pragma once

#include <string>

// RGB rows, top row first, width x 3 bytes each, to an 8-bit RGB PNG. False
// with a one-line message in `error` when the file cannot be written.
bool writePng(const std::string& fileName, int width, int height, const unsigned char* rgb, std::string& error);

// Reads the back buffer of the current context (the frame just drawn, not
// yet swapped) and writes it to fileName.
bool saveBackBuffer(const std::string& fileName, int width, int height, std::string& error);
