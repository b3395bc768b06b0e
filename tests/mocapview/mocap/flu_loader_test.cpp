#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "exit_capture.h"
#include "flu_loader.h"
#include "shared_data.h"
#include "temp_text.h"

namespace {

std::string header(int frames, int markers, int extra = 0)
{
    return "number of_frames " + std::to_string(frames) + "\nnumber of_markers " +
           std::to_string(markers) + "\nextra count " + std::to_string(extra) + "\n";
}

std::string report(const std::string& path, int frames, int markers, int dots)
{
    return "\n.flu file " + path + " opened\nTrajectory data for " + std::to_string(markers) +
           " markers over " + std::to_string(frames) + " frames\nloading" +
           std::string(static_cast<std::size_t>(dots), '.') + "\nData loaded into memory\n";
}

std::vector<float> values(const hyperVector& v) { return std::vector<float>(v.data, v.data + v.size); }

// Checks that a body ends the process with status 1 and exactly this line on
// the error stream.
void expectFatal(const std::function<void()>& body, const std::string& line)
{
    const ExitCapture r = runInChild(body);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, line + "\n");
}

class FluLoader : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(FluLoader, ReportsTheTakeWithOneDotPerTwentiethOfTheFrames)
{
    // Below 20 frames the step is 0: a dot for every frame after the first.
    const struct {
        int frames;
        int dots;
    } cases[] = {{0, 0}, {1, 0}, {7, 6}, {19, 18}, {20, 18}, {21, 19}, {100, 19}, {1000, 19}};
    for (const auto& c : cases) {
        const std::string path = folder.write("t" + std::to_string(c.frames) + ".flu", header(c.frames, 1));
        const ExitCapture r = runInChild([&] { OXAfluLoader take(path.c_str()); });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, report(path, c.frames, 1, c.dots)) << c.frames << " frames";
        EXPECT_EQ(r.err, "");  // the missing numbers are not reported
    }
}

