#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "exit_capture.h"
#include "flu_renderer.h"
#include "gl_context.h"
#include "shared_data.h"
#include "temp_text.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define HAVE_LSAN_INTERFACE 1
#endif

namespace {

// The GL driver builds its drawing state on first use and keeps it for the
// life of the process; it is unloaded at exit, so a leak report cannot name
// it. The renderer's draw allocates nothing itself.
void untracked(const std::function<void()>& draw)
{
#ifdef HAVE_LSAN_INTERFACE
    __lsan::ScopedDisabler driverAllocations;
#endif
    draw();
}

double fakeSeconds = 0.0;
double fakeNow() { return fakeSeconds; }

// A take of 5 frames and 3 markers; marker m of frame f stands at
// (0.1 m, 0.1 f, 0) - 0.4, so a drawn vertex tells its frame and marker.
std::string smallTake()
{
    std::string text = "a b 5 c d 3 e f 0\n";
    for (int f = 0; f < 5; ++f)
        for (int m = 0; m < 3; ++m)
            text += std::to_string(0.1 * m - 0.4) + " " + std::to_string(0.1 * f - 0.4) + " -0.4\n";
    return text;
}

struct Vertex {
    float x, y, z;
    float colour[4];
};

// What one draw sends down the pipeline, read back in feedback mode.
struct Drawn {
    std::vector<std::array<Vertex, 2>> segments;  // line segments in drawing order
    std::vector<Vertex> polygonVertices;
    int polygons = 0;
};

Drawn capture(const std::function<void()>& draw)
{
    static std::vector<GLfloat> buffer(1 << 22);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint n = 0;
    untracked([&] {
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        n = glRenderMode(GL_RENDER);
    });
    EXPECT_GE(n, 0) << "feedback buffer too small";
    Drawn drawn;
    auto vertex = [&](GLint& i) {
        Vertex v;
        v.x = (buffer[i] - viewport[0]) * 2.0f / viewport[2] - 1.0f;
        v.y = (buffer[i + 1] - viewport[1]) * 2.0f / viewport[3] - 1.0f;
        v.z = buffer[i + 2] * 2.0f - 1.0f;
        for (int c = 0; c < 4; ++c)
            v.colour[c] = buffer[i + 3 + c];
        i += 7;
        return v;
    };
    for (GLint i = 0; i < n;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token == GL_LINE_RESET_TOKEN || token == GL_LINE_TOKEN) {
            const Vertex a = vertex(i);
            drawn.segments.push_back({a, vertex(i)});
        } else if (token == GL_POLYGON_TOKEN) {
            const GLint count = static_cast<GLint>(buffer[i++]);
            for (GLint k = 0; k < count; ++k)
                drawn.polygonVertices.push_back(vertex(i));
            ++drawn.polygons;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {  // points, bitmaps, pixels: one vertex
            vertex(i);
        }
    }
    return drawn;
}

void expectAt(const Vertex& v, int frame, int marker, float dx = 0.0f)
{
    EXPECT_NEAR(v.x, 0.1f * marker - 0.4f + dx, 1e-3f);
    EXPECT_NEAR(v.y, 0.1f * frame - 0.4f, 1e-3f);
}

class FluRenderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeSeconds = 100.0;
        setTimeSource(fakeNow);
        timeScale = 1.0;
        take = folder.write("small.flu", smallTake());
    }
    void TearDown() override
    {
        setTimeSource(nullptr);
        timeScale = 1.0;
    }
    // Loads quietly: the load report has tests of its own.
    OXAfluRenderer* load(const char* lines)
    {
        testing::internal::CaptureStdout();
        auto* r = new OXAfluRenderer(take.c_str(), lines);
        testing::internal::GetCapturedStdout();
        owned.emplace_back(r);
        return r;
    }
    std::string lineFile(const std::string& text) { return folder.write("lines.cfg", text); }

    TempFolder folder;
    std::string take;
    std::vector<std::unique_ptr<OXAfluRenderer>> owned;
};

TEST_F(FluRenderer, ConstructionSetsTheStartingState)
{
    OXAfluRenderer& r = *load(nullptr);
    EXPECT_EQ(r.currentFrame, 0);
    EXPECT_EQ(r.displayList, -1);
    EXPECT_FLOAT_EQ(r.sphereRadius, 0.01f);
    EXPECT_FALSE(r.linesLoaded);
    EXPECT_EQ(r.markerShown, (std::vector<unsigned char>{1, 1, 1}));  // no configuration: all shown
    ASSERT_EQ(r.lines.size(), 30u);
    EXPECT_EQ(r.lines[29].size, 3);
    EXPECT_EQ(r.clock.start, 100.0);
}

