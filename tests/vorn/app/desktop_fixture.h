// Runs the desktop station inside the test process: a scripted 640 x 480
// source, datagrams recorded instead of sent, message boxes recorded (and
// optionally kept "open" by a callback that keeps the event loop going),
// and the user configuration in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "broadcast_message.h"
#include "capture_device.h"
#include "image.h"
#include "message_sink.h"
#include "scripted_image_source.h"
#include "tracking_broadcaster.h"

class CMainFrame;
class CVornApp;
class CVornDoc;

class RecordingSink : public MessageSink {
public:
    void sendMessage(const char* bytes, std::size_t count) override;
    std::vector<TrackingMessage> messages;
};

// A capture device whose dialogs only record what they saw.
class FakeDevice : public CaptureDevice {
public:
    int dialogAvailable(int kind) const override;
    int showDialog(int kind, wxWindow* owner) override;
    std::vector<int> available{3, 4};
    std::vector<int> shown;
    std::vector<bool> capturingWhenShown;
    std::function<void()> whileShown;
};

// A 640 x 480 frame: grey with a bright square whose place depends on `index`.
Image makeFrame(int index, int width = 640, int height = 480);

// Runs the event loop until `condition` holds or `seconds` pass.
bool pumpUntil(const std::function<bool()>& condition, double seconds = 60.0);

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the application; false when its start-up refused to go on.
    // `source` nullptr: no source is found.
    bool startApp(std::unique_ptr<ImageSource> source, bool withDevice = true);
    bool startApp() { return startApp(std::make_unique<ScriptedImageSource>(640, 480)); }

    CMainFrame* frame() const;
    CVornDoc* document() const;
    // Feeds one frame and waits until the station has sent datagrams for it
    // (`more` more than before).
    void feedFrame();
    bool feedUntil(const std::function<bool()>& condition, double seconds = 60.0);
    std::string statusText(int pane) const;
    bool menuChecked(int id) const;
    bool menuEnabled(int id) const;

    std::string dir;
    ScriptedImageSource* source = nullptr;
    FakeDevice* device = nullptr;
    CVornApp* app = nullptr;
    RecordingSink sink;
    std::unique_ptr<TrackingBroadcaster> broadcaster;
    int frameIndex = 0;
    bool appStarted = false;

    static std::vector<std::string> boxes;
    // Called while a recorded message box is "open".
    static std::function<void(const std::string&)> whileBoxOpen;

private:
    static void recordBox(const std::string& text);
};
