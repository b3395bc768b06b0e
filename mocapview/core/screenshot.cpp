/*
 * Reads the back buffer with glReadPixels, flips its rows to top-first order and encodes them
 * through libpng as an 8-bit RGB PNG. saveBackBuffer must run before the buffers are swapped.
 * writePng also works alone on any top-first RGB rows. Each failure closes any opened file and
 * returns a message instead of throwing.
 */
#include "screenshot.h"

#include <GL/gl.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

bool writePng(const std::string& fileName, int width, int height, const unsigned char* rgb, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "screenshot " + fileName + ": the picture is empty";
        return false;
    }
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr) {
        error = "screenshot " + fileName + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports its errors by longjmp; nothing with a destructor lives
    // between here and the jump.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "screenshot " + fileName + ": cannot write the PNG file";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<std::size_t>(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A buffered write can first fail at fclose, so its result counts too.
    if (std::fclose(file) != 0) {
        error = "screenshot " + fileName + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool saveBackBuffer(const std::string& fileName, int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "screenshot " + fileName + ": the window has no pixels";
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    std::vector<unsigned char> pixels(row * height);
    // Alignment 1 packs rows tightly to width*3 bytes, matching the buffer's layout. The default
    // of 4 would pad a 641-pixel row from 1923 to 1924 bytes and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL counts rows from the bottom, PNG from the top.
    std::vector<unsigned char> flipped(pixels.size());
    // For example, with height 480, output row 0 takes GL row 479.
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<std::size_t>(y) * row], &pixels[static_cast<std::size_t>(height - 1 - y) * row],
                    row);
    return writePng(fileName, width, height, flipped.data(), error);
}
