/*
 * Tests HeightMapTerrain against text height maps written to a scratch folder: the scale and row
 * order of heights, the grid over the unit square, triangle order, normals and the untextured
 * material. Maps that must stop the program are loaded in a forked child through runInChild, and
 * the child's exit status and standard error are compared with a single expected line. Each test
 * builds its own folder, so files never outlive a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_builder.h"
#include "exit_capture.h"
#include "height_map_terrain.h"

namespace {

// Turns text into the byte vector that ScratchFolder::write takes.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A height map of the accepted layout from its sample rows.
std::string pgm(int width, int height, const std::string& samples)
{
    // The bad-map cases below reject zero or two comment lines, so this header always carries
    // exactly one between the magic and the size line.
    return "P2\n# test map\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" + samples;
}

void expectVertex(const MeshVertex& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(TerrainHeights, FirstFileRowBecomesTheRowOfLargestZ)
{
    ScratchFolder folder;
    const std::string map = folder.write("map.pgm", bytes(pgm(2, 2, "10 20\n30 40\n")));
    StdoutCapture out;
    HeightMapTerrain terrain(2, 2, map.c_str(), nullptr);
    // The texture line is expected even though no texture name is passed.
    EXPECT_EQ(out.text(), "\nInitialising Object\nInitialising Texture\n");
    // File row 0 ([10 20]) is grid row 1 (z = 0.5); file row 1 is grid row 0.
    expectVertex(terrain.vertices[0], -0.5f, 30 / 2550.0f, -0.5f);
    expectVertex(terrain.vertices[1], 0.5f, 40 / 2550.0f, -0.5f);
    expectVertex(terrain.vertices[2], -0.5f, 10 / 2550.0f, 0.5f);
    expectVertex(terrain.vertices[3], 0.5f, 20 / 2550.0f, 0.5f);
    // A 2 by 2 grid has one cell, split into two triangles that share the diagonal from vertex 0
    // to vertex 3; texture coordinate indices repeat the vertex indices.
    ASSERT_EQ(terrain.triangleCount, 2);
    const int expected[2][3] = {{0, 2, 3}, {1, 0, 3}};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(terrain.triangles[t].vertex[k], expected[t][k]);
            EXPECT_EQ(terrain.triangles[t].texCoord[k], expected[t][k]);
        }
    EXPECT_EQ(terrain.columns, 2);
    EXPECT_EQ(terrain.rows, 2);
}

TEST(TerrainHeights, AcceptsAnyDecimalSampleAndAMaximumThatIsNotComparedWithThem)
{
    ScratchFolder folder;
    // Signs, tabs, fractions and exponents are all accepted, and text after the two sizes does not
    // stop the load. The divisor stays 2550, so +2550 becomes height 1.0 and 1e2 becomes 100 /
    // 2550.
    const std::string map = folder.write("map.pgm", bytes("P2\n#\n2 2 whatever\n-5 +2550\t12.75\n1e2\n"));
    HeightMapTerrain terrain(2, 2, map.c_str(), nullptr);
    EXPECT_FLOAT_EQ(terrain.vertices[2].y, -5 / 2550.0f);
    EXPECT_FLOAT_EQ(terrain.vertices[3].y, 1.0f);
    EXPECT_FLOAT_EQ(terrain.vertices[0].y, 12.75f / 2550.0f);
    EXPECT_FLOAT_EQ(terrain.vertices[1].y, 100 / 2550.0f);
}

TEST(TerrainGrid, SpansTheUnitSquareWithTrianglesColumnByColumn)
{
    ScratchFolder folder;
    const std::string map = folder.write("flat.pgm", bytes(pgm(3, 2, "0 0 0 0 0 0")));
    HeightMapTerrain terrain(3, 2, map.c_str(), nullptr);
    ASSERT_EQ(terrain.vertexCount, 6);
    ASSERT_EQ(terrain.triangleCount, 4);
    // Three columns over a width of 1 are spaced 0.5 apart, at x = -0.5, 0 and 0.5, so vertex 1
    // sits at x = 0.
    expectVertex(terrain.vertices[1], 0.0f, 0.0f, -0.5f);
    expectVertex(terrain.vertices[5], 0.5f, 0.0f, 0.5f);
    // Column 0 first (both triangles of its one cell), then column 1.
    const int expected[4][3] = {{0, 3, 4}, {1, 0, 4}, {1, 4, 5}, {2, 1, 5}};
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(terrain.triangles[t].vertex[k], expected[t][k]) << t << " " << k;
    // Flat ground: every normal points straight up.
    for (int i = 0; i < 6; ++i)
        expectVertex(terrain.normals[i], 0.0f, 1.0f, 0.0f);
}

TEST(TerrainGrid, UntexturedTerrainTurnsTexturingOffAndKeepsTheGridMaterial)
{
    ScratchFolder folder;
    const std::string map = folder.write("flat.pgm", bytes(pgm(3, 2, "0 0 0 0 0 0")));
    HeightMapTerrain terrain(3, 2, map.c_str(), nullptr);
    EXPECT_EQ(terrain.texCoordCount, 0);
    EXPECT_EQ(terrain.material.textureIndex, -1);
    EXPECT_FALSE(terrain.useDisplayList);
    EXPECT_FALSE(terrain.blend);
    EXPECT_FLOAT_EQ(terrain.material.alpha, 0.7f);
    // These two values equal 100/255 and 200/255.
    EXPECT_FLOAT_EQ(terrain.material.ambient[0], 0.392157f);
    EXPECT_FLOAT_EQ(terrain.material.diffuse[1], 0.784314f);
    EXPECT_FLOAT_EQ(terrain.material.specular[2], 1.0f);
    EXPECT_FLOAT_EQ(terrain.material.emission[0], 0.0f);
    EXPECT_FLOAT_EQ(terrain.material.shininess, 128.0f);
}

// One malformed map, together with the single line of standard error it must produce.
struct BadMap {
    const char* name;
    std::string content;
    std::string message;  // "%s" stands for the file's path
};

// Only the first "%s" is replaced; a message without one is returned unchanged.
std::string withPath(std::string message, const std::string& path)
{
    const std::size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, path);
    return message;
}

TEST(TerrainHeightMap, EveryBadMapEndsTheProgramWithOneLine)
{
    // Holds 100 * 99 = 9900 samples: one row short of the 100 by 100 grid the cases ask for.
    std::string full100;
    for (int i = 0; i < 100 * 99; ++i)
        full100 += "7 ";
    const std::string longLine(120, 'x');
    // Every header fault gives the same "wrong size" line, while sample faults name the path and a
    // 1-based sample number. "too few samples" therefore reports 9900 of 10000.
    const std::vector<BadMap> cases = {
        {"wrong height", pgm(100, 99, full100), "height map wrong size\n"},
        {"wrong width", pgm(99, 100, full100), "height map wrong size\n"},
        {"no comment line", "P2\n100 100\n255\n" + full100, "height map wrong size\n"},
        {"two comment lines", "P2\n# one\n# two\n100 100\n255\n" + full100, "height map wrong size\n"},
        {"comment line over 99 characters", "P2\n#" + longLine + "\n100 100\n255\n", "height map wrong size\n"},
        {"size not a number", "P2\n#\nhundred 100\n255\n", "height map wrong size\n"},
        {"negative size", "P2\n#\n-100 100\n255\n", "height map wrong size\n"},
        {"size beyond int", "P2\n#\n99999999999999 100\n255\n", "height map wrong size\n"},
        {"ends after the size", "P2\n#\n100 100\n", "height map wrong size\n"},
        {"empty file", "", "height map wrong size\n"},
        {"one line only", "P2", "height map wrong size\n"},
        {"too few samples", pgm(100, 100, full100), "height map %s: ends after 9900 of 10000 samples\n"},
        {"no samples", pgm(100, 100, ""), "height map %s: ends after 0 of 10000 samples\n"},
        {"word among samples", pgm(100, 100, "1 2 three"), "height map %s: sample 3 is not a number\n"},
        {"number glued to a word", pgm(100, 100, "12abc"), "height map %s: sample 1 is not a number\n"},
        {"number beyond float", pgm(100, 100, "1 1e999"), "height map %s: sample 2 is not a number\n"},
        {"hexadecimal number", pgm(100, 100, "0x10"), "height map %s: sample 1 is not a number\n"},
        {"not-a-number word", pgm(100, 100, "nan"), "height map %s: sample 1 is not a number\n"},
        {"binary samples", "P5\n# binary\n100 100\n255\n\x01\x02\xff\x80", "height map %s: sample 1 is not a number\n"},
        {"very long word", pgm(100, 100, std::string(100000, '9')), "height map %s: sample 1 is not a number\n"},
    };
    ScratchFolder folder;
    for (const BadMap& c : cases) {
        const std::string path = folder.write("bad.pgm", bytes(c.content));
        // The fork keeps exit(1) from ending the test run. Each case rewrites the same file before
        // its child starts.
        const ExitCapture r = runInChild([&] { HeightMapTerrain terrain(100, 100, path.c_str(), nullptr); });
        EXPECT_TRUE(r.exited) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, withPath(c.message, path)) << c.name;
    }
}

TEST(TerrainHeightMap, MissingFileEndsTheProgram)
{
    ScratchFolder folder;
    const std::string path = folder.path("absent.pgm");
    const ExitCapture r = runInChild([&] { HeightMapTerrain terrain(2, 2, path.c_str(), nullptr); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "couldnt load height map\n");
}

TEST(TerrainHeightMap, GridTooSmallToSpanTheSquareIsAProgrammingError)
{
    // One column is below the 2 to 4096 range. The expected line is the grid error, not the
    // missing-file error, so the size check comes before the file is read.
    const ExitCapture r = runInChild([] { HeightMapTerrain terrain(1, 5, "unused.pgm", nullptr); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error  :  grid mesh - a grid needs 2 to 4096 vertices each way\n");
}

}  // namespace
