/*
 * Fixture for tests that run the whole desktop application inside the test process. SetUp resets
 * the global settings, sends message boxes to recordBox and connects a broadcaster whose messages
 * RecordingSink parses and keeps. startApp then builds the application with a scripted image
 * source and, by default, a fake capture device. frame, document, feedFrame and feedUntil need a
 * started application. feedUntil drives the tracker by feeding synthetic frames while it pumps the
 * event loop. TearDown closes the main window and tears down the toolkit.
 */
#include "desktop_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <wx/menu.h>
#include <wx/statusbr.h>

#include <chrono>
#include <thread>

#include "child_process.h"
#include "main_frame.h"
#include "message_box.h"
#include "tracker.h"
#include "tracker_settings.h"
#include "vorn_app.h"
#include "vorn_doc.h"

// Static so that recordBox, passed as a plain handler, can reach them.
std::vector<std::string> DesktopTest::boxes;
std::function<void(const std::string&)> DesktopTest::whileBoxOpen;

// Each broadcast message must parse. A failure is reported with the parser's reason, and the
// message is still stored, so counts keep moving.
void RecordingSink::sendMessage(const char* bytes, std::size_t count)
{
    TrackingMessage m;
    std::string problem;
    EXPECT_TRUE(parseTrackingMessage(bytes, count, m, problem)) << problem;
    messages.push_back(m);
}

// Returns 0 when the kind is in available and 1 otherwise, the same convention the GStreamer
// device tests check.
int FakeDevice::dialogAvailable(int kind) const
{
    for (int k : available)
        if (k == kind)
            return 0;
    return 1;
}

// Records the dialog kind and whether the current document was capturing at that moment, then runs
// the optional hook. It always reports success.
int FakeDevice::showDialog(int kind, wxWindow*)
{
    shown.push_back(kind);
    CVornDoc* doc = nullptr;
    if (auto* a = dynamic_cast<CVornApp*>(wxTheApp))
        if (a->docManager() != nullptr)
            doc = dynamic_cast<CVornDoc*>(a->docManager()->GetCurrentDocument());
    capturingWhenShown.push_back(doc != nullptr && doc->isCapturing());
    if (whileShown)
        whileShown();
    return 0;
}

// Fills a frame with a grey-blue background and an 80-pixel yellow square whose corner moves with
// index: frame 0 puts it at (100, 100) and frame 1 at (107, 103). x wraps over 300 pixels and y
// over 200. Only the first three of each pixel's four bytes are written.
Image makeFrame(int index, int width, int height)
{
    Image frame = Image::allocate(width, height);
    std::uint8_t* p = frame.pixels();
    const int sx = 100 + (index * 7) % 300;
    const int sy = 100 + (index * 3) % 200;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inSquare = x >= sx && x < sx + 80 && y >= sy && y < sy + 80;
            std::uint8_t* px = p + (static_cast<std::size_t>(y) * width + x) * 4;
            px[0] = inSquare ? 240 : 90;
            px[1] = inSquare ? 220 : 100;
            px[2] = inSquare ? 30 : 110;
        }
    return frame;
}

