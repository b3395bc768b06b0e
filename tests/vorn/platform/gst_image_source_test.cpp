/*
 * Tests GstImageSource on the kinds of names it opens: the built-in "test" pattern, "gst:"
 * pipeline descriptions, video files, camera devices and bad names. A source delivers frames
 * through an ImageSequence: open it, connectToSource, setCapture(true), then pop, and at the end
 * disconnect with connectToSource(nullptr). With allFrames set every frame of a file is delivered;
 * without it, a file plays at its own rate. A source that fails to open gives no object and a
 * one-line error naming the source and the reason.
 */
#include <gtest/gtest.h>

#include <glob.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "gst_image_source.h"
#include "image_sequence.h"
#include "shared_data.h"

namespace {

// A temporary folder for files the tests make, removed afterwards.
struct TempDir {
    TempDir()
    {
        char pattern[] = "/tmp/vorn-capture-XXXXXX";
        // mkdtemp rewrites the local array in place; its result is copied into path before the
        // array goes out of scope.
        path = mkdtemp(pattern);
    }
    // Removes the folder and everything the test wrote into it.
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Writes contents as a file in the folder in binary mode and returns its full path.
    std::string file(const char* name, const std::string& contents) const
    {
        const std::string p = path + "/" + name;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(contents.data(), 1, contents.size(), f);
        std::fclose(f);
        return p;
    }
    std::string path;
};

// Holds the source, or the error text when opening failed.
struct Opened {
    std::unique_ptr<GstImageSource> source;
    std::string error;
};

// allFrames is the only option changed; everything else keeps its CaptureOptions default.
Opened openSource(const std::string& name, bool allFrames)
{
    Opened o;
    CaptureOptions options;
    options.allFrames = allFrames;
    o.source = GstImageSource::open(name, options, o.error);
    return o;
}

// Pops frames until `count` have pixels or the source ends.
int popFrames(ImageSequence& sequence, int count, Image& last)
{
    int n = 0;
    while (n < count) {
        Image frame;
        const PopResult r = sequence.pop(frame, framePopTimeoutMs);
        // A timeout or the end of the source stops the count early, so the result can be lower
        // than count.
        if (r != PopResult::frame)
            break;
        // Frames without pixels are taken from the sequence but neither counted nor kept.
        if (frame.hasPixels()) {
            last = frame;
            ++n;
        }
    }
    return n;
}

int valueOf(const ImageSource& source, int property)
{
    int value = -1;
    // queryValue returns 0 on success; -1 stands for a failed query, so a mismatch shows in the
    // EXPECT.
    return source.queryValue(property, value) == 0 ? value : -1;
}

bool samePixels(const Image& a, const Image& b)
{
    // Comparing sizes first keeps std::equal from reading past the end of b.
    return a.byteCount() == b.byteCount() &&
           std::equal(a.pixels(), a.pixels() + a.byteCount(), b.pixels());
}

TEST(GstImageSource, TestPatternIsAMovingPictureAt640By480)
{
    Opened o = openSource("test", false);
    ASSERT_TRUE(o.source) << o.error;
    EXPECT_TRUE(o.source->isValid());
    // The size can be queried before capture starts.
    EXPECT_EQ(valueOf(*o.source, sourceWidth), 640);
    EXPECT_EQ(valueOf(*o.source, sourceHeight), 480);
    ImageSequence sequence;
    sequence.connectToSource(o.source.get());
    ASSERT_TRUE(o.source->setCapture(true));
    Image first, later;
    ASSERT_EQ(popFrames(sequence, 1, first), 1);
    // Five more frames give the pattern time to change.
    ASSERT_EQ(popFrames(sequence, 5, later), 5);
    ASSERT_EQ(first.width(), 640);
    ASSERT_EQ(first.height(), 480);
    EXPECT_FALSE(samePixels(first, later));  // the ball has moved
    // A white ball on black: both must be there, as BGR bytes.
    bool white = false, black = false;
    // Each pixel is four bytes, with blue, green and red in the first three.
    for (std::size_t i = 0; i < first.byteCount(); i += 4) {
        const std::uint8_t* p = first.pixels() + i;
        white = white || (p[0] == 255 && p[1] == 255 && p[2] == 255);
        black = black || (p[0] == 0 && p[1] == 0 && p[2] == 0);
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(black);
    // Capture can be switched off again before the sequence disconnects.
    EXPECT_TRUE(o.source->setCapture(false));
    sequence.connectToSource(nullptr);
}

TEST(GstImageSource, SourceDescriptionGetsItsPixelsUnchanged)
{
    // Two 4 x 2 BGRx frames through the layer's own conversion and sink.
    TempDir dir;
    std::string raw;
    for (int frame = 0; frame < 2; ++frame)
        for (int i = 0; i < 8; ++i)
            raw += std::string{char(10 * frame + i), char(100 + i), char(200 + frame), char(0)};
    const std::string path = dir.file("frames.raw", raw);
    // allFrames is set so both frames are delivered rather than played at the file's rate.
    Opened o = openSource("gst:filesrc location=" + path +
                              " ! rawvideoparse width=4 height=2 format=bgrx framerate=30/1",
                          true);
    ASSERT_TRUE(o.source) << o.error;
    ImageSequence sequence;
    sequence.connectToSource(o.source.get());
    ASSERT_TRUE(o.source->setCapture(true));
    for (int frame = 0; frame < 2; ++frame) {
        Image image;
        ASSERT_EQ(popFrames(sequence, 1, image), 1);
        ASSERT_EQ(image.width(), 4);
        ASSERT_EQ(image.height(), 2);
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t* p = image.pixels() + 4 * i;
            EXPECT_EQ(p[0], 10 * frame + i);
            EXPECT_EQ(p[1], 100 + i);
            EXPECT_EQ(p[2], 200 + frame);
        }
    }
    Image none;
    // After the last frame the sequence reports ended, and failure() stays empty, so running out
    // of file is not a failure.
    EXPECT_EQ(sequence.pop(none, framePopTimeoutMs), PopResult::ended);
    EXPECT_EQ(o.source->failure(), "");
    sequence.connectToSource(nullptr);
}

TEST(GstImageSource, RealVideoDeliversEveryFrameWhenAsked)
{
    // Gives path, the location of the shared video file.
    REQUIRE_SHARED_FILE(path, "video/vtest.avi");
    Opened o = openSource(path, true);
    ASSERT_TRUE(o.source) << o.error;
    EXPECT_EQ(valueOf(*o.source, sourceWidth), 768);
    EXPECT_EQ(valueOf(*o.source, sourceHeight), 576);
    ImageSequence sequence;
    sequence.connectToSource(o.source.get());
    ASSERT_TRUE(o.source->setCapture(true));
    Image last;
    // Up to 1000 are asked for, so the count stops at the end of the file, which the test expects
    // after 795 frames.
    EXPECT_EQ(popFrames(sequence, 1000, last), 795);
    EXPECT_EQ(last.width(), 768);
    EXPECT_EQ(last.height(), 576);
    Image none;
    // Once ended, even a pop that does not wait reports ended.
    EXPECT_EQ(sequence.pop(none, 0), PopResult::ended);
    sequence.connectToSource(nullptr);
}

TEST(GstImageSource, RealVideoPlaysAtItsOwnRate)
{
    REQUIRE_SHARED_FILE(path, "video/vtest.avi");
    // allFrames is off, so frames follow the video's own timing.
    Opened o = openSource(path, false);
    ASSERT_TRUE(o.source) << o.error;
    ImageSequence sequence;
    sequence.connectToSource(o.source.get());
    ASSERT_TRUE(o.source->setCapture(true));
    Image first, second;
    ASSERT_EQ(popFrames(sequence, 1, first), 1);
    ASSERT_EQ(popFrames(sequence, 1, second), 1);
    EXPECT_FALSE(samePixels(first, second));
    // Paused and resumed, the file goes on.
    ASSERT_TRUE(o.source->setCapture(false));
    ASSERT_TRUE(o.source->setCapture(true));
    Image third;
    EXPECT_EQ(popFrames(sequence, 1, third), 1);
    sequence.connectToSource(nullptr);
}

struct BadSourceCase {
    const char* name;
    // Expected text somewhere in the error; an empty reasonPart matches any error, since find("")
    // returns 0.
    std::string source;  // "@" stands for the temporary folder
    std::string reasonPart;
};

void PrintTo(const BadSourceCase& c, std::ostream* os) { *os << c.name; }

class BadSourceTest : public ::testing::TestWithParam<BadSourceCase> {};

TEST_P(BadSourceTest, GivesOneLineNamingTheSourceAndTheReason)
{
    TempDir dir;
    dir.file("notes.avi", "this is not a video, just some text\n");
    std::string name = GetParam().source;
    // Only the first '@' is replaced by the folder's path.
    if (name.find('@') != std::string::npos)
        name.replace(name.find('@'), 1, dir.path);
    Opened o = openSource(name, false);
    EXPECT_FALSE(o.source);
    // Two spaces after "Error:", as the source produces them.
    const std::string prefix = "Error:  Cannot open \"" + name + "\": ";
    ASSERT_EQ(o.error.compare(0, prefix.size(), prefix), 0) << o.error;
    EXPECT_GT(o.error.size(), prefix.size()) << "no reason given";
    // The whole error must be one line.
    EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
    EXPECT_NE(o.error.find(GetParam().reasonPart), std::string::npos) << o.error;
}

// The last argument names each test instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Sources, BadSourceTest,
    ::testing::Values(BadSourceCase{"MissingFile", "@/missing.avi", "not found"},
                      BadSourceCase{"NotAVideo", "@/notes.avi", "type of stream"},
                      BadSourceCase{"Folder", "@", ""},
                      BadSourceCase{"MissingCamera", "/dev/video977", ""},
                      BadSourceCase{"UnknownElement", "gst:nosuchelement", "nosuchelement"},
                      BadSourceCase{"EmptyDescription", "gst:  ", "empty source description"}),
    [](const ::testing::TestParamInfo<BadSourceCase>& i) { return std::string(i.param.name); });

TEST(GstImageSource, NoCameraMeansNoImageSource)
{
    glob_t found{};
    // glob returns 0 only when something matches; found is zero-initialised, so globfree is fine
    // on either outcome.
    const bool any = glob("/dev/video*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    if (any)
        GTEST_SKIP() << "this machine has a video device";
    std::string error;
    EXPECT_FALSE(GstImageSource::findFirstCamera(CaptureOptions(), error));
    // findFirstCamera gives no source and this exact error when no device is found.
    EXPECT_EQ(error, "Error:  No image source found");
}

}  // namespace
