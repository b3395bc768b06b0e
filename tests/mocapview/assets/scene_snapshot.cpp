/*
 * Renders test scenes into a hidden GLUT window with the viewer's lighting, reads the frame back
 * into a Snapshot and writes it as a PNG under the screenshot folder. A SnapshotWindow is used as
 * construct, then begin, then draw, then finish. The constructor sets projection and light state,
 * begin clears and places the camera, and finish reads the back buffer and flips it to
 * top-row-first order. Snapshot's counters summarise the pixels, and destroying the window makes
 * the previous one current again.
 */
#include "scene_snapshot.h"

#include "viewer.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define HAVE_LSAN_INTERFACE 1
#endif

namespace {
bool savePng(const std::string& path, const Snapshot& s)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp, which frees its structs, closes the
    // file and returns false.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, s.width, s.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s.height; ++y)
        png_write_row(png, const_cast<png_bytep>(s.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}
}  // namespace

int Snapshot::litPixels(int level) const
{
    int n = 0;
    // A pixel is lit when any channel exceeds level; the bound stops at the last whole pixel.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > level || rgb[i + 1] > level || rgb[i + 2] > level)
            ++n;
    return n;
}

double Snapshot::meanOfLit(int channel, int level) const
{
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > level || rgb[i + 1] > level || rgb[i + 2] > level) {
            sum += rgb[i + channel];
            ++n;
        }
    // Returns 0 when no pixel is lit, instead of dividing by zero.
    return n ? sum / n : 0.0;
}

int Snapshot::distinctColours() const
{
    std::set<int> colours;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        colours.insert((rgb[i] >> 3) << 10 | (rgb[i + 1] >> 3) << 5 | (rgb[i + 2] >> 3));
    return static_cast<int>(colours.size());
}

std::string screenshotPath(const std::string& name)
{
    // The result is ignored, so an existing folder is fine.
    mkdir(ZEVALON_SCREENSHOT_DIR, 0755);
    return std::string(ZEVALON_SCREENSHOT_DIR) + "/" + name + ".png";
}

SnapshotWindow::SnapshotWindow(int w, int h) : width(w), height(h)
{
    // Saved so the destructor can make that window current again.
    previous = glutGetWindow();
    {
#ifdef HAVE_LSAN_INTERFACE
        __lsan::ScopedDisabler driverAllocations;
#endif
        glutInitWindowSize(width, height);
        window = glutCreateWindow("snapshot");
        glutHideWindow();
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 40 degree vertical view with near 1 and far 100, the field the intro test assumes.
    gluPerspective(40.0, static_cast<double>(width) / height, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The viewer's light and depth state.
    applyViewerLight();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glShadeModel(GL_SMOOTH);
}

SnapshotWindow::~SnapshotWindow()
{
    glutDestroyWindow(window);
    if (previous != 0)
        glutSetWindow(previous);
}

void SnapshotWindow::begin(float distance, float pitch, float yaw)
{
    glutSetWindow(window);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -distance);
    glRotated(-pitch, 1, 0, 0);
    glRotated(yaw, 0, 1, 0);
    const GLfloat lightPosition[] = {30.0f, 70.0f, 100.0f, 1.0f};
    // Set after the camera transform, so the light is fixed in the scene, not to the camera.
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
}

Snapshot SnapshotWindow::finish(const std::string& name)
{
    glFinish();
    Snapshot s;
    s.width = width;
    s.height = height;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the back buffer, where drawing went, since no swap happens before the read.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    s.rgb.resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::copy(raw.begin() + (height - 1 - y) * row, raw.begin() + (height - y) * row, s.rgb.begin() + y * row);
    // A failed save is not reported; the snapshot is returned all the same.
    savePng(screenshotPath(name), s);
    return s;
}