bool pumpUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is checked before each round, so a true condition returns at once without
    // pumping.
    while (!condition()) {
        // Returns false on the first check after the deadline, even if the condition would soon be
        // true.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void DesktopTest::recordBox(const std::string& text)
{
    // The hook runs before the handler returns, while the caller still waits on its box.
    boxes.push_back(text);
    if (whileBoxOpen)
        whileBoxOpen(text);
}

void DesktopTest::SetUp()
{
    // Skips before making the directory, so TearDown sees an empty dir and does nothing.
    if (getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display (run under Xvfb)";
    dir = makeTemporaryDirectory();
    ASSERT_FALSE(dir.empty());
    // The configuration folder and the working folder both point into the temporary directory, so
    // the application's settings and files stay there.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Settings and tracker state start afresh, as in a new process.
    resetTrackerState();
    resetTrackerSettings();
    boxes.clear();
    whileBoxOpen = nullptr;
    setMessageBoxHandler(recordBox);
    // Operator messages go to the same recorded boxes.
    routeOperatorMessagesToMessageBox();
    broadcaster = std::make_unique<TrackingBroadcaster>(sink);
    connectBroadcaster(broadcaster.get());
}

void DesktopTest::TearDown()
{
    // An empty dir means SetUp stopped early, so there is nothing to undo.
    if (dir.empty())
        return;
    whileBoxOpen = nullptr;
    if (app != nullptr) {
        if (appStarted) {
            // Closing the top window lets the application shut down as a user would, and the loop
            // pumps up to 60 s until it is gone.
            if (wxWindow* top = wxTheApp->GetTopWindow())
                top->Close(true);
            pumpUntil([] { return wxTheApp->GetTopWindow() == nullptr; }, 60.0);
        }
        app->OnExit();
        wxEntryCleanup();
        app = nullptr;
    }
    connectBroadcaster(nullptr);
    setMessageBoxHandler(nullptr);
    // The working folder is left before removal so that it is not in use; a failure is ignored.
    if (chdir("/") != 0) {
    }
    removeDirectory(dir);
}

bool DesktopTest::startApp(std::unique_ptr<ImageSource> imageSource, bool withDevice)
{
    // Stays null when the source is not a ScriptedImageSource.
    source = dynamic_cast<ScriptedImageSource*>(imageSource.get());
    auto fake = withDevice ? std::make_unique<FakeDevice>() : nullptr;
    device = fake.get();
    // The pair is held in a shared object because the factory lambda must be copyable, while the
    // source and device are move-only; the lambda moves them out when called.
    auto shared = std::make_shared<FoundSource>();
    shared->source = std::move(imageSource);
    shared->device = std::move(fake);
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char* argv[] = {name, nullptr};
    // On a loaded machine the display can refuse a connection now and then;
    // a failed start deletes the application object, so each try makes one.
    const bool started = waitFor(
        [&] {
            app = new CVornApp([shared] { return std::move(*shared); });
            wxApp::SetInstance(app);
            if (wxEntryStart(argc, argv))
                return true;
            // The failed start deleted the application, so the pointer is dropped before the next
            // try.
            app = nullptr;
            return false;
        },
        30.0);
    if (!started) {
        ADD_FAILURE() << "the toolkit did not start (no display?)";
        return false;
    }
    // Initialisation runs only after the toolkit has started; the main frame must then be shown
    // within 30 s.
    appStarted = app->CallOnInit();
    if (appStarted)
        pumpUntil([this] { return frame() != nullptr && frame()->IsShown(); }, 30.0);
    return appStarted;
}

CMainFrame* DesktopTest::frame() const
{
    return app != nullptr ? app->mainFrame() : nullptr;
}

CVornDoc* DesktopTest::document() const
{
    if (app == nullptr || app->docManager() == nullptr)
        return nullptr;
    return dynamic_cast<CVornDoc*>(app->docManager()->GetCurrentDocument());
}

void DesktopTest::feedFrame()
{
    // Each fed frame gets the next index, so the square moves from frame to frame.
    source->feed(makeFrame(frameIndex++));
}

bool DesktopTest::feedUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // A frame is fed only when the source has none pending. The loop then pumps up to 50 ms for
    // the frame to be taken, and 10 ms more so its effects can arrive.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (source->pending() == 0)
            feedFrame();
        pumpUntil([this] { return source->pending() == 0; }, 0.05);
        // A condition that is never true just pumps events for the given time.
        pumpUntil([] { return false; }, 0.01);
    }
    return true;
}

std::string DesktopTest::statusText(int pane) const
{
    return frame()->GetStatusBar()->GetStatusText(pane).ToStdString();
}

bool DesktopTest::menuChecked(int id) const
{
    // Update-UI handlers set check marks, so they run before the item is read.
    frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxMenuItem* item = frame()->GetMenuBar()->FindItem(id);
    return item != nullptr && item->IsCheckable() && item->IsChecked();
}

bool DesktopTest::menuEnabled(int id) const
{
    wxMenuBar* bar = frame()->GetMenuBar();
    // Menu state is brought up to date as a menu opens.
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        bar->GetMenu(i)->UpdateUI(frame());
    // An id missing from the menus counts as disabled.
    wxMenuItem* item = bar->FindItem(id);
    return item != nullptr && item->IsEnabled();
}
