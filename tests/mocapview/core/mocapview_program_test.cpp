// Runs the real mocapview under the test's X display (Xvfb in `make test`)
// and watches it from outside through Xlib: its window, title, picture, and
// how it ends on the quit key.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <png.h>
#include <dirent.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <fstream>
#include "shared_data.h"
#include <string>
#include <utility>
#include <vector>

namespace {

using Time = std::chrono::steady_clock;
// Generous: CI is a loaded two-core machine, and the sanitizer build is slow.
const auto patience = std::chrono::seconds(300);

int xErrors = 0;
int countXError(Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

std::string readFile(const std::string& path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The program as a child process, started in a folder (the data folder
// unless told otherwise) with GLUT's
// own option placing the window (with no window manager, freeglut would put
// it at (-1, -1), partly off the screen). Its place is clear of the corner
// where the windows of other tests, running at the same time on the same
// display, appear.
class Program {
public:
    explicit Program(const std::string& folder = ZEVALON_DATA_DIR, std::vector<std::string> extra = {},
                     int left = 640, int top = 500)
        : x(left), y(top)
    {
        char dir[] = "/tmp/mocapview-run-XXXXXX";
        if (mkdtemp(dir) != nullptr)
            logDir = dir;
        outPath = logDir + "/stdout";
        errPath = logDir + "/stderr";
        pid = fork();
        if (pid == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || chdir(folder.c_str()) != 0)
                _exit(126);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            std::vector<std::string> words = {"mocapview", "-geometry",
                                              "640x480+" + std::to_string(x) + "+" + std::to_string(y)};
            words.insert(words.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(MOCAPVIEW_PROGRAM, argv.data());
            _exit(127);
        }
    }
    ~Program()
    {
        if (running()) {
            kill(pid, SIGKILL);
            kill(pid, SIGCONT);
            waitpid(pid, nullptr, 0);
        }
        std::remove(outPath.c_str());
        std::remove(errPath.c_str());
        rmdir(logDir.c_str());
    }
    bool running()
    {
        if (pid <= 0 || ended)
            return false;
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            ended = true;
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return !ended;
    }
    // Stops the program and waits until it is stopped, so that the picture
    // on the screen is a finished frame that stays put while it is read.
    void pause()
    {
        kill(pid, SIGSTOP);
        int status = 0;
        waitpid(pid, &status, WUNTRACED);
    }
    void resume() { kill(pid, SIGCONT); }
    std::string out() const { return readFile(outPath); }
    std::string err() const { return readFile(errPath); }

    // Where the window is asked to appear: tests running at the same time
    // on the same display tell their programs' windows apart by it.
    int x, y;
    pid_t pid = -1;
    bool ended = false;
    int exitStatus = -1;

private:
    std::string logDir = "/tmp";
    std::string outPath, errPath;
};

std::string windowName(Display* display, Window window)
{
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name != nullptr)
        text = name;
    if (name != nullptr)
        XFree(name);
    return text;
}

// Waits for X events until the deadline or until one arrives.
void waitForEvents(Display* display, int milliseconds)
{
    if (XPending(display) > 0)
        return;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, milliseconds);
}

// Pixels of the window's picture that are not the black background.
long litPixels(Display* display, Window window, int width, int height)
{
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    long lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((XGetPixel(image, x, y) & 0xffffff) != 0)
                ++lit;
    XDestroyImage(image);
    return lit;
}

void sendKey(Display* display, Window window, KeySym symbol)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = 320;
    event.xkey.y = 240;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, symbol);
    event.xkey.state = 0;
    event.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, &event);
    event.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, &event);
    XFlush(display);
}

// A private folder holding the shipped data files (linked, not copied) with
// some left out or replaced, removed afterwards.
class DataFolder {
public:
    explicit DataFolder(const std::vector<std::string>& leaveOut = {})
    {
        char pattern[] = "/tmp/mocapview-data-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path = pattern;
        if (DIR* dir = opendir(ZEVALON_DATA_DIR)) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == ".." ||
                    std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end())
                    continue;
                const std::string target = std::string(ZEVALON_DATA_DIR) + "/" + name;
                if (symlink(target.c_str(), (path + "/" + name).c_str()) == 0)
                    files.push_back(name);
            }
            closedir(dir);
        }
    }
    ~DataFolder()
    {
        for (const std::string& f : files)
            unlink((path + "/" + f).c_str());
        rmdir(path.c_str());
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // Copies a file into the folder under a new name.
    bool copyIn(const std::string& source, const std::string& name)
    {
        std::ifstream in(source, std::ios::binary);
        std::ofstream out(path + "/" + name, std::ios::binary);
        out << in.rdbuf();
        files.push_back(name);
        return in.good() && out.good();
    }
    // A file the program writes there, removed with the folder.
    std::string output(const std::string& name)
    {
        files.push_back(name);
        return path + "/" + name;
    }

    std::string path = "/tmp";

private:
    std::vector<std::string> files;
};

