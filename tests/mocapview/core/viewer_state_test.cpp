/*
 * Tests ViewerState's input rules (keys, mouse buttons and drags, reshape, the intro sequence and
 * frame-rate counting) and the process-wide keys handled by globalKeyPressed, without opening a
 * window. ViewerRules puts fakeNow in as the clock so countFrame sees exactly the seconds a test
 * sets. It resets the globals timeScale and spinRequested both before and after each test, so one
 * test's playback changes do not reach another. Most tests make one call, then check the request
 * it returns and the fields it changed.
 */
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <cmath>
#include <string>

#include "clock.h"
#include "global_keys.h"
#include "viewer_state.h"

namespace {

// The time that fakeNow reports; tests set it before each countFrame call.
double fakeSeconds = 0.0;
double fakeNow() { return fakeSeconds; }

// A fresh 640 x 480 "test window" state on a fake clock; puts the
// process-wide playback state back afterwards.
class ViewerRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is swapped in before the state is built: the first frame-rate interval is
        // measured from this 100.0, as the 2 / 1.25 rate later shows.
        fakeSeconds = 100.0;
        setTimeSource(fakeNow);
        timeScale = 1.0;
        spinRequested = false;
        state = new ViewerState("test window", 640, 480);
    }
    void TearDown() override
    {
        delete state;
        setTimeSource(nullptr);
        timeScale = 1.0;
        spinRequested = false;
    }
    // Left (or middle) press at (x0, y0), then one motion to (x1, y1).
    void drag(int button, int x0, int y0, int x1, int y1)
    {
        // The press records the start point. mouseMoved returns true when the motion changed
        // something.
        state->mouseButton(button, GLUT_DOWN, x0, y0);
        EXPECT_TRUE(state->mouseMoved(x1, y1));
    }
    ViewerState* state = nullptr;
};

TEST_F(ViewerRules, StartsAsTheWindowWasOpened)
{
    EXPECT_STREQ(state->title, "test window");
    EXPECT_EQ(state->width, 640);
    EXPECT_EQ(state->height, 480);
    EXPECT_EQ(state->cameraDistance, -2.0f);
    EXPECT_EQ(state->cameraYaw, 0.0f);
    EXPECT_EQ(state->cameraPitch, 0.0f);
    EXPECT_EQ(state->lightYaw, 0);
    EXPECT_EQ(state->lightPitch, 0);
    EXPECT_FALSE(state->fullScreen);
    EXPECT_FALSE(state->leftDragging);
    EXPECT_FALSE(state->middleDragging);
    EXPECT_TRUE(state->smoothShading);
    EXPECT_TRUE(state->lightFollowsCamera);
    EXPECT_EQ(state->introAngle, 90.0f);
    EXPECT_EQ(state->frameCount, 0);
}

TEST(ViewerTitle, IsCutToThirtyCharacters)
{
    // A 40-character title keeps its first 30 characters, and a null title becomes empty.
    ViewerState longTitle("0123456789012345678901234567890123456789", 1, 1);
    EXPECT_STREQ(longTitle.title, "012345678901234567890123456789");
    ViewerState noTitle(nullptr, 1, 1);
    EXPECT_STREQ(noTitle.title, "");
}

TEST(ViewerTitle, ShowsTheRateWithThreeDecimals)
{
    ViewerState state("test window", 640, 480);
    // The rate is rounded to three decimals, 1234.56789 giving 1234.568, and follows the title as
    // stored, cut to 30 characters.
    EXPECT_EQ(state.titleWithRate(60.0), "test window, fps=60.000");
    EXPECT_EQ(state.titleWithRate(1234.56789), "test window, fps=1234.568");
    EXPECT_EQ(state.titleWithRate(0.0), "test window, fps=0.000");
    ViewerState longTitle("0123456789012345678901234567890123456789", 1, 1);
    EXPECT_EQ(longTitle.titleWithRate(7.5), "012345678901234567890123456789, fps=7.500");
}

TEST_F(ViewerRules, ZoomKeysScaleTheDistanceByPowersAndNeverFlipIt)
{
    struct Case {
        unsigned char key;
        double factor;
    };
    // Each press multiplies the distance, so after 500 presses of '+' it is about -2 * 0.00657,
    // near -0.0131, and after 500 of '-' about -289.6. Neither reaches zero or changes sign. The
    // tolerance is relative to allow float rounding over many steps.
    for (const Case c : {Case{'+', 0.99}, Case{'=', 0.99}, Case{'-', 1.01}, Case{'_', 1.01}}) {
        for (int n : {1, 10, 500}) {
            ViewerState s("test window", 640, 480);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(s.keyPressed(c.key), KeyRequest::none);
            const double expected = -2.0 * std::pow(c.factor, n);
            EXPECT_NEAR(s.cameraDistance, expected, std::fabs(expected) * 1e-4)
                << "key " << c.key << " pressed " << n << " times";
            EXPECT_LT(s.cameraDistance, 0.0f);
        }
    }
}