TEST_F(FluRenderer, LineConfigurationMarksTheMarkersItMentions)
{
    const struct {
        const char* text;
        int lines;
        std::vector<unsigned char> shown;
    } cases[] = {
        {"0", 0, {0, 0, 0}},
        {"1 line 3 pts 1 2 3", 1, {1, 1, 1}},
        {"2 a 1 b 3   a 2 b 1.9 3.99", 2, {1, 0, 1}},  // numbers are truncated
        {"1 l 0 p", 1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        OXAfluRenderer& r = *load(lineFile(c.text).c_str());
        EXPECT_TRUE(r.linesLoaded) << c.text;
        EXPECT_EQ(r.numLines, c.lines) << c.text;
        EXPECT_EQ(r.markerShown, c.shown) << c.text;
    }
    std::string thirty = "30";
    for (int i = 0; i < 30; ++i)
        thirty += " line 2 pts 1 3";
    EXPECT_EQ(load(lineFile(thirty).c_str())->numLines, 30);
}

TEST_F(FluRenderer, BadLineConfigurationsAreFatalNamingTheFile)
{
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"31", "Too many lines specified in"},
        {"-1", "Negative line count -1 in"},
        {"", "Line count missing or not a number in"},
        {"lines 2", "Line count missing or not a number in"},
        {"3 l 1 p 1  l 1 p 2", "The file ends before line 3 in"},
        {"1 l 2 p 1 4", "Marker number 4 in line 1 is not between 1 and 3 in"},
        {"2 l 1 p 1  l 2 p 2 0", "Marker number 0 in line 2 is not between 1 and 3 in"},
        {"1 l 1 p 0.5", "Marker number 0.5 in line 1 is not between 1 and 3 in"},
        {"1 l 1 p -7", "Marker number -7 in line 1 is not between 1 and 3 in"},
        {"1 l 1 p 1e30", "Marker number 1e+30 in line 1 is not between 1 and 3 in"},
    };
    for (const auto& c : cases) {
        const std::string path = lineFile(c.text);
        const ExitCapture r = runInChild([&] { OXAfluRenderer renderer(take.c_str(), path.c_str()); });
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_EQ(r.err, "OXAfluRenderer, error - " + c.message + " " + path + "\n") << c.text;
    }
    const ExitCapture missing = runInChild([&] { OXAfluRenderer r(take.c_str(), "/nonexistent/l.cfg"); });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "OXAfluRenderer, error - Cant open file /nonexistent/l.cfg\n");
    const ExitCapture noTake = runInChild([&] { OXAfluRenderer r("/nonexistent/t.flu", nullptr); });
    EXPECT_EQ(noTake.status, 1);
    EXPECT_EQ(noTake.err, "OXAfluLoader, error - Cant open flu file /nonexistent/t.flu\n");
}

// Draw tests need a context; the clock is fake, so no test waits.
class FluRendererDrawing : public FluRenderer {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        FluRenderer::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override
    {
        FluRenderer::TearDown();
        if (ensureGlContext()) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
    // Advances the fake time, draws, and returns the frame on show.
    int drawAfter(OXAfluRenderer& r, double seconds)
    {
        fakeSeconds += seconds;
        untracked([&] { r.draw(); });
        return r.currentFrame;
    }
};

TEST_F(FluRendererDrawing, AdvancesAtFiftyNineFramesPerSecondOfScaledTime)
{
    OXAfluRenderer& r = *load(nullptr);
    // 10 ms apart: 0.010 is not above 0.0167; 0.020 gives one frame.
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(drawAfter(r, 0.010));
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2}));

    // 40 ms apart: two frames per call, wrapping after the last frame.
    frames.clear();
    for (int i = 0; i < 3; ++i)
        frames.push_back(drawAfter(r, 0.040));
    EXPECT_EQ(frames, (std::vector<int>{4, 1, 3}));
    EXPECT_EQ(r.clock.start, fakeSeconds);  // restarted at the advance
}

TEST_F(FluRendererDrawing, PausedTakeStandsStillThenJumpsOnce)
{
    OXAfluRenderer& r = *load(nullptr);
    timeScale = 0.0;
    const double pausedAt = fakeSeconds;
    EXPECT_EQ(drawAfter(r, 0.020), 0);
    EXPECT_EQ(drawAfter(r, 0.020), 0);
    EXPECT_EQ(r.clock.start, pausedAt);  // not restarted while paused
    timeScale = 1.0;
    // 0.04 s paused + 0.01 s: the whole interval counts, floor(0.05 * 59.88) = 2
    EXPECT_EQ(drawAfter(r, 0.010), 2);
    EXPECT_EQ(drawAfter(r, 0.010), 2);
    timeScale = 0.5;
    EXPECT_EQ(drawAfter(r, 0.040), 3);  // 0.05 s since the advance at half speed: one frame
}

TEST_F(FluRendererDrawing, FirstDrawCountsTheTimeSinceConstruction)
{
    OXAfluRenderer& r = *load(nullptr);
    EXPECT_EQ(drawAfter(r, 0.1), 0);  // floor(0.1 * 59.88) = 5 frames of 5: round to frame 0
    OXAfluRenderer& s = *load(nullptr);
    EXPECT_EQ(drawAfter(s, 0.07), 4);
    // A pause worth more frames than an int holds still lands inside the take.
    const int frame = drawAfter(s, 1e12);
    EXPECT_GE(frame, 0);
    EXPECT_LT(frame, 5);
}