// An 8-bit RGB PNG read whole; empty when the file is not one.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

Picture readPng(const std::string& path)
{
    Picture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb = std::move(pixels);
    return picture;
}

// Mean colour and spread of a rectangle of the picture.
struct RegionStats {
    double mean[3] = {0, 0, 0};
    double spread = 0;  // standard deviation of the brightness
    long count = 0;
    long matching = 0;  // pixels for which the predicate held
};

template <typename Predicate>
RegionStats regionStats(const Picture& p, int x0, int y0, int x1, int y1, Predicate predicate)
{
    RegionStats s;
    double sum = 0, squares = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* c = p.at(x, y);
            for (int k = 0; k < 3; ++k)
                s.mean[k] += c[k];
            const double brightness = (c[0] + c[1] + c[2]) / 3.0;
            sum += brightness;
            squares += brightness * brightness;
            s.matching += predicate(c[0], c[1], c[2]) ? 1 : 0;
            ++s.count;
        }
    for (double& m : s.mean)
        m /= static_cast<double>(s.count);
    const double meanBrightness = sum / static_cast<double>(s.count);
    s.spread = std::sqrt(std::max(0.0, squares / static_cast<double>(s.count) - meanBrightness * meanBrightness));
    return s;
}

RegionStats regionStats(const Picture& p, int x0, int y0, int x1, int y1)
{
    return regionStats(p, x0, y0, x1, y1, [](int, int, int) { return false; });
}

// Each text appears in the output after the one before it.
void expectInOrder(const std::string& output, const std::vector<std::string>& texts)
{
    std::size_t from = 0;
    for (const std::string& text : texts) {
        const std::size_t at = output.find(text, from);
        EXPECT_NE(at, std::string::npos) << "\"" << text << "\" missing or out of order in:\n" << output;
        if (at == std::string::npos)
            return;
        from = at + text.size();
    }
}

// The start-up of the whole scene on standard output: the sky built before
// main, the intro object, then the objects of the scene in their order.
const std::vector<std::string> startUpLines = {
    "\nInitialising Object\n",                    // the sky, by static initialisation
    "\nInitialising Object\nInitialising Texture\n",  // the intro
    "Loading texture face_0.bmp\n",
    "Loading texture eye_0.bmp\n",
    "\n.flu file Tov_04.flu opened\n",
    "Data loaded into memory\n",
    "Loading texture reflection.bmp\n",
    "Loading texture 4b.bmp\n",
    "Loading texture sky.bmp\n",
    "\nInitialising Particle Engine\n",
    "Loading texture EXPLO_V_.bmp\n",
    "here\nhere deleted\n",  // the engine's first sprite, replaced by the configuration's
    "Loading texture EXPLO_V_.bmp\n",
};

class MocapviewProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0')
            GTEST_SKIP() << "no X display: run the tests under Xvfb (make test)";
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "cannot open the X display " << name;
        XSetErrorHandler(countXError);
        // Watch the root's children before the program starts, so its
        // window's mapping cannot be missed.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    // The program's top-level window once it is mapped, or None.
    Window waitForWindow(Program& program)
    {
        const auto deadline = Time::now() + patience;
        while (Time::now() < deadline && program.running()) {
            waitForEvents(display, 100);
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                XWindowAttributes attributes;
                if (event.type == MapNotify &&
                    windowName(display, event.xmap.window).rfind("test window", 0) == 0 &&
                    XGetWindowAttributes(display, event.xmap.window, &attributes) &&
                    attributes.x == program.x && attributes.y == program.y)
                    return event.xmap.window;
            }
        }
        return None;
    }
    // Polls the condition, handling X events between polls, until it holds
    // (true) or the program ends or time runs out (false).
    template <typename Condition>
    bool waitUntil(Program& program, Condition condition)
    {
        const auto deadline = Time::now() + patience;
        while (Time::now() < deadline && program.running()) {
            if (condition())
                return true;
            waitForEvents(display, 20);
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
        return false;
    }
    std::pair<int, int> windowSize(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return {0, 0};
        return {attributes.width, attributes.height};
    }
    Display* display = nullptr;
};


