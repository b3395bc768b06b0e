/*
 * Turns a bitmap into a texture in three stages. gatherTextureSource picks the picture to scale:
 * the stored pixels, a palette expansion, or a copy with the companion alpha merged in.
 * prepareImage scales it with GLU to power-of-two sides within both the GL limit and maxSize.
 * LoadTexture then uploads the result to the bound texture, with or without mipmaps. Every GLU and
 * GL pixel call runs inside a DefaultPixelStore, so rows padded by paddedRow are read as they were
 * written and the caller's pixel-store state comes back afterwards.
 */
#include "texture_loader.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "fatal.h"

namespace {

void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Row size rounded up to a multiple of 4 bytes. Width 5 at 3 bytes gives 15 + 3 = 18, then 18 / 4
// = 4, and 4 x 4 = 16.
std::size_t paddedRow(int width, int bytesPerPixel)
{
    return (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
}

// The padded rows here assume OpenGL's default pixel-store state; another
// part of the program may have changed it (a pack alignment of 8 would make
// the scaler write past the end of its output), so it is set for the duration.
class DefaultPixelStore {
public:
    DefaultPixelStore()
    {
        // Saving the client pixel-store state first lets the destructor's pop restore whatever the
        // caller had set.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        for (GLenum alignment : {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT})
            glPixelStorei(alignment, 4);
        for (GLenum zero : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_PACK_ROW_LENGTH,
                            GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS})
            glPixelStorei(zero, 0);
        for (GLenum off : {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST})
            glPixelStorei(off, GL_FALSE);
    }
    ~DefaultPixelStore() { glPopClientAttrib(); }
    DefaultPixelStore(const DefaultPixelStore&) = delete;
    DefaultPixelStore& operator=(const DefaultPixelStore&) = delete;
};

std::unique_ptr<std::uint8_t[]> allocate(std::size_t bytes)
{
    // nothrow turns an allocation failure into a null pointer, which the callers report as false
    // or as a null source rather than an exception.
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]);
}

// Rows of width x bytesPerPixel, padded to 4: blue, green, red (, alpha).
// The alpha image, when given, supplies the fourth byte from its blue channel.
std::unique_ptr<std::uint8_t[]> buildSource(const BitmapData& colour, const BitmapData* alpha, int bytesPerPixel)
{
    const std::size_t row = paddedRow(colour.width, bytesPerPixel);
    std::unique_ptr<std::uint8_t[]> out = allocate(row * colour.height);
    if (!out)
        return out;
    for (int y = 0; y < colour.height; ++y) {
        std::uint8_t* d = out.get() + row * y;
        for (int x = 0; x < colour.width; ++x, d += bytesPerPixel) {
            const std::uint8_t* c = colour.pixelColour(x, y);
            d[0] = c[0];
            d[1] = c[1];
            d[2] = c[2];
            if (bytesPerPixel == 4)
                d[3] = alpha ? alpha->pixelColour(x, y)[0] : c[3];
        }
        // d now points just past the last pixel, so the padding bytes up to the end of the row are
        // zeroed.
        std::fill(d, out.get() + row * (y + 1), 0);
    }
    return out;
}

}  // namespace

std::string alphaFileName(const char* colourFileName)
{
    const std::string name = colourFileName ? colourFileName : "";
    // The last dot is used: "face_0.bmp" gives "face_0.alpha.bmp" and "a.b.c" gives
    // "a.b.alpha.bmp". A null name acts as an empty one and yields an empty string.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    return name.substr(0, dot) + ".alpha.bmp";
}

int powerOfTwoSide(int side, int limit)
{
    const int wanted = std::min(side, limit);
    int p = 2;
    // Rounds up, never down: side 300 with limit 1024 gives 512, side 2000 gives 1024 and side 1
    // gives 2. Stopping at 2^30 keeps the doubling from overflowing int.
    while (p < wanted && p < (1 << 30))
        p *= 2;
    return p;
}