TEST_F(ViewerRules, LeftDragOrbitsTheCameraAndCounterRotatesTheLight)
{
    // Moving right raises the yaw, and moving down lowers the camera pitch. While the light
    // follows the camera, the light gets the opposite of both.
    drag(GLUT_LEFT_BUTTON, 100, 100, 110, 110);  // 10 right, 10 down
    EXPECT_EQ(state->cameraYaw, 10.0f);
    EXPECT_EQ(state->cameraPitch, -10.0f);
    EXPECT_EQ(state->lightYaw, -10);
    EXPECT_EQ(state->lightPitch, 10);
    EXPECT_EQ(state->lastMouseX, 110);
    EXPECT_EQ(state->lastMouseY, 110);
    // Moving from 110 back to 105 is -5, so the yaw drops from 10 to 5.
    EXPECT_TRUE(state->mouseMoved(105, 110));  // each motion counts from the last one
    EXPECT_EQ(state->cameraYaw, 5.0f);
    EXPECT_EQ(state->lightYaw, -5);
}

TEST_F(ViewerRules, CameraAnglesWrapAsTheDragRuleSays)
{
    struct Case {
        float startYaw, startPitch;
        int dx, dy;
        float yaw, pitch;
    };
    const Case cases[] = {
        {355, 0, 10, 0, 5, 0},        // past +360 wraps down
        {350, 0, 10, 0, 360, 0},      // exactly 360 is kept
        {-355, 0, -10, 0, 360, 0},    // past -360 jumps to +360
        {-350, 0, -10, 0, -360, 0},   // exactly -360 is kept
        {0, 355, 0, -10, 0, 5},       // dragging up raises the pitch
        {0, -355, 0, 10, 0, 360},
    };
    // A fresh state for each case keeps wraps from adding up. Each case is one press at (200, 200)
    // and one move by dx, dy.
    for (const Case& c : cases) {
        ViewerState s("test window", 640, 480);
        s.cameraYaw = c.startYaw;
        s.cameraPitch = c.startPitch;
        s.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 200, 200);
        s.mouseMoved(200 + c.dx, 200 + c.dy);
        EXPECT_EQ(s.cameraYaw, c.yaw) << "from yaw " << c.startYaw << " by " << c.dx;
        EXPECT_EQ(s.cameraPitch, c.pitch) << "from pitch " << c.startPitch << " by " << c.dy;
    }
}

// The light angles are ints wrapped with %, which in C++ keeps the sign of the left side. A middle
// drag adds dx to the yaw and dy to the pitch, so (10, -10) takes 355 and -355 to 365 and -365.
TEST_F(ViewerRules, LightAnglesKeepTheSignOfTheirRemainder)
{
    state->lightYaw = 355;
    state->lightPitch = -355;
    drag(GLUT_MIDDLE_BUTTON, 0, 0, 10, -10);
    EXPECT_EQ(state->lightYaw, 5);     // 365 % 360
    EXPECT_EQ(state->lightPitch, -5);  // -365 % 360
    state->lightYaw = -355;
    // A new press at (0, 0); the middle button still counts as held from the first drag.
    drag(GLUT_MIDDLE_BUTTON, 0, 0, -10, 0);
    EXPECT_EQ(state->lightYaw, -5);
}

TEST_F(ViewerRules, LightFollowsOnlyUntilToggledButMiddleDragAlwaysMovesIt)
{
    // 'l' stops the light following the camera and asks for a redisplay.
    EXPECT_EQ(state->keyPressed('l'), KeyRequest::redisplay);
    EXPECT_FALSE(state->lightFollowsCamera);
    drag(GLUT_LEFT_BUTTON, 100, 100, 130, 80);
    EXPECT_EQ(state->cameraYaw, 30.0f);
    EXPECT_EQ(state->lightYaw, 0);
    EXPECT_EQ(state->lightPitch, 0);
    // Releasing the left button leaves only the middle rule for the next drag.
    state->mouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 130, 80);

    // Moving (20, -5) adds directly to the light, unlike the camera, where moving down lowers the
    // pitch.
    drag(GLUT_MIDDLE_BUTTON, 50, 50, 70, 45);
    EXPECT_EQ(state->lightYaw, 20);
    EXPECT_EQ(state->lightPitch, -5);
    EXPECT_EQ(state->cameraYaw, 30.0f);  // the camera stays

    EXPECT_EQ(state->keyPressed('l'), KeyRequest::redisplay);
    EXPECT_TRUE(state->lightFollowsCamera);
}

