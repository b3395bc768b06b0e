// Turns one bitmap file (with an optional companion "<name>.alpha.bmp") into
// the OpenGL texture currently bound to GL_TEXTURE_2D, rescaled to
// power-of-two sides, and reports each step on standard output.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <memory>

#include "bitmap_reader.h"

// The picture handed to OpenGL: rows of width x components bytes, each padded
// to a multiple of 4 (OpenGL's default alignment).
struct TextureImage {
    GLenum format = 0;   // GL_BGR_EXT or GL_BGRA_EXT
    int components = 0;  // 3 or 4; also the internal format
    int width = 0;       // powers of two
    int height = 0;
    std::unique_ptr<std::uint8_t[]> pixels;
};

// The picture handed to the scaler: the colour bitmap's pixels as stored, or
// a copy built with the palette expanded or the companion alpha merged in.
struct TextureSource {
    const std::uint8_t* pixels = nullptr;  // null when the copy could not be allocated
    bool hasAlpha = false;                 // 4 bytes per pixel (blue, green, red, alpha)
    std::unique_ptr<std::uint8_t[]> built;
};

// Reads the companion alpha file of `fileName` and gathers the picture the
// scaler is given, reporting the alpha file on standard output. Needs no GL
// context; faults in the alpha file are fatal as for any bitmap.
void gatherTextureSource(const BitmapData& bitmap, const char* fileName, TextureSource& out);

class TextureLoader {
public:
    // Mip-maps by default: the terrain, water and sky are seen at grazing
    // angles and from far away, where a single level shimmers.
    bool mipmap = true;
    int maxSize = 1024;  // upper bound for either side of the uploaded texture
    int width = 0;       // size of the last colour bitmap read
    int height = 0;

    // Loads the file into the bound texture; true when the texture has alpha.
    // Needs a current GL context. A missing colour file is fatal.
    bool LoadTexture(const char* fileName, bool sphereMap);

    // Expands, merges the companion alpha file and rescales. False only when
    // the scaled picture cannot be allocated.
    bool prepareImage(const BitmapData& bitmap, const char* fileName, TextureImage& out);
};

// "<base>.alpha.bmp" for "<base>.<ext>"; empty for a name without ".".
std::string alphaFileName(const char* colourFileName);

// The smallest power of two not below min(side, limit), and at least 2.
int powerOfTwoSide(int side, int limit);