void gatherTextureSource(const BitmapData& bitmap, const char* fileName, TextureSource& out)
{
    // A 32-bit bitmap counts as having alpha even without a companion file, and its stored pixels
    // then go to the scaler as four-byte pixels.
    out.hasAlpha = bitmap.bitsPerPixel == 32;
    const std::string alphaName = alphaFileName(fileName);
    BitmapData alpha;
    // A companion of a different size is treated as absent, and the message below then reports it
    // as not found.
    const bool alphaFound = readBitmap(alphaName.c_str(), alpha) && alpha.width == bitmap.width &&
                            alpha.height == bitmap.height;

    // A 24-bit image is handed to the scaler as it is stored; anything else
    // (palette expansion, alpha merge) is built first.
    out.pixels = bitmap.pixels;
    if (alphaFound) {
        out.hasAlpha = true;
        out.built = buildSource(bitmap, &alpha, 4);
        out.pixels = out.built.get();
        std::printf("Loaded Alpha Texture %s\n", alphaName.c_str());
    } else {
        // Without a companion, only 8-bit images are rebuilt; 24- and 32-bit ones are scaled as
        // stored.
        if (bitmap.bitsPerPixel == 8) {
            out.built = buildSource(bitmap, nullptr, 3);
            out.pixels = out.built.get();
        }
        std::printf("Cant find alpha texture %s\n", alphaName.c_str());
    }
    std::fflush(stdout);
}

bool TextureLoader::prepareImage(const BitmapData& bitmap, const char* fileName, TextureImage& out)
{
    GLint glLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glLimit);
    // The smaller of the driver's limit and maxSize caps both sides.
    const int limit = std::min(static_cast<int>(glLimit), maxSize);
    std::printf("Max texture size=%d\n", limit);
    std::fflush(stdout);
    const int newWidth = powerOfTwoSide(bitmap.width, limit);
    const int newHeight = powerOfTwoSide(bitmap.height, limit);

    TextureSource gathered;
    gatherTextureSource(bitmap, fileName, gathered);
    const std::uint8_t* source = gathered.pixels;
    const bool hasAlpha = gathered.hasAlpha;
    // A null source means buildSource could not allocate its copy.
    if (!source)
        return false;

    out.components = hasAlpha ? 4 : 3;
    out.format = hasAlpha ? GL_BGRA_EXT : GL_BGR_EXT;
    out.width = newWidth;
    out.height = newHeight;
    out.pixels = allocate(paddedRow(newWidth, out.components) * newHeight);
    if (!out.pixels)
        return false;
    // Channels are scaled independently, so a blue-first picture scaled as
    // RGB keeps its byte order. Rows are read and written with OpenGL's
    // default alignment of 4, which the padded rows above follow.
    const DefaultPixelStore pixelStore;
    gluScaleImage(hasAlpha ? GL_BGRA_EXT : GL_RGB, bitmap.width, bitmap.height, GL_UNSIGNED_BYTE, source,
                  newWidth, newHeight, GL_UNSIGNED_BYTE, out.pixels.get());
    return true;
}

bool TextureLoader::LoadTexture(const char* fileName, bool sphereMap)
{
    std::printf("Loading texture %s\n", fileName ? fileName : "");
    std::fflush(stdout);
    BitmapData bitmap;
    if (!readBitmap(fileName, bitmap))
        fatalError("LoadTexture - cant find texture");
    // These keep the bitmap's own size, not the rescaled one.
    width = bitmap.width;
    height = bitmap.height;
    std::printf("Texture size %dx%dx%d\n", bitmap.width, bitmap.height, bitmap.bitsPerPixel);
    std::fflush(stdout);

    TextureImage image;
    if (!prepareImage(bitmap, fileName, image)) {
        const std::string message = std::string("LoadTexture - cant allocate memory for ") + fileName;
        fatalError(message.c_str());
    }
    std::printf("Rescaled to %dx%dx%d\n", image.width, image.height, image.components * 8);
    std::fflush(stdout);
    if (sphereMap) {
        // Only the generation mode is set here; the S and T generation switches are enabled by the
        // drawing code, as RippleGrid::draw does.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }
    const DefaultPixelStore pixelStore;
    if (mipmap) {
        say("Calculating Mip Maps");
        // gluBuild2DMipmaps uploads every level, and the magnification filter is left as it was.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gluBuild2DMipmaps(GL_TEXTURE_2D, image.components, image.width, image.height, image.format,
                          GL_UNSIGNED_BYTE, image.pixels.get());
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, image.components, image.width, image.height, 0, image.format,
                     GL_UNSIGNED_BYTE, image.pixels.get());
    }
    // Alpha is reported from the uploaded component count, so it is true for a 32-bit bitmap as
    // well as for a merged companion.
    return image.components == 4;
}
