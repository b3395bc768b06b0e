// A captured frame: 4-byte BGRx pixels, rows packed one after another.
// Assigning an image shares its pixel memory, which lives as long as any
// image still refers to it. Assignment and copying are safe while another
// thread assigns to the same image (the capture thread replaces the newest
// frame while the processing thread takes it); read the fields of a copy,
// not of an image that another thread may assign to at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class Image {
public:
    static constexpr int bytesPerPixel = 4;

    Image() = default;
    Image(const Image& other);
    Image& operator=(const Image& other);
    ~Image() = default;

    // New pixel memory, all zero. A non-positive or overlarge size gives an
    // image without pixels.
    static Image allocate(int width, int height);

    bool hasPixels() const;
    int width() const;
    int height() const;
    int rowBytes() const { return width() * bytesPerPixel; }
    std::size_t byteCount() const;
    // The pixel memory is shared by every image assigned from this one.
    std::uint8_t* pixels() const;

    // A copy with its own pixel memory.
    Image clone() const;
    // Lets go of the pixel memory (other images keep theirs).
    void deallocate();

private:
    struct Pixels {
        int width = 0;
        int height = 0;
        std::unique_ptr<std::uint8_t[]> bytes;
    };
    std::shared_ptr<const Pixels> load() const;

    // Accessed only through std::atomic_load / std::atomic_store.
    std::shared_ptr<const Pixels> pixels_;
};
