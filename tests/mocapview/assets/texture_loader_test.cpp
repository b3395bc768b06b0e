/*
 * Tests the texture loader by building bitmaps in memory, writing them to a scratch folder,
 * loading them into the texture that the fixture binds, then reading level 0 back with
 * glGetTexImage and checking both the texels and the lines the loader prints. The cases cover a
 * companion "<name>.alpha.bmp" supplying alpha, palette expansion, row padding, top-down files,
 * rescaling to power-of-two sides through prepareImage and powerOfTwoSide, mipmaps, sphere-map
 * generation mode, and the texture set-up of MeshObject::setData. Each test that changes shared GL
 * state puts it back before finishing.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <climits>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "exit_capture.h"
#include "gl_context.h"
#include "gl_warm_up.h"
#include "mesh_object.h"
#include "texture_loader.h"

namespace {

// Every pixel carries its own position: blue is x, green is y, red is x XOR y and alpha is 255
// minus x. A texel read back therefore shows where it came from; coordinates of 256 or more wrap
// in the byte casts.
std::vector<Bgra> gradient(int width, int height)
{
    std::vector<Bgra> p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                         static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(255 - x)});
    return p;
}

BmpLayout picture(int width, int height, int bits = 24)
{
    BmpLayout s;
    s.width = width;
    s.height = height;
    s.bitsPerPixel = bits;
    // A negative height asks buildBmp for a top-down file; the pixel count still uses the absolute
    // height.
    s.pixels = gradient(width, height < 0 ? -height : height);
    return s;
}

GLint maxGlTexture()
{
    GLint v = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    return v;
}

// The bound texture's level 0 read back as rows of `format` pixels.
std::vector<std::uint8_t> readBack(GLenum format, int components)
{
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    // A pack alignment of 1 keeps the rows tight, matching the w * h * components buffer; at 4, a
    // row of 3-byte pixels whose width is not a multiple of 4 would be padded and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * components);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    // Restores the GL default so that the checks and readbacks that follow use the usual
    // alignment.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return out;
}

// Each test gets a fresh texture name, bound before the loader runs, so the upload lands in a
// texture the test owns and deletes.
class TextureLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        warmUpGlDriver();
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
    }
    void TearDown() override
    {
        // GL is only called when ensureGlContext reports a context; the teardown also checks that
        // the test left no GL error behind.
        if (ensureGlContext()) {
            glDeleteTextures(1, &name);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
    GLint level0(GLenum what)
    {
        GLint v = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
        return v;
    }
    GLuint name = 0;
    ScratchFolder folder;
};

TEST_F(TextureLoading, OpaquePictureWritesTheDocumentedLinesAndGivesThreeComponents)
{
    const std::string file = folder.write("sky.bmp", buildBmp(picture(256, 256)));
    TextureLoader loader;
    loader.mipmap = false;
    StdoutCapture out;
    const bool alpha = loader.LoadTexture(file.c_str(), false);
    // The reported limit is the smaller of the GL limit and 1024, the limit this test expects the
    // loader to have by default.
    const std::string limit = std::to_string(std::min<GLint>(maxGlTexture(), 1024));
    // The companion name replaces the extension: sky.bmp is looked up as sky.alpha.bmp.
    EXPECT_EQ(out.text(), "Loading texture " + file + "\nTexture size 256x256x24\nMax texture size=" + limit +
                              "\nCant find alpha texture " + folder.path("sky.alpha.bmp") +
                              "\nRescaled to 256x256x24\n");
    EXPECT_FALSE(alpha);
    EXPECT_EQ(loader.width, 256);
    EXPECT_EQ(loader.height, 256);
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(level0(GL_TEXTURE_ALPHA_SIZE), 0);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    // Plain linear filtering because mipmap is turned off; the 32-bit test below shows the
    // mipmapped filter.
    EXPECT_EQ(filter, GL_LINEAR);
    // Rows go up in file order: the bottom row of the picture is row 0.
    const std::vector<std::uint8_t> texels = readBack(GL_BGR_EXT, 3);
    // Index (3 * 256 + 5) * 3 = 2319; green 3 shows that the texture's row 3 is the layout's row
    // 3.
    const std::size_t at = (static_cast<std::size_t>(3) * 256 + 5) * 3;  // row 3, column 5
    EXPECT_EQ(texels[at + 0], 5);
    EXPECT_EQ(texels[at + 1], 3);
    EXPECT_EQ(texels[at + 2], 5 ^ 3);
}

TEST_F(TextureLoading, MatchingAlphaFileGivesFourComponentsFromItsBlueChannel)
{
    const std::string file = folder.write("face_0.bmp", buildBmp(picture(256, 256)));
    BmpLayout alphaSpec = picture(256, 256);
    for (Bgra& p : alphaSpec.pixels)
        p = Bgra{77, 1, 2, 0};
    // Only the first pixel differs, so texel 0 having alpha 200 and texel 1 having alpha 77 proves
    // the alpha is read per pixel.
    alphaSpec.pixels[0] = Bgra{200, 0, 0, 0};
    folder.write("face_0.alpha.bmp", buildBmp(alphaSpec));
    TextureLoader loader;
    loader.mipmap = false;
    StdoutCapture out;
    EXPECT_TRUE(loader.LoadTexture(file.c_str(), false));
    const std::string text = out.text();
    // After the merge the image is reported as 32 bits, though the colour file is 24.
    EXPECT_NE(text.find("\nLoaded Alpha Texture " + folder.path("face_0.alpha.bmp") + "\nRescaled to 256x256x32\n"),
              std::string::npos)
        << text;
    const std::vector<std::uint8_t> texels = readBack(GL_BGRA_EXT, 4);
    EXPECT_EQ(texels[3], 200);
    EXPECT_EQ(texels[4 + 3], 77);
    EXPECT_EQ(texels[4 + 0], 1);  // colour bytes come from the colour file
}

TEST_F(TextureLoading, AlphaFileOverridesThirtyTwoBitAlphaAndMayBeAPaletteImage)
{
    // A 32-bit colour file takes its alpha from the companion file; an 8-bit
    // companion gives the blue of its palette entries.
    BmpLayout alphaSpec;
    alphaSpec.width = 4;
    alphaSpec.height = 4;
    alphaSpec.bitsPerPixel = 8;
    alphaSpec.coloursUsed = 2;
    // Palette entry 0 has blue 30 and entry 1 has blue 220; only pixel 1 uses entry 1.
    alphaSpec.palette = {{30, 0, 0, 0}, {220, 0, 0, 0}};
    alphaSpec.indices.assign(16, 0);
    alphaSpec.indices[1] = 1;
    // Run for a 24-bit and a 32-bit colour file; in the 32-bit one the companion replaces the
    // file's own alpha of 255 minus x.
    for (int bits : {24, 32}) {
        const std::string name = "c" + std::to_string(bits);
        const std::string file = folder.write(name + ".bmp", buildBmp(picture(4, 4, bits)));
        folder.write(name + ".alpha.bmp", buildBmp(alphaSpec));
        TextureLoader loader;
        StdoutCapture out;
        EXPECT_TRUE(loader.LoadTexture(file.c_str(), false)) << bits;
        EXPECT_NE(out.text().find("Loaded Alpha Texture"), std::string::npos) << bits;
        const std::vector<std::uint8_t> texels = readBack(GL_BGRA_EXT, 4);
        EXPECT_EQ(texels[3], 30) << bits;
        EXPECT_EQ(texels[4 + 3], 220) << bits;
        EXPECT_EQ(texels[4 + 0], 1) << bits;  // colour still from the colour file
    }
}

TEST_F(TextureLoading, AlphaFileOfAnotherSizeIsIgnored)
{
    const std::string file = folder.write("eye.bmp", buildBmp(picture(16, 16)));
    // Only 8 wide against 16, so the loader reports it as missing and returns false.
    folder.write("eye.alpha.bmp", buildBmp(picture(8, 16)));
    TextureLoader loader;
    StdoutCapture out;
    EXPECT_FALSE(loader.LoadTexture(file.c_str(), false));
    const std::string text = out.text();
    EXPECT_NE(text.find("Cant find alpha texture " + folder.path("eye.alpha.bmp") + "\n"), std::string::npos);
    EXPECT_NE(text.find("Rescaled to 16x16x24\n"), std::string::npos);
}

TEST_F(TextureLoading, ThirtyTwoBitPictureKeepsItsOwnAlpha)
{
    const std::string file = folder.write("sprite.bmp", buildBmp(picture(4, 4, 32)));
    TextureLoader loader;
    StdoutCapture out;
    EXPECT_TRUE(loader.LoadTexture(file.c_str(), false));
    const std::string text = out.text();
    EXPECT_NE(text.find("Texture size 4x4x32\n"), std::string::npos);
    EXPECT_NE(text.find("Cant find alpha texture"), std::string::npos);
    EXPECT_NE(text.find("Rescaled to 4x4x32\nCalculating Mip Maps\n"), std::string::npos);
    const std::vector<std::uint8_t> texels = readBack(GL_BGRA_EXT, 4);
    // Column 2 keeps the file's alpha of 253; mipmap is left at its default here, which gives the
    // "Calculating Mip Maps" line and the mipmapped filter.
    EXPECT_EQ(texels[4 * 2 + 3], 255 - 2);  // column 2 of the bottom row
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
}

// Each stored row is a single colour, so scaling across cannot change it; a
// reader that slipped on row padding would mix neighbouring rows.
struct PaletteCase {
    const char* label;
    int width;
    // Value written into the header; 0 stands for a full palette of 256 entries.
    std::uint32_t coloursUsed;
    // Number of entries actually written to the file.
    int paletteSize;
};

// Makes gtest print the case label in failure messages instead of the struct's raw bytes.
void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.label; }

class PaletteLoading : public TextureLoading, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(PaletteLoading, ExpandsEveryIndexThroughThePalette)
{
    const PaletteCase& c = GetParam();
    BmpLayout s;
    s.width = c.width;
    s.height = 4;
    s.bitsPerPixel = 8;
    s.coloursUsed = c.coloursUsed;
    // Entry i holds (10 + i, 100 + i, 200 + i), so row y, drawn entirely with index y, must come
    // back as (10 + y, 100 + y, 200 + y).
    for (int i = 0; i < c.paletteSize; ++i)
        s.palette.push_back({static_cast<std::uint8_t>(10 + i), static_cast<std::uint8_t>(100 + i),
                             static_cast<std::uint8_t>(200 + i), 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < c.width; ++x)
            s.indices.push_back(static_cast<std::uint8_t>(y));
    const std::string file = folder.write("palette.bmp", buildBmp(s));
    TextureLoader loader;
    loader.mipmap = false;
    StdoutCapture out;
    // false because an 8-bit picture with no companion file has no alpha.
    EXPECT_FALSE(loader.LoadTexture(file.c_str(), false));
    EXPECT_NE(out.text().find("Texture size " + std::to_string(c.width) + "x4x8\n"), std::string::npos);
    // Taken from the texture rather than the case, because odd widths are rescaled, e.g. 3 becomes
    // 4.
    const int w = level0(GL_TEXTURE_WIDTH);
    const std::vector<std::uint8_t> texels = readBack(GL_BGR_EXT, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* t = &texels[(static_cast<std::size_t>(y) * w + x) * 3];
            EXPECT_EQ(t[0], 10 + y) << c.label << " row " << y << " column " << x;
            EXPECT_EQ(t[1], 100 + y);
            EXPECT_EQ(t[2], 200 + y);
        }
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, PaletteLoading,
                         ::testing::Values(PaletteCase{"colours-used 0 means 256 entries", 4, 0, 256},
                                           PaletteCase{"colours-used 4", 4, 4, 4},
                                           PaletteCase{"odd width, padded rows", 3, 4, 4},
                                           PaletteCase{"width 5", 5, 0, 256}),
                         [](const ::testing::TestParamInfo<PaletteCase>& i) {
                             // gtest names may only hold letters, digits and underscores, so the
                             // labels, which contain spaces, cannot be used.
                             return "case" + std::to_string(i.index);
                         });

TEST_F(TextureLoading, OddWidthTrueColourRowsSkipTheirPadding)
{
    BmpLayout s;
    // At 3 bytes per pixel a row is 9 bytes, padded to 12 in the file; each row is one colour, so
    // widening it to 4 cannot change the values.
    s.width = 3;
    s.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            s.pixels.push_back({static_cast<std::uint8_t>(40 * y), static_cast<std::uint8_t>(7 + y), 99, 0});
    const std::string file = folder.write("odd.bmp", buildBmp(s));
    TextureLoader loader;
    loader.mipmap = false;
    StdoutCapture out;
    // Whatever another part of the program left in the pixel-store state,
    // the loader reads its own padded rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    loader.LoadTexture(file.c_str(), false);
    GLint unpack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(unpack, 1);  // and leaves it as it found it
    // Back to the GL defaults for readBack and for later tests.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_NE(out.text().find("Rescaled to 4x4x24\n"), std::string::npos);
    const std::vector<std::uint8_t> texels = readBack(GL_BGR_EXT, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(texels[(y * 4 + x) * 3 + 0], 40 * y) << y << "," << x;
            EXPECT_EQ(texels[(y * 4 + x) * 3 + 1], 7 + y);
        }
}

TEST_F(TextureLoading, TopDownFileIsTurnedTheRightWayUp)
{
    const std::string file = folder.write("topdown.bmp", buildBmp(picture(4, -4)));
    TextureLoader loader;
    loader.mipmap = false;
    StdoutCapture out;
    loader.LoadTexture(file.c_str(), false);
    EXPECT_NE(out.text().find("Texture size 4x4x24\n"), std::string::npos);
    const std::vector<std::uint8_t> texels = readBack(GL_BGR_EXT, 3);
    // Green holds the layout row, so texture row r must carry green r when the file is stored
    // top-down.
    EXPECT_EQ(texels[(1 * 4 + 2) * 3 + 1], 1);  // row 1 from the bottom
    EXPECT_EQ(texels[(3 * 4 + 2) * 3 + 1], 3);
}

TEST_F(TextureLoading, SphereMapSetsTheGenerationModeOnly)
{
    const std::string file = folder.write("reflection.bmp", buildBmp(picture(8, 8)));
    TextureLoader loader;
    StdoutCapture out;
    loader.LoadTexture(file.c_str(), true);
    GLint s = 0, t = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &s);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &t);
    EXPECT_EQ(s, GL_SPHERE_MAP);
    EXPECT_EQ(t, GL_SPHERE_MAP);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    // Puts the GL default mode back so that later tests do not inherit sphere mapping.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
}

TEST_F(TextureLoading, NameWithoutDotLooksForAnAlphaFileWithNoName)
{
    const std::string file = folder.write("plain", buildBmp(picture(4, 4)));
    TextureLoader loader;
    StdoutCapture out;
    loader.LoadTexture(file.c_str(), false);
    // With no dot in the name, the derived companion name is empty.
    EXPECT_NE(out.text().find("\nCant find alpha texture \n"), std::string::npos);
}

struct SizeCase {
    // The bitmap size, the loader's maxSize, and the sides prepareImage is expected to choose.
    int width, height, maxSize, expectedWidth, expectedHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class ScaledSizes : public TextureLoading, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ScaledSizes, SidesBecomePowersOfTwoWithinTheLimit)
{
    const SizeCase& c = GetParam();
    BmpLayout s = picture(c.width, c.height);
    const std::string file = folder.write("size.bmp", buildBmp(s));
    BitmapData bitmap;
    // readBitmap and prepareImage are called directly, so only the size choice is tested and no
    // texture is uploaded.
    ASSERT_TRUE(readBitmap(file.c_str(), bitmap));
    TextureLoader loader;
    loader.maxSize = c.maxSize;
    TextureImage image;
    StdoutCapture out;
    ASSERT_TRUE(loader.prepareImage(bitmap, file.c_str(), image));
    EXPECT_EQ(image.width, c.expectedWidth);
    EXPECT_EQ(image.height, c.expectedHeight);
    EXPECT_EQ(image.components, 3);
    EXPECT_EQ(image.format, static_cast<GLenum>(GL_BGR_EXT));
    // The logged limit is the smaller of maxSize and the GL limit.
    EXPECT_NE(out.text().find("Max texture size=" + std::to_string(std::min<GLint>(c.maxSize, maxGlTexture())) + "\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, ScaledSizes,
                         ::testing::Values(SizeCase{640, 480, 1024, 1024, 512}, SizeCase{640, 480, 512, 512, 512},
                                           SizeCase{300, 200, 1024, 512, 256}, SizeCase{2048, 1, 1024, 1024, 2},
                                           SizeCase{1, 1, 1024, 2, 2}, SizeCase{256, 256, 1024, 256, 256}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) {
                             const SizeCase& c = i.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "_limit" +
                                    std::to_string(c.maxSize);
                         });

TEST(PowerOfTwoSides, FollowTheSmallerOfTheImageAndTheLimit)
{
    // The second argument is the limit itself; 1025 and 2048 are capped at 1024, and INT_MAX gives
    // 1 << 30, the largest power of two an int holds.
    EXPECT_EQ(powerOfTwoSide(300, 1024), 512);
    EXPECT_EQ(powerOfTwoSide(1025, 1024), 1024);
    EXPECT_EQ(powerOfTwoSide(2048, 1024), 1024);
    EXPECT_EQ(powerOfTwoSide(1, 1024), 2);
    EXPECT_EQ(powerOfTwoSide(5000, 4096), 4096);  // an OpenGL limit below maxSize
    EXPECT_EQ(powerOfTwoSide(INT_MAX, INT_MAX), 1 << 30);
}

TEST_F(TextureLoading, GlLimitBelowMaxSizeIsTheOneReported)
{
    const std::string file = folder.write("limit.bmp", buildBmp(picture(4, 4)));
    BitmapData bitmap;
    ASSERT_TRUE(readBitmap(file.c_str(), bitmap));
    TextureLoader loader;
    // With maxSize unbounded, the GL limit is the only cap, and it is the number printed.
    loader.maxSize = INT_MAX;
    TextureImage image;
    StdoutCapture out;
    ASSERT_TRUE(loader.prepareImage(bitmap, file.c_str(), image));
    EXPECT_NE(out.text().find("Max texture size=" + std::to_string(maxGlTexture()) + "\n"), std::string::npos);
}

TEST_F(TextureLoading, MeshTextureSetUpFillsTheImageSizeAndTurnsBlendingOnForAlpha)
{
    // A 6 by 3 32-bit picture: its alpha turns blending on, and the mesh keeps the file's 6 by 3
    // rather than the power-of-two size.
    const std::string file = folder.write("quad.bmp", buildBmp(picture(6, 3, 32)));
    const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int t[] = {1, 2, 0, 0, 1, 2, 0, 1, 2};
    const float tc[] = {0, 0, 1, 0, 0, 1};
    const Material m{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 1, 128, 0};
    StdoutCapture out;
    MeshObject mesh(3, 3, 1);
    mesh.setData(MaterialGroup{0, 1}, TextureRef{file.c_str(), 0}, m, v, t, tc);
    EXPECT_NE(out.text().find("Initialising Texture\nLoading texture " + file + "\n"), std::string::npos);
    EXPECT_NE(mesh.texture.textureName, 0u);
    EXPECT_TRUE(glIsTexture(mesh.texture.textureName));
    EXPECT_TRUE(mesh.blend);
    EXPECT_EQ(mesh.imageWidth, 6);
    EXPECT_EQ(mesh.imageHeight, 3);
    mesh.useDisplayList = false;
    mesh.draw();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), mesh.texture.textureName);
    // Leaves texturing and blending off for the tests that follow.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

}  // namespace
