/*
 * Keeps a frame's pixels in one block behind a shared_ptr that is only read and replaced through
 * the atomic shared_ptr functions. Copying or assigning an Image shares the block. clone makes a
 * new block and copies the bytes into it. deallocate drops only this image's reference, so other
 * images keep the block.
 */
#include "image.h"

#include <cstring>
#include <limits>
#include <new>

namespace {
// Generous bound on one frame (far above any camera), so that a corrupt
// size cannot ask for absurd memory.
constexpr std::size_t maxFrameBytes = std::size_t(1) << 30;
}  // namespace

Image::Image(const Image& other) : pixels_(other.load()) {}

Image& Image::operator=(const Image& other)
{
    if (this != &other)
        std::atomic_store(&pixels_, other.load());
    return *this;
}

std::shared_ptr<const Image::Pixels> Image::load() const { return std::atomic_load(&pixels_); }

Image Image::allocate(int width, int height)
{
    Image image;
    if (width <= 0 || height <= 0)
        return image;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * bytesPerPixel;
    // Dividing back detects a product that wrapped around. For example, 1920 × 1080 × 4 gives
    // 8,294,400 bytes, which divided by 1080 and by 4 returns 1920. Anything above maxFrameBytes
    // is refused as well.
    if (bytes / std::size_t(height) / bytesPerPixel != std::size_t(width) || bytes > maxFrameBytes)
        return image;
    auto p = std::make_shared<Pixels>();
    // The () zero-fills the block. nothrow turns an allocation failure into an image without
    // pixels instead of an exception.
    p->bytes.reset(new (std::nothrow) std::uint8_t[bytes]());
    if (!p->bytes)
        return image;
    p->width = width;
    p->height = height;
    image.pixels_ = std::move(p);
    return image;
}

bool Image::hasPixels() const { return load() != nullptr; }

int Image::width() const
{
    const auto p = load();
    return p ? p->width : 0;
}

int Image::height() const
{
    const auto p = load();
    return p ? p->height : 0;
}

std::size_t Image::byteCount() const
{
    const auto p = load();
    return p ? std::size_t(p->width) * std::size_t(p->height) * bytesPerPixel : 0;
}

std::uint8_t* Image::pixels() const
{
    const auto p = load();
    return p ? p->bytes.get() : nullptr;
}

Image Image::clone() const
{
    const auto p = load();
    if (!p)
        return Image();
    // allocate can fail; the clone then has no pixels, and nothing is copied.
    Image copy = allocate(p->width, p->height);
    if (copy.hasPixels())
        std::memcpy(copy.pixels(), p->bytes.get(), copy.byteCount());
    return copy;
}

void Image::deallocate() { std::atomic_store(&pixels_, std::shared_ptr<const Pixels>()); }
