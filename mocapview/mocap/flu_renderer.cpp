/*
 * Plays back a take loaded by OXAfluLoader as spheres and poly-lines. The constructor may read a
 * line configuration, which fills `lines` and limits `markerShown` to the markers those lines
 * name. Each draw() first calls advance(), which moves `currentFrame` on by the wall-clock time
 * since the last advance, and only then draws from that frame. The frame is read as three floats
 * per marker, so marker i sits at offset 3 * i. The clock starts in the constructor, so the first
 * draw counts from construction.
 */
#include "flu_renderer.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "fatal.h"

namespace {
const char* const tag = "OXAfluRenderer";
// advance() steps only once more than this has passed; framesPerSecond turns the elapsed time into
// whole frames, e.g. 0.05 s gives floor(0.05 * 59.88) = floor(2.994) = 2 frames.
constexpr double frameInterval = 0.0167;                 // seconds per take frame
constexpr double framesPerSecond = 59.880239520958085;  // 1 / frameInterval

// %g keeps a bad marker number short in the error line, e.g. 3.5 or 1e+06.
std::string numberText(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
}  // namespace

// markerShown starts at 1 for every marker, so without a line file every marker gets a sphere;
// lines holds maxLines slots that readLines overwrites.
OXAfluRenderer::OXAfluRenderer(const char* takeFileName, const char* lineFileName)
    : OXAfluLoader(takeFileName),
      lines(maxLines, hyperVector(0.0f, 0.0f, 0.0f)),
      markerShown(static_cast<std::size_t>(numMarkers), 1)
{
    if (lineFileName != nullptr)
        readLines(lineFileName);
    clock.restart();
}

void OXAfluRenderer::readLines(const char* lineFileName)
{
    std::ifstream in(lineFileName);
    if (!in)
        fatalClassError(tag, "Cant open file", lineFileName);
    long long count = 0;
    if (!(in >> count))
        fatalClassError(tag, "Line count missing or not a number in", lineFileName);
    // The count is checked while still a long long, so a huge value cannot wrap when it is
    // narrowed to int below.
    if (count > maxLines)
        fatalClassError(tag, "Too many lines specified in", lineFileName);
    if (count < 0) {
        const std::string message = "Negative line count " + std::to_string(count) + " in";
        fatalClassError(tag, message.c_str(), lineFileName);
    }
    numLines = static_cast<int>(count);
    for (int i = 0; i < numLines; ++i) {
        in >> std::ws;
        if (in.eof()) {
            const std::string message = "The file ends before line " + std::to_string(i + 1) + " in";
            fatalClassError(tag, message.c_str(), lineFileName);
        }
        in >> lines[static_cast<std::size_t>(i)];
    }
    // Every marker number must name a marker of the take: drawing looks the
    // markers up by it and the marking below writes by it.
    for (int i = 0; i < numLines; ++i) {
        const hyperVector& line = lines[static_cast<std::size_t>(i)];
        for (int k = 0; k < line.size; ++k) {
            const double v = line.data[k];
            // The negated test also rejects NaN. Fractional numbers inside the range pass and are
            // truncated when used, so with 41 markers 1 <= v < 42 is accepted and 2.5 names marker
            // 2.
            if (!(v >= 1.0 && v < static_cast<double>(numMarkers) + 1.0)) {
                const std::string message = "Marker number " + numberText(v) + " in line " +
                                            std::to_string(i + 1) + " is not between 1 and " +
                                            std::to_string(numMarkers) + " in";
                fatalClassError(tag, message.c_str(), lineFileName);
            }
        }
    }
    // Set only after every marker number has passed the check, so draw() never follows an
    // unchecked number.
    linesLoaded = true;
    // Once a configuration is read, only markers named by some line keep a sphere, e.g. a single
    // line {1, 3} shows markers 0 and 2 (0-based).
    for (unsigned char& shown : markerShown)
        shown = 0;
    for (int i = 0; i < numLines; ++i) {
        const hyperVector& line = lines[static_cast<std::size_t>(i)];
        for (int k = 0; k < line.size; ++k)
            markerShown[static_cast<std::size_t>(line.data[k]) - 1] = 1;
    }
}

// When no more than frameInterval has passed, the clock keeps running and the time adds up towards
// the next step.
void OXAfluRenderer::advance()
{
    // Example: t = 0.1 s gives floor(5.988) = 5 steps; with 100 frames and currentFrame 98 the
    // result is (98 + 5) % 100 = 3. Restarting the clock drops the part of a frame left over.
    if (clock.elapsed() > frameInterval) {
        const double t = clock.elapsed();
        // The step is reduced by the frame count before it meets the int, so
        // a very long pause cannot overflow the frame index.
        double steps = std::floor(t * framesPerSecond);
        if (std::isfinite(steps) && steps > 0.0) {
            steps = std::fmod(steps, static_cast<double>(numFrames));
            currentFrame = static_cast<int>((static_cast<long long>(currentFrame) +
                                             static_cast<long long>(steps)) %
                                            numFrames);
        }
        clock.restart();
    }
    // Keeps the index inside the take on every call, even when no step was taken. numFrames must
    // not be 0, which draw() checks first.
    currentFrame %= numFrames;
}

void OXAfluRenderer::draw()
{
    if (numFrames == 0)
        return;  // an empty take has nothing to show and no frame to wrap to
    advance();

    // Texturing is off and the material is grey for the spheres; transform.apply() here is matched
    // by restore() at the end.
    glDisable(GL_TEXTURE_2D);
    const GLfloat grey[4] = {0.8f, 0.8f, 0.8f, 0.8f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, grey);
    transform.apply();

    const float* frame = frames[static_cast<std::size_t>(currentFrame)].data;
    // build() returns at once unless sphereRadius has changed since the last build, so this costs
    // nothing on most frames.
    sphere.build(sphereRadius, 10, 10);
    sphere.begin();
    // Each marker's translation sits inside its own push/pop, so the spheres never add up offsets.
    // Hidden markers are still visited but not drawn.
    for (int i = 0; i < numMarkers; ++i) {
        const float* p = frame + 3 * i;
        glPushMatrix();
        glTranslatef(p[0], p[1], p[2]);
        if (markerShown[static_cast<std::size_t>(i)])
            sphere.draw();
        glPopMatrix();
    }
    sphere.end();
    if (linesLoaded) {
        for (int i = 0; i < numLines; ++i) {
            const hyperVector& line = lines[static_cast<std::size_t>(i)];
            // Lighting is switched off around each strip so the lines are not shaded, and switched
            // back on for whatever is drawn next.
            glDisable(GL_LIGHTING);
            glBegin(GL_LINE_STRIP);
            for (int k = 0; k < line.size; ++k) {
                // Line entries are 1-based floats: truncate, then subtract one to reach the
                // marker's x, y, z in the frame.
                const float* p = frame + 3 * (static_cast<int>(line.data[k]) - 1);
                glVertex3f(p[0], p[1], p[2]);
            }
            glEnd();
            glEnable(GL_LIGHTING);
        }
    }
    transform.restore();
    glEnable(GL_TEXTURE_2D);
}

// Uses the frame that the last draw() advanced to; the position is not advanced again here.
hyperVector OXAfluRenderer::currentMarkerPosition(int marker) const
{
    return markerPosition(currentFrame, marker);
}
