// Everything the viewer decides on its own, without a window: the camera,
// light and zoom rules of the keys and the mouse, the reshape rule, the
// intro's frame sequence and the frame-rate meter. Each rule changes the
// state and answers what the window must do; the GLUT layer (viewer.cpp)
// only carries that out, so the rules are tested without a display.
#pragma once

#include <string>

#include "clock.h"

// What a viewer key asks of the window.
enum class KeyRequest {
    none,
    quit,              // destroy the viewer, end with status 0
    redisplay,         // state changed; draw again
    enterFullScreen,   // glutFullScreen, then redisplay
    leaveFullScreen,   // back to windowedWidth x windowedHeight, then redisplay
    smoothShading,     // glShadeModel(GL_SMOOTH), then redisplay
    flatShading,       // glShadeModel(GL_FLAT), then redisplay
};

// The cursor a mouse button asks for; noChange for buttons the viewer ignores.
enum class CursorRequest { noChange, spray, none, leftArrow };

// What the display does for one intro frame.
struct IntroFrame {
    bool active = false;   // the intro object is drawn instead of the scene
    bool explode = false;  // run one explode step on the intro object first
    bool turn = false;     // turn the object about the vertical axis by `angle`
    float angle = 0.0f;    // degrees
};

class ViewerState {
public:
    static const int titleLength = 30;

    int width;
    int height;
    bool fullScreen = false;
    char title[titleLength + 1];
    bool leftDragging = false;
    bool middleDragging = false;
    int lastMouseX = 0;
    int lastMouseY = 0;
    int lightPitch = 0;  // degrees, kept in (-360, 360)
    int lightYaw = 0;
    float cameraPitch = 0.0f;  // degrees
    float cameraYaw = 0.0f;
    float cameraDistance = -2.0f;  // negative: the scene lies in front of the eye
    bool smoothShading = true;     // the model the next 's' selects
    bool lightFollowsCamera = true;
    bool cullBackFaces = true;
    float introAngle = 90.0f;  // the intro runs while this is above -90
    Clock frameClock;          // frame-rate interval, scaled by timeScale
    int frameCount = 0;        // frames since the last frame-rate display

    // The size of the window before it went full screen: leaving full screen
    // goes back to it. The last reshape cannot serve, since in full screen
    // it records the screen's size.
    int windowedWidth;
    int windowedHeight;
    // Aspect ratio of the projection; kept when a reshape reports height 0.
    double aspect;

    // title is cut to titleLength characters; null is taken as empty.
    ViewerState(const char* title, int width, int height);

    // The viewer's own keys (Esc, q, +, =, -, _, f, l, s); others do nothing.
    KeyRequest keyPressed(unsigned char key);
    // GLUT button and state codes; x, y are the pointer position.
    CursorRequest mouseButton(int button, int state, int x, int y);
    // Pointer moved with a button held; true when the view must be redrawn.
    bool mouseMoved(int x, int y);
    // Records the new size and answers the projection's aspect ratio.
    double reshaped(int w, int h);
    // Advances the intro by one frame and says what to draw.
    IntroFrame nextIntroFrame();
    // Counts one displayed frame. Answers true, with the rate in frames per
    // second, when more than one (scaled) second has passed since the last
    // report.
    bool countFrame(double& rate);
    // The window title that shows a measured rate: "<title>, fps=<rate>".
    std::string titleWithRate(double rate) const;
};

