/*
 * Implements the viewer's window-free rules as methods that edit ViewerState fields and return a
 * request code. A mouseButton press records the position that mouseMoved measures each drag from,
 * so every drag starts with a press. On entering full screen, keyPressed saves the windowed size
 * that leaving restores. nextIntroFrame lowers introAngle by one degree per call, and countFrame
 * pairs frameCount with frameClock.
 */
#include "viewer_state.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>

ViewerState::ViewerState(const char* text, int w, int h)
    : width(w), height(h), windowedWidth(w), windowedHeight(h),
      aspect(w > 0 && h > 0 ? static_cast<double>(w) / h : 1.0)
{
    std::snprintf(title, sizeof title, "%s", text ? text : "");
}

KeyRequest ViewerState::keyPressed(unsigned char key)
{
    switch (key) {
    case 27:
    case 'q':
        return KeyRequest::quit;
    case '+':
    case '=':
        // Each press brings the eye 1% closer: a distance of -2.0 becomes -1.98.
        cameraDistance *= 0.99;
        return KeyRequest::none;
    case '-':
    case '_':
        cameraDistance *= 1.01;
        return KeyRequest::none;
    case 'f':
        fullScreen = !fullScreen;
        // The size is saved only on entering, before a reshape can report the screen's size.
        if (fullScreen) {
            windowedWidth = width;
            windowedHeight = height;
            return KeyRequest::enterFullScreen;
        }
        return KeyRequest::leaveFullScreen;
    case 'l':
        lightFollowsCamera = !lightFollowsCamera;
        return KeyRequest::redisplay;
    case 's': {
        // The model is chosen before the flag flips, so the first press
        // selects smooth shading, which is already in force.
        const KeyRequest request = smoothShading ? KeyRequest::smoothShading : KeyRequest::flatShading;
        smoothShading = !smoothShading;
        return request;
    }
    default:
        return KeyRequest::none;
    }
}

CursorRequest ViewerState::mouseButton(int button, int state, int x, int y)
{
    const bool pressed = state == GLUT_DOWN;
    if (button == GLUT_LEFT_BUTTON) {
        // Releasing a button ends its drag and restores the arrow cursor.
        leftDragging = pressed;
        if (!pressed)
            return CursorRequest::leftArrow;
        lastMouseX = x;
        lastMouseY = y;
        return CursorRequest::spray;
    }
    if (button == GLUT_MIDDLE_BUTTON) {
        middleDragging = pressed;
        if (!pressed)
            return CursorRequest::leftArrow;
        lastMouseX = x;
        lastMouseY = y;
        return CursorRequest::none;
    }
    return CursorRequest::noChange;
}

bool ViewerState::mouseMoved(int x, int y)
{
    bool redraw = false;
    if (leftDragging) {
        cameraYaw += x - lastMouseX;
        cameraPitch -= y - lastMouseY;
        // Yaw or pitch above 360 loses one full turn, so 365 becomes 5.
        if (cameraYaw > 360)
            cameraYaw -= 360;
        if (cameraPitch > 360)
            cameraPitch -= 360;
        if (cameraYaw < -360)
            cameraYaw = 360;
        if (cameraPitch < -360)
            cameraPitch = 360;
        if (lightFollowsCamera) {
            // The light turns against the camera, so it stays put in the view.
            lightYaw = (lastMouseX - x + lightYaw) % 360;
            lightPitch = (y - lastMouseY + lightPitch) % 360;
        }
        lastMouseX = x;
        lastMouseY = y;
        redraw = true;
    }
    if (middleDragging) {
        // A middle-button drag turns only the light, never the camera.
        lightYaw = (lightYaw + x - lastMouseX) % 360;
        lightPitch = (y - lastMouseY + lightPitch) % 360;
        lastMouseX = x;
        lastMouseY = y;
        redraw = true;
    }
    return redraw;
}

double ViewerState::reshaped(int w, int h)
{
    width = w;
    height = h;
    // A window with no height (or width) has no aspect ratio of its own:
    // keep projecting as before rather than dividing by zero.
    if (w > 0 && h > 0)
        aspect = static_cast<double>(w) / h;
    return aspect;
}

IntroFrame ViewerState::nextIntroFrame()
{
    IntroFrame frame;
    // From 90, the object turns on 90 frames (90 down to 1), then holds still, and explodes below
    // -50 (-51 to -89). The intro lasts 180 frames in all.
    if (introAngle > -90) {
        frame.active = true;
        frame.explode = introAngle < -50;
        frame.turn = introAngle > 0;
        frame.angle = frame.turn ? introAngle : 0.0f;
        introAngle -= 1;
    }
    return frame;
}

bool ViewerState::countFrame(double& rate)
{
    bool due = false;
    if (frameClock.elapsed() > 1.0) {
        rate = frameCount / frameClock.restart();
        frameCount = 0;
        due = true;
    }
    // The frame is counted after any reset, so it starts the new interval.
    ++frameCount;
    return due;
}

std::string ViewerState::titleWithRate(double rate) const
{
    // The first call only measures the length. The buffer gets one extra byte for the terminator
    // that snprintf writes, and is then trimmed to n characters.
    const int n = std::snprintf(nullptr, 0, "%s, fps=%.3f", title, rate);
    if (n < 0)
        return title;
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), "%s, fps=%.3f", title, rate);
    text.resize(static_cast<std::size_t>(n));
    return text;
}