TEST_F(MocapviewProgram, ShowsTheIntroThenTheSceneTakesEveryKeyAndQuitsOnQ)
{
    Program program;
    ASSERT_GT(program.pid, 0);
    const Window window = waitForWindow(program);
    ASSERT_NE(window, static_cast<Window>(None)) << "no window appeared; stderr: " << program.err();
    EXPECT_EQ(windowName(display, window).rfind("test window", 0), 0u);
    EXPECT_EQ(windowSize(window), std::make_pair(640, 480));

    std::string title;
    const std::regex titled("test window, fps=[0-9]+\\.[0-9]{3}");
    EXPECT_TRUE(waitUntil(program, [&] {
        title = windowName(display, window);
        return std::regex_match(title, titled);
    })) << "title: " << title;
    // After the intro the scene fills the window.
    EXPECT_TRUE(waitUntil(program, [&] {
        program.pause();
        const long lit = litPixels(display, window, 640, 480);
        program.resume();
        return lit > 640 * 480 * 9 / 10;
    })) << "the scene never filled the window";

    for (KeySym key : {XK_bracketleft, XK_bracketright, XK_plus, XK_minus, XK_l, XK_s, XK_space})
        sendKey(display, window, key);
    // Full screen and back: the frame rate goes to the console meanwhile,
    // and the window returns to its own size.
    const Screen* screen = DefaultScreenOfDisplay(display);
    sendKey(display, window, XK_f);
    EXPECT_TRUE(waitUntil(program, [&] {
        return windowSize(window) == std::make_pair(screen->width, screen->height);
    })) << "full screen never came";
    const std::regex rateLine("(^|\n)Frame Rate=[0-9.e+]+\n");
    EXPECT_TRUE(waitUntil(program, [&] { return std::regex_search(program.out(), rateLine); }))
        << "stdout: " << program.out();
    sendKey(display, window, XK_f);
    EXPECT_TRUE(waitUntil(program, [&] { return windowSize(window) == std::make_pair(640, 480); }))
        << "the window did not return to 640 x 480";
    EXPECT_TRUE(program.running()) << "stderr: " << program.err();

    sendKey(display, window, XK_q);
    waitUntil(program, [] { return false; });
    ASSERT_TRUE(program.ended) << "the program did not end on 'q'";
    EXPECT_EQ(program.exitStatus, 0) << "stderr: " << program.err();
    EXPECT_EQ(program.err(), "");
    const std::string out = program.out();
    expectInOrder(out, startUpLines);
    // At quit: water, terrain, the flame's sprite, the intro object and (at
    // exit) the sky are meshes and say so as they go.
    std::string deletions;
    for (int i = 0; i < 5; ++i)
        deletions += "here\nhere deleted\n";
    EXPECT_TRUE(out.size() >= deletions.size() && out.compare(out.size() - deletions.size(), deletions.size(), deletions) == 0)
        << "stdout ends: " << out.substr(out.size() > 400 ? out.size() - 400 : 0);
    EXPECT_EQ(xErrors, 0);
}

TEST_F(MocapviewProgram, EscapeEndsWithStatusZero)
{
    Program program(ZEVALON_DATA_DIR, {}, 0, 500);
    const Window window = waitForWindow(program);
    ASSERT_NE(window, static_cast<Window>(None)) << "no window appeared; stderr: " << program.err();
    sendKey(display, window, XK_Escape);
    waitUntil(program, [] { return false; });
    ASSERT_TRUE(program.ended) << "the program did not end on Esc";
    EXPECT_EQ(program.exitStatus, 0) << "stderr: " << program.err();
    EXPECT_EQ(program.err(), "");
}