TEST_F(FluLoader, ReadsFramesMarkerByMarkerWhateverTheLabelsAndSpacing)
{
    const std::string path = folder.write(
        "take.flu", "12 3.5 2 !!! @@ 2 x_y --- 7\n1 2 3\t4 5 6\r\n  7 8 9 10\n11 12e0");
    OXAfluLoader take(path.c_str());
    EXPECT_EQ(take.numFrames, 2);
    EXPECT_EQ(take.numMarkers, 2);
    EXPECT_EQ(take.extraCount, 7);
    ASSERT_EQ(take.frames.size(), 2u);
    EXPECT_EQ(take.frames[1].size, 6);
    EXPECT_EQ(values(take.markerPosition(0, 0)), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(values(take.markerPosition(0, 1)), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(values(take.markerPosition(1, 1)), (std::vector<float>{10, 11, 12}));
    // z of exactly -9999 is a coordinate like any other
    const std::string mm = folder.write("mm.flu", header(1, 1) + "0 0 -9999");
    OXAfluLoader millimetres(mm.c_str());
    EXPECT_EQ(values(millimetres.markerPosition(0, 0)), (std::vector<float>{0, 0, -9999}));
}

TEST_F(FluLoader, MissingOrUnreadableNumbersLoadAsZeros)
{
    const struct {
        const char* data;
        std::vector<float> expected;
    } cases[] = {
        {"1 2 3 4", {1, 2, 3, 4, 0, 0}},      // the file stops early
        {"1 2 abc 4 5 6", {1, 2, 0, 0, 0, 0}},  // reading stops at the first bad token
        {"1 2 1e39 4 5 6", {1, 2, 0, 0, 0, 0}},  // out of float range counts as unreadable
        {"1 2 3 4 5 6 7 8", {1, 2, 3, 4, 5, 6}},  // extra numbers are ignored
    };
    // A take cut to a small part of its length still loads, with zeros.
    const std::string cut = folder.write("cut.flu", header(1900, 41) + "1 2 3");
    const ExitCapture big = runInChild([&] {
        OXAfluLoader take(cut.c_str());
        if (take.frames.size() != 1900u || take.frames[1899].data[122] != 0.0f ||
            take.frames[0].data[2] != 3.0f)
            std::exit(3);
    });
    EXPECT_EQ(big.status, 0);
    EXPECT_EQ(big.err, "");
    for (const auto& c : cases) {
        const std::string path = folder.write("z.flu", header(2, 1) + c.data);
        const ExitCapture r = runInChild([&] {
            OXAfluLoader take(path.c_str());
            std::vector<float> all;
            for (const hyperVector& f : take.frames)
                all.insert(all.end(), f.data, f.data + f.size);
            if (all != c.expected)
                std::exit(3);
        });
        EXPECT_EQ(r.status, 0) << c.data;
        EXPECT_EQ(r.err, "") << c.data;
    }
}

TEST_F(FluLoader, UnusableHeadersAndFilesAreFatalNamingTheFile)
{
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "Missing frame count in"},
        {"number of_frames", "Missing frame count in"},
        {"number of_frames 3 number", "Missing marker count in"},
        {"number of_frames 3 number of_markers 2", "Missing extra count in"},
        {"number of_frames three", "The frame count is not a number in"},
        {"number of_frames 3 number of_markers 2.5", "The marker count is not a number in"},
        {"number of_frames 3 number of_markers 2 extra count 0x1", "The extra count is not a number in"},
        {"number of_frames -3", "Negative frame count -3 in"},
        {"number of_frames 3 number of_markers -1", "Negative marker count -1 in"},
        {"number of_frames 2147483648", "The frame count is too large in"},
        // huge claims in a tiny file are refused before any allocation
        {header(2000000000, 41) + "1 2 3", "Take of 2000000000 frames of 41 markers does not fit in memory:"},
        {header(2000000000, 2000000000), "Take of 2000000000 frames of 2000000000 markers does not fit in memory:"},
        {header(1, 2000000000), "Take of 1 frames of 2000000000 markers does not fit in memory:"},
        {header(2000000000, 0), "Take of 2000000000 frames of 0 markers does not fit in memory:"},
        // memory there is, but the file is nowhere near the size of the take
        {header(10000000, 41) + "1 2 3", "Take of 10000000 frames of 41 markers is far more than the file holds:"},
        {header(100000000, 0), "Take of 100000000 frames of 0 markers is far more than the file holds:"},
        // found by fuzzing: a few bytes claiming tens of megabytes of zeros
        {header(100000, 41) + "1 2 3", "Take of 100000 frames of 41 markers is far more than the file holds:"},
        {"n f 1 n m 5592000 e c 0", "Take of 1 frames of 5592000 markers is far more than the file holds:"},
        {"n f 1398000 n m 0 e c 0", "Take of 1398000 frames of 0 markers is far more than the file holds:"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write("bad.flu", c.text);
        expectFatal([&] { OXAfluLoader take(path.c_str()); }, "OXAfluLoader, error - " + c.message + " " + path);
    }
    // A folder opens but holds no text.
    expectFatal([&] { OXAfluLoader take(folder.path.c_str()); },
                "OXAfluLoader, error - Missing frame count in " + folder.path);
    expectFatal([&] { OXAfluLoader take("/nonexistent/none.flu"); },
                "OXAfluLoader, error - Cant open flu file /nonexistent/none.flu");
}

TEST_F(FluLoader, IndexErrorsReportTheFrameFirst)
{
    const std::string path = folder.write("i.flu", header(3, 2));
    OXAfluLoader take(path.c_str());
    EXPECT_EQ(take.markerPosition(2, 1).size, 3);  // last frame, last marker
    const struct {
        int frame, marker;
        const char* message;
    } cases[] = {{3, 0, "No such frame"},  {3, 2, "No such frame"},   {0, 2, "No such marker"},
                 {-1, 0, "No such frame"}, {0, -1, "No such marker"}, {-1, -1, "No such frame"}};
    for (const auto& c : cases)
        expectFatal([&] { take.markerPosition(c.frame, c.marker); },
                    std::string("OXAfluLoader, error - ") + c.message + " ");
    for (int marker : {2, -1})
        expectFatal([&] { take.subtractDatum(marker); }, "OXAfluLoader, error - No such datum marker ");
}

TEST_F(FluLoader, EmptyTakeHasNoFramesAndAdjustsToNothing)
{
    const std::string path = folder.write("e.flu", header(0, 2));
    OXAfluLoader take(path.c_str());
    EXPECT_TRUE(take.frames.empty());
    EXPECT_TRUE(take.subtractDatum(1));
    take.normalise();
    EXPECT_TRUE(take.frames.empty());
    expectFatal([&] { take.markerPosition(0, 0); }, "OXAfluLoader, error - No such frame ");
}

// Invariants after re-centring on marker k and scaling, on any take.
void expectDatumAndUnitExtent(OXAfluLoader& take, int datum)
{
    // The mean is summed in floats, so it is exact only to a few units in
    // the last place of the datum's own size.
    float largest = 1.0f;
    for (int f = 0; f < take.numFrames; ++f)
        for (int a = 0; a < 3; ++a)
            largest = std::max(largest, std::fabs(take.frames[f].data[3 * datum + a]));
    ASSERT_TRUE(take.subtractDatum(datum));
    double mean[3] = {0, 0, 0};
    for (int f = 0; f < take.numFrames; ++f)
        for (int a = 0; a < 3; ++a)
            mean[a] += take.frames[f].data[3 * datum + a];
    for (double m : mean)
        EXPECT_NEAR(m / take.numFrames, 0.0, 1e-5 * largest);

    take.normalise();
    float extent = 0.0f;
    for (const hyperVector& frame : take.frames)
        for (int a = 0; a < 3; ++a) {
            float low = 0.0f, high = 0.0f;
            for (int m = 0; m < take.numMarkers; ++m) {
                low = std::min(low, frame.data[3 * m + a]);
                high = std::max(high, frame.data[3 * m + a]);
            }
            extent = std::max(extent, high - low);
        }
    EXPECT_NEAR(extent, 1.0f, 1e-5f);
}

TEST_F(FluLoader, DatumBecomesTheOriginAndTheLargestExtentBecomesOne)
{
    // Marker 1 wanders about (10, 20, 30); marker 0 spans 8 units in y in frame 1.
    const std::string path =
        folder.write("d.flu", header(3, 2) + "0 0 0  9 19 31   0 8 0  11 20 29   -1 0 0  10 21 30");
    OXAfluLoader take(path.c_str());
    expectDatumAndUnitExtent(take, 1);
    // The datum's mean is (10, 20, 30); the largest box is frame 0's z, from
    // -30 (marker 0) to 1 (marker 1): 31.
    EXPECT_EQ(values(take.markerPosition(0, 1)), (std::vector<float>{-1.0f / 31, -1.0f / 31, 1.0f / 31}));
    EXPECT_EQ(values(take.markerPosition(1, 0)), (std::vector<float>{-10.0f / 31, -12.0f / 31, -30.0f / 31}));
}

TEST_F(FluLoader, AllZeroTakeIsLeftAsItIs)
{
    const std::string path = folder.write("zero.flu", header(2, 2));
    OXAfluLoader take(path.c_str());
    take.normalise();
    for (const hyperVector& frame : take.frames)
        for (int i = 0; i < frame.size; ++i)
            EXPECT_EQ(frame.data[i], 0.0f);
}

TEST(FluLoaderRealTake, LoadsTheRecordedWalkLikeTheStream)
{
    REQUIRE_SHARED_FILE(path, "mocap/walk_60hz.flu");
    const ExitCapture r = runInChild([&] { OXAfluLoader take(path.c_str()); });
    EXPECT_EQ(r.out, report(path, 184, 41, 20));  // step 9: a dot after frames 9, 18, ... 180

    testing::internal::CaptureStdout();
    OXAfluLoader take(path.c_str());
    testing::internal::GetCapturedStdout();
    // every value as the stream reads it
    std::ifstream in(path);
    std::string word;
    int count;
    for (int i = 0; i < 3; ++i)
        in >> word >> word >> count;
    for (int f = 0; f < take.numFrames; ++f)
        for (int i = 0; i < 3 * take.numMarkers; ++i) {
            float v = 0.0f;
            in >> v;
            ASSERT_EQ(take.frames[f].data[i], v) << "frame " << f << " value " << i;
        }
    EXPECT_EQ(values(take.markerPosition(0, 0)), (std::vector<float>{1839.42f, 854.72f, -137.30f}));
    EXPECT_EQ(take.markerPosition(183, 40).size, 3);
    expectFatal([&] { take.markerPosition(0, 41); }, "OXAfluLoader, error - No such marker ");

    expectDatumAndUnitExtent(take, 36);
    // The datum stands still, so it now sits at the origin in every frame,
    // and the feet in stance stand at about height 0.
    float lowestFoot = 1.0f;
    for (int f = 0; f < take.numFrames; ++f) {
        const hyperVector d = take.markerPosition(f, 36);
        EXPECT_NEAR(d.length(), 0.0f, 1e-5f);
        for (int m = 32; m <= 35; ++m)
            lowestFoot = std::min(lowestFoot, take.markerPosition(f, m)[1]);
    }
    EXPECT_NEAR(lowestFoot, 0.0f, 0.03f);
}

}  // namespace