TEST_F(ViewerRules, WithBothButtonsHeldOnlyTheLeftRuleMovesTheLight)
{
    // Both buttons are held. The light moves only by the left rule's counter-rotation, and no
    // middle-rule change is added.
    state->mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    state->mouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 100);
    EXPECT_TRUE(state->mouseMoved(110, 110));
    EXPECT_EQ(state->cameraYaw, 10.0f);
    EXPECT_EQ(state->lightYaw, -10);  // the middle rule would have added +10 back
    EXPECT_EQ(state->lightPitch, 10);
}

TEST_F(ViewerRules, ButtonsSetDraggingAndTheCursor)
{
    struct Case {
        int button, buttonState;
        CursorRequest cursor;
        bool left, middle;
    };
    // All cases run in turn on one state, so the dragging flags build up. A middle press leaves
    // the left flag set, and the right button changes neither the flags nor the cursor.
    const Case cases[] = {
        {GLUT_LEFT_BUTTON, GLUT_DOWN, CursorRequest::spray, true, false},
        {GLUT_MIDDLE_BUTTON, GLUT_DOWN, CursorRequest::none, true, true},
        {GLUT_RIGHT_BUTTON, GLUT_DOWN, CursorRequest::noChange, true, true},
        {GLUT_LEFT_BUTTON, GLUT_UP, CursorRequest::leftArrow, false, true},
        {GLUT_RIGHT_BUTTON, GLUT_UP, CursorRequest::noChange, false, true},
        {GLUT_MIDDLE_BUTTON, GLUT_UP, CursorRequest::leftArrow, false, false},
    };
    int x = 10;
    for (const Case& c : cases) {
        ++x;
        EXPECT_EQ(state->mouseButton(c.button, c.buttonState, x, 2 * x), c.cursor) << "button " << c.button;
        EXPECT_EQ(state->leftDragging, c.left) << "button " << c.button;
        EXPECT_EQ(state->middleDragging, c.middle) << "button " << c.button;
    }
    // Only presses of the left and middle buttons record the pointer.
    EXPECT_EQ(state->lastMouseX, 12);
    EXPECT_EQ(state->lastMouseY, 24);
    // Both buttons have been released by now, so this motion moves nothing and returns false.
    EXPECT_FALSE(state->mouseMoved(300, 300));  // no button held: nothing moves
    EXPECT_EQ(state->cameraYaw, 0.0f);
    EXPECT_EQ(state->lightYaw, 0);
}