// A picture after the intro, from the camera's start position: sky above,
// terrain across the middle, water below, the flame in front near the centre
// and the figure (spheres and cyan lines) on the water at the right, with the
// head on top. The figure walks round a circle that leads behind the camera,
// so the run keeps animation time by frames, not by the wall clock.
TEST_F(MocapviewProgram, ScreenshotAfterTheIntroShowsEveryObject)
{
    DataFolder folder;
    const std::string shot = folder.output("shot.png");
    Program program(folder.path, {"--frames", "190", "--frame-time", "0.045", "--screenshot", shot}, 0, 0);
    waitUntil(program, [] { return false; });
    ASSERT_TRUE(program.ended);
    ASSERT_EQ(program.exitStatus, 0) << "stderr: " << program.err();
    EXPECT_EQ(program.err(), "");
    EXPECT_TRUE(std::regex_search(program.out(), std::regex("\nframes=190 seconds=[0-9.]+ fps=[0-9.]+\n")))
        << program.out();

    const Picture p = readPng(shot);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);

    const RegionStats sky = regionStats(p, 0, 0, 640, 30);
    EXPECT_GT(sky.mean[2], sky.mean[0] + 30) << "the sky should be blue";
    EXPECT_GT(sky.mean[2], 120);

    const RegionStats ground = regionStats(p, 0, 150, 200, 260);
    EXPECT_GT(ground.mean[1], ground.mean[2]) << "the terrain should be green and brown, not blue";
    EXPECT_GT(ground.spread, 5) << "the terrain should not be uniform";

    const RegionStats water = regionStats(p, 0, 400, 240, 480);
    EXPECT_GT(water.mean[2], water.mean[0]) << "the water should reflect a blue picture";
    EXPECT_GT(water.mean[2], 40);
    EXPECT_GT(water.spread, 3) << "the water should not be uniform";

    const RegionStats flame = regionStats(p, 260, 200, 380, 480, [](int r, int g, int b) {
        return r > 200 && g > 140 && b < r;
    });
    EXPECT_GT(flame.matching, 300) << "no bright flame in front of the centre";

    const RegionStats figure = regionStats(p, 0, 0, 640, 480, [](int r, int g, int b) {
        return r < 120 && g > 150 && b > 150;
    });
    EXPECT_GT(figure.matching, 100) << "no figure lines";
    const RegionStats head = regionStats(p, 400, 60, 500, 150, [](int r, int g, int b) {
        return r > 190 && g > 130 && g < 200 && b > 90 && b < 170 && r - b > 60;
    });
    EXPECT_GT(head.matching, 200) << "no face above the figure";
}

TEST_F(MocapviewProgram, WithoutTheFlameConfigurationEndsWithStatusOneAndNoMessage)
{
    DataFolder folder({"flame2.ope"});
    Program program(folder.path, {}, 0, 0);
    waitUntil(program, [] { return false; });
    ASSERT_TRUE(program.ended);
    EXPECT_EQ(program.exitStatus, 1);
    EXPECT_EQ(program.err(), "");
    const std::string out = program.out();
    expectInOrder(out, {"Loading texture sky.bmp\n", "\nInitialising Particle Engine\n",
                        "Loading texture EXPLO_V_.bmp\n"});
    // After the engine's progress lines only the sky's destruction at exit.
    EXPECT_TRUE(std::regex_search(out, std::regex("Calculating Mip Maps\nhere\nhere deleted\n$"))) << out;
}

TEST_F(MocapviewProgram, WithoutTheTakeEndsWithTheLoadersMessageAfterTheHeadAndEyes)
{
    DataFolder folder({"Tov_04.flu"});
    Program program(folder.path, {}, 640, 0);
    waitUntil(program, [] { return false; });
    ASSERT_TRUE(program.ended);
    EXPECT_EQ(program.exitStatus, 1);
    EXPECT_EQ(program.err(), "OXAfluLoader, error - Cant open flu file Tov_04.flu\n");
    const std::string out = program.out();
    expectInOrder(out, {"Loading texture face_0.bmp\n", "Loading texture eye_0.bmp\n"});
    EXPECT_EQ(out.find(".flu file"), std::string::npos);
    EXPECT_EQ(out.find("reflection.bmp"), std::string::npos);
}

// The recorded walk in the whole scene, under the shipped take's names.
TEST_F(MocapviewProgram, PlaysTheRecordedWalk)
{
    REQUIRE_SHARED_FILE(take, "mocap/walk_60hz.flu");
    REQUIRE_SHARED_FILE(lines, "mocap/walk_lines.cfg");
    DataFolder folder({"Tov_04.flu", "Tov_lines_no_head.cfg"});
    ASSERT_TRUE(folder.copyIn(take, "Tov_04.flu"));
    ASSERT_TRUE(folder.copyIn(lines, "Tov_lines_no_head.cfg"));
    const std::string shot = folder.output("walk.png");
    Program program(folder.path, {"--frames", "240", "--frame-time", "0.045", "--screenshot", shot}, 640, 0);
    waitUntil(program, [] { return false; });
    ASSERT_TRUE(program.ended);
    ASSERT_EQ(program.exitStatus, 0) << "stderr: " << program.err();
    EXPECT_EQ(program.err(), "");
    EXPECT_NE(program.out().find("Trajectory data for 41 markers over 184 frames\n"), std::string::npos);
    const Picture p = readPng(shot);
    ASSERT_EQ(p.width, 640);
    const RegionStats figure = regionStats(p, 0, 0, 640, 480, [](int r, int g, int b) {
        return r < 120 && g > 150 && b > 150;
    });
    EXPECT_GT(figure.matching, 100) << "no figure lines";
}

}  // namespace