TEST_F(FluRendererDrawing, DrawsSpheresOnShownMarkersAndUnlitLineStrips)
{
    const Drawn one = capture([] { glutSolidSphere(0.01, 10, 10); });
    ASSERT_GT(one.polygons, 0);

    OXAfluRenderer& r = *load(lineFile("3  l 3 p 1 2 3   l 1 p 3   l 2 p 3 1").c_str());
    r.currentFrame = 2;
    const Drawn drawn = capture([&] {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        r.draw();
        glDisable(GL_LIGHT0);
    });

    // Every marker is in a line, so all three get a sphere around them.
    EXPECT_EQ(drawn.polygons, 3 * one.polygons);
    for (const Vertex& v : drawn.polygonVertices) {
        bool nearOne = false;
        for (int m = 0; m < 3; ++m)
            nearOne |= std::hypot(v.x - (0.1f * m - 0.4f), v.y + 0.2f) < 0.011f;
        EXPECT_TRUE(nearOne) << v.x << " " << v.y;
    }
    // The strips in file order: 1-2-3 as two segments, the one-vertex line
    // as nothing, then 3-1.
    ASSERT_EQ(drawn.segments.size(), 3u);
    const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (int k = 0; k < 3; ++k) {
        expectAt(drawn.segments[k][0], 2, ends[k][0]);
        expectAt(drawn.segments[k][1], 2, ends[k][1]);
    }
    // Lines are unlit and keep the colour they found.
    for (const auto& segment : drawn.segments)
        for (const Vertex& v : segment) {
            EXPECT_NEAR(v.colour[0], 0.25f, 1e-3f);
            EXPECT_NEAR(v.colour[1], 0.5f, 1e-3f);
            EXPECT_NEAR(v.colour[2], 0.75f, 1e-3f);
        }
}

TEST_F(FluRendererDrawing, LeavesTheStateItPromisesAndAppliesThePlacement)
{
    OXAfluRenderer& r = *load(lineFile("1 l 2 p 1 2").c_str());
    r.transform.position = hyperVector(0.05f, 0.0f, 0.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    GLint depth = 0, after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    const Drawn drawn = capture([&] { r.draw(); });
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
    EXPECT_EQ(after, depth);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    for (GLenum face : {GL_FRONT, GL_BACK})
        for (GLenum what : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) {
            GLfloat c[4];
            glGetMaterialfv(face, what, c);
            for (float v : c)
                EXPECT_FLOAT_EQ(v, 0.8f);
        }
    ASSERT_EQ(drawn.segments.size(), 1u);
    expectAt(drawn.segments[0][0], 0, 0, 0.05f);
    expectAt(drawn.segments[0][1], 0, 1, 0.05f);
    EXPECT_EQ(r.currentMarkerPosition(1)[0], r.markerPosition(r.currentFrame, 1)[0]);
}

TEST_F(FluRendererDrawing, NoLinesMeansNothingDrawnButTheTakeStillPlays)
{
    OXAfluRenderer& r = *load(lineFile("0").c_str());
    fakeSeconds += 0.04;
    const Drawn drawn = capture([&] { r.draw(); });
    EXPECT_EQ(drawn.polygons, 0);
    EXPECT_TRUE(drawn.segments.empty());
    EXPECT_EQ(r.currentFrame, 2);
}

TEST_F(FluRendererDrawing, EmptyTakeDrawsNothing)
{
    take = folder.write("empty.flu", "a b 0 c d 3 e f 0");
    OXAfluRenderer& r = *load(nullptr);
    glEnable(GL_TEXTURE_2D);
    fakeSeconds += 1.0;
    const Drawn drawn = capture([&] { r.draw(); });
    EXPECT_EQ(drawn.polygons, 0);
    EXPECT_EQ(r.currentFrame, 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(FluRendererDrawing, PlaysTheRecordedWalk)
{
    REQUIRE_SHARED_FILE(flu, "mocap/walk_60hz.flu");
    REQUIRE_SHARED_FILE(cfg, "mocap/walk_lines.cfg");
    take = flu;
    OXAfluRenderer& r = *load(cfg.c_str());
    ASSERT_TRUE(r.subtractDatum(36));
    r.normalise();
    EXPECT_EQ(r.numLines, 11);
    for (int head = 10; head <= 13; ++head)
        EXPECT_EQ(r.markerShown[head], 0) << head;  // the head is left out
    EXPECT_EQ(r.markerShown[0], 1);
    // One frame per 1/59.88 s, all the way round the take and back to its start.
    int shown = 0;
    for (int i = 0; i < 184; ++i) {
        fakeSeconds += 0.0168;
        const Drawn drawn = capture([&] { r.draw(); });
        shown += drawn.segments.empty() ? 0 : 1;
        ASSERT_EQ(r.currentFrame, (i + 1) % 184);
        const hyperVector a = r.currentMarkerPosition(32), b = r.markerPosition(r.currentFrame, 32);
        EXPECT_EQ(a[0], b[0]);
    }
    EXPECT_EQ(r.currentFrame, 0);
    EXPECT_GT(shown, 0);
}

}  // namespace