TEST_F(ViewerRules, ReshapeRecordsTheSizeAndKeepsTheAspectWithoutHeight)
{
    EXPECT_DOUBLE_EQ(state->aspect, 640.0 / 480.0);
    // reshaped returns the aspect. A height of 0 keeps the last aspect (2.0) but still stores the
    // width and height it was given.
    EXPECT_DOUBLE_EQ(state->reshaped(800, 400), 2.0);
    EXPECT_DOUBLE_EQ(state->reshaped(800, 0), 2.0);
    EXPECT_EQ(state->width, 800);
    EXPECT_EQ(state->height, 0);
    EXPECT_DOUBLE_EQ(state->reshaped(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(state->reshaped(300, 600), 0.5);
}

TEST_F(ViewerRules, FullScreenKeyTogglesAndReturnsToTheWindowedSize)
{
    // The windowed size is the one current when 'f' is pressed. The full-screen reshape to 1280 x
    // 1024 does not overwrite it.
    state->reshaped(700, 500);
    EXPECT_EQ(state->keyPressed('f'), KeyRequest::enterFullScreen);
    EXPECT_TRUE(state->fullScreen);
    state->reshaped(1280, 1024);  // the screen's size, reported by GLUT
    EXPECT_EQ(state->keyPressed('f'), KeyRequest::leaveFullScreen);
    EXPECT_FALSE(state->fullScreen);
    EXPECT_EQ(state->windowedWidth, 700);
    EXPECT_EQ(state->windowedHeight, 500);
}

TEST_F(ViewerRules, ShadingKeyAlternatesStartingWithSmooth)
{
    EXPECT_EQ(state->keyPressed('s'), KeyRequest::smoothShading);
    EXPECT_EQ(state->keyPressed('s'), KeyRequest::flatShading);
    EXPECT_EQ(state->keyPressed('s'), KeyRequest::smoothShading);
    EXPECT_FALSE(state->smoothShading);
}

TEST_F(ViewerRules, QuitKeysAreEscAndLowerCaseQOnly)
{
    EXPECT_EQ(state->keyPressed(27), KeyRequest::quit);
    EXPECT_EQ(state->keyPressed('q'), KeyRequest::quit);
    // Keys are case-sensitive, and the process-wide keys are not the viewer's.
    for (unsigned char key : {'Q', 'F', 'L', 'S', ' ', '[', ']', 'x', '\r'})
        EXPECT_EQ(state->keyPressed(key), KeyRequest::none) << "key " << int(key);
    // None of the keys above changed any viewer state.
    EXPECT_EQ(state->cameraDistance, -2.0f);
    EXPECT_FALSE(state->fullScreen);
    EXPECT_TRUE(state->smoothShading);
    EXPECT_TRUE(state->lightFollowsCamera);
}

TEST_F(ViewerRules, PlaybackSpeedKeysClampToZeroAndOne)
{
    // The steps are 0.05, so 20 presses reach 0 and the other 5 stay clamped there. Later, 0.98 +
    // 0.05 clamps to 1.0.
    for (int i = 0; i < 25; ++i)
        globalKeyPressed('[');
    EXPECT_EQ(timeScale, 0.0);
    globalKeyPressed(']');
    EXPECT_DOUBLE_EQ(timeScale, 0.05);
    timeScale = 0.98;
    globalKeyPressed(']');
    EXPECT_EQ(timeScale, 1.0);
    globalKeyPressed(']');
    EXPECT_EQ(timeScale, 1.0);
    globalKeyPressed('[');
    EXPECT_DOUBLE_EQ(timeScale, 0.95);
}

TEST_F(ViewerRules, SpaceRequestsASpinAndOtherKeysLeaveTheGlobalsAlone)
{
    // Braces are not the speed keys, and the viewer's own keys do nothing here.
    for (unsigned char key : {'q', '+', 'f', 'l', 's', '{', '}'})
        globalKeyPressed(key);
    EXPECT_FALSE(spinRequested);
    EXPECT_EQ(timeScale, 1.0);
    globalKeyPressed(' ');
    EXPECT_TRUE(spinRequested);
}

TEST_F(ViewerRules, IntroTurnsStandsExplodesAndEndsAfter180Frames)
{
    int frames = 0, turns = 0, explosions = 0, firstExplosion = 0;
    float lastTurnAngle = 0;
    // The loop bound of 400 only guards against an endless intro. Frames 1 to 180 are active.
    // Frames 1 to 90 turn with angle 91 - frame, from 90 down to 1. Frames 142 to 180 explode,
    // which is 39 frames.
    for (int frame = 1; frame <= 400; ++frame) {
        const IntroFrame f = state->nextIntroFrame();
        if (!f.active) {
            EXPECT_EQ(frame, 181) << "the scene is first drawn in frame 181";
            break;
        }
        ++frames;
        if (f.turn) {
            EXPECT_EQ(f.angle, 91.0f - frame);
            ++turns;
            lastTurnAngle = f.angle;
        }
        if (f.explode) {
            if (firstExplosion == 0)
                firstExplosion = frame;
            ++explosions;
        }
    }
    EXPECT_EQ(frames, 180);
    EXPECT_EQ(turns, 90);
    EXPECT_EQ(lastTurnAngle, 1.0f);
    EXPECT_EQ(explosions, 39);
    EXPECT_EQ(firstExplosion, 142);  // angle -51
    // Once the intro is over it stays over.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(state->nextIntroFrame().active) << "there is no way back to the intro";
}

TEST_F(ViewerRules, FrameRateIsReportedAfterMoreThanOneScaledSecond)
{
    // -1 shows that the rate is left untouched whenever countFrame returns false.
    double rate = -1.0;
    fakeSeconds = 100.5;
    EXPECT_FALSE(state->countFrame(rate));
    fakeSeconds = 101.0;  // exactly one second is not more than one
    EXPECT_FALSE(state->countFrame(rate));
    fakeSeconds = 101.25;
    ASSERT_TRUE(state->countFrame(rate));
    EXPECT_DOUBLE_EQ(rate, 2 / 1.25);  // the two frames counted before this one
    EXPECT_EQ(state->frameCount, 1);   // this frame starts the next interval
    // The 60 frames take the clock to 102.25, exactly one second after the report, so none of them
    // reports. At 102.26 the rate is 61 frames (1 + 60) over 1.01 seconds.
    for (int i = 1; i <= 60; ++i) {
        fakeSeconds = 101.25 + i / 60.0;
        EXPECT_FALSE(state->countFrame(rate));
    }
    fakeSeconds = 102.26;
    ASSERT_TRUE(state->countFrame(rate));
    EXPECT_NEAR(rate, 61 / 1.01, 1e-9);
}

TEST_F(ViewerRules, FrameRateStopsWhilePlaybackIsFrozen)
{
    // With a scale of 0 the scaled time never moves, so 100 real seconds bring no report.
    // frameCount still counts every call.
    timeScale = 0.0;
    double rate = -1.0;
    for (int i = 1; i <= 100; ++i) {
        fakeSeconds = 100.0 + i;
        EXPECT_FALSE(state->countFrame(rate));
    }
    EXPECT_EQ(rate, -1.0);
    EXPECT_EQ(state->frameCount, 100);
}

}  // namespace
