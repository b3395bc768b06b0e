// Runs the real mocapview under the test's X display (Xvfb in `make test`)
// and watches it from outside through Xlib: its window, title, picture, and
// how it ends on the quit key.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <utility>

namespace {

using Time = std::chrono::steady_clock;
// Generous: CI is a loaded two-core machine, and the sanitizer build is slow.
const auto patience = std::chrono::seconds(90);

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

// The program as a child process, started in the data folder with GLUT's
// own option placing the window (with no window manager, freeglut would put
// it at (-1, -1), partly off the screen). Its place is clear of the corner
// where the windows of other tests, running at the same time on the same
// display, appear.
class Program {
public:
    Program()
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
            if (out < 0 || err < 0 || chdir(ZEVALON_DATA_DIR) != 0)
                _exit(126);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            execl(MOCAPVIEW_PROGRAM, "mocapview", "-geometry", "640x480+640+500", static_cast<char*>(nullptr));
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
                if (event.type == MapNotify &&
                    windowName(display, event.xmap.window).rfind("test window", 0) == 0)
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

TEST_F(MocapviewProgram, ShowsTheIntroTitlesTheFrameRateGoesFullScreenAndQuitsOnQ)
{
    Program program;
    ASSERT_GT(program.pid, 0);
    const Window window = waitForWindow(program);
    ASSERT_NE(window, static_cast<Window>(None))
        << "no window appeared; stderr: " << program.err();
    EXPECT_EQ(windowName(display, window).rfind("test window", 0), 0u);

    EXPECT_EQ(windowSize(window), std::make_pair(640, 480));

    // Sample the picture with the program stopped, letting it run a little
    // between samples. The scene after the intro is black (the light marker
    // lies behind the camera), so the first frame with a sizeable lit area
    // is an intro frame.
    long lit = 0;
    auto deadline = Time::now() + patience;
    while (Time::now() < deadline && program.running()) {
        program.pause();
        lit = litPixels(display, window, 640, 480);
        program.resume();
        if (lit > 2000)
            break;
        usleep(2000);
    }
    EXPECT_GT(lit, 2000) << "the intro object was never seen";

    std::string title;
    const std::regex titled("test window, fps=[0-9]+\\.[0-9]{3}");
    EXPECT_TRUE(waitUntil(program, [&] {
        title = windowName(display, window);
        return std::regex_match(title, titled);
    })) << "title: " << title;

    // Full screen and back: the frame rate goes to the console meanwhile,
    // and the window returns to its own size, not the screen's.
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

    sendKey(display, window, XK_q);
    waitUntil(program, [] { return false; });
    ASSERT_TRUE(program.ended) << "the program did not end on 'q'";
    EXPECT_EQ(program.exitStatus, 0) << "stderr: " << program.err();
    EXPECT_EQ(program.err(), "");
    // The intro object's progress lines, the frame rates shown while in full
    // screen, and the intro object's deletion at quit.
    const std::regex console(
        "\nInitialising Object\nInitialising Texture\n(Frame Rate=[0-9.e+]+\n)+here\nhere deleted\n");
    EXPECT_TRUE(std::regex_match(program.out(), console)) << "stdout: " << program.out();
    EXPECT_EQ(xErrors, 0);
}

}  // namespace
