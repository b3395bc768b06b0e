// Builds bitmap files byte by byte for the tests, with every header field
// open to change, and a scratch folder to write them to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exit_capture.h"

struct Bgra {
    std::uint8_t b, g, r, a;
};

struct BmpLayout {
    int width = 4;
    int height = 4;          // negative: rows stored top row first
    int bitsPerPixel = 24;   // 8, 24 or 32 are written as pixels; others as raw bytes
    std::uint32_t infoSize = 40;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;  // written into the header as given
    std::vector<Bgra> palette;      // 8-bit: entries written
    // Picture seen bottom row first: index = row * width + column. For 8-bit
    // images `indices` is used instead.
    std::vector<Bgra> pixels;
    std::vector<std::uint8_t> indices;
};

// A complete file with this layout; fields can be patched afterwards.
std::vector<std::uint8_t> buildBmp(const BmpLayout& layout);

void patch32(std::vector<std::uint8_t>& file, std::size_t offset, std::uint32_t value);
void patch16(std::vector<std::uint8_t>& file, std::size_t offset, std::uint16_t value);

// A fresh folder under the system's temporary folder, removed with its
// files when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Writes the bytes to <folder>/<name> and returns the full path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::string path(const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};

// Everything written to standard output between construction and `text`.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string text();  // ends the capture

private:
    int savedFd = -1;
    std::FILE* file = nullptr;
    std::string captured;
    bool done = false;
};

// runInChild for a body that is expected to end through the fatal reporters.
// The child leaves with _exit once the message is out: a child forked from a
// process that holds a GL context must not run the driver's exit handlers,
// which wait for threads that exist only in the parent.
ExitCapture runFatalInChild(const std::function<void()>& body);
