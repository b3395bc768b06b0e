// The control panel: its layout, its buttons' effects on the tracker's
// settings, the calibration sequence and the emotion configuration.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/statbox.h>

#include <fstream>

#include "control_panel.h"
#include "desktop_fixture.h"
#include "desktop_ids.h"
#include "main_frame.h"
#include "message_box.h"
#include "station_controls.h"
#include "tracker.h"
#include "tracker_settings.h"
#include "vorn_app.h"

namespace {

// Builds the button's command event with the button as its source and sends it through the panel's
// handler at once, so its effect is visible as soon as this returns.
void click(wxDialog& panel, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(panel.FindWindow(id));
    panel.GetEventHandler()->ProcessEvent(event);
}

// Positions and sizes are in dialog units, and the panel converts them to pixels before each
// comparison.
struct ControlSpec {
    int id;
    const char* caption;
    int x, y, w, h;
};

// id 1 is the Close button; the other entries use the panel's own command ids.
const ControlSpec buttons[] = {
    {1, "Close Control Panel", 64, 177, 73, 14},  {1006, "Start/Stop", 20, 28, 40, 16},
    {1005, "Reinitialise", 20, 47, 40, 16},       {1000, "Box", 84, 28, 38, 14},
    {1001, "Cross", 84, 46, 38, 14},              {1002, "binary", 84, 62, 38, 14},
    {1003, "Reload Config", 42, 104, 56, 16},     {1004, "Emotions on/off", 41, 122, 56, 16},
    {1007, "CALIBRATE", 42, 152, 56, 16},
};

// Group boxes carry no id, so they are matched by label.
const ControlSpec groups[] = {
    {-1, "Segmentation", 13, 14, 54, 71},
    {-1, "Draw Type", 75, 14, 54, 71},
    {-1, "Emotions", 37, 90, 66, 55},
};

TEST_F(DesktopTest, PanelHasEveryControlWhereItBelongs)
{
    ASSERT_TRUE(startApp());
    CControlPanel panel(frame());
    EXPECT_EQ(panel.GetTitle(), "Zevalon Vision Controls");
    EXPECT_EQ(panel.GetId(), 100);
    // The client area must be 151 by 198 dialog units.
    EXPECT_EQ(panel.GetClientSize(), panel.ConvertDialogToPixels(wxSize(151, 198)));
    for (const ControlSpec& c : buttons) {
        auto* button = dynamic_cast<wxButton*>(panel.FindWindow(c.id));
        ASSERT_NE(button, nullptr) << c.caption;
        EXPECT_EQ(button->GetLabel(), c.caption);
        EXPECT_EQ(button->GetPosition(), panel.ConvertDialogToPixels(wxPoint(c.x, c.y))) << c.caption;
        EXPECT_EQ(button->GetSize(), panel.ConvertDialogToPixels(wxSize(c.w, c.h))) << c.caption;
        // Every button is enabled except the one with id idReloadConfig.
        EXPECT_EQ(button->IsEnabled(), c.id != idReloadConfig) << c.caption;
    }
    int found = 0;
    for (wxWindow* child : panel.GetChildren()) {
        auto* box = dynamic_cast<wxStaticBox*>(child);
        if (box == nullptr)
            continue;
        for (const ControlSpec& g : groups)
            if (box->GetLabel() == g.caption) {
                ++found;
                EXPECT_EQ(box->GetPosition(), panel.ConvertDialogToPixels(wxPoint(g.x, g.y)));
                EXPECT_EQ(box->GetSize(), panel.ConvertDialogToPixels(wxSize(g.w, g.h)));
            }
    }
    // Exactly three static boxes must match the group labels; a duplicate label would raise the
    // count.
    EXPECT_EQ(found, 3);
}

TEST_F(DesktopTest, ToggleButtonsRestoreTheirSettingAfterTwoClicks)
{
    ASSERT_TRUE(startApp());
    CControlPanel panel(frame());
    struct Case {
        int id;
        bool* setting;
    } cases[] = {{idStartStop, &processingEnabled},
                 {idBox, &drawBoxes},
                 {idCross, &drawCross},
                 {idBinary, &drawBinary},
                 {idEmotionsOnOff, &emotionsEnabled}};
    // Each toggle must flip its flag on the first click and restore it on the second; the loop
    // ends with every flag as it started.
    for (const Case& c : cases) {
        const bool before = *c.setting;
        click(panel, c.id);
        EXPECT_NE(*c.setting, before) << c.id;
        click(panel, c.id);
        EXPECT_EQ(*c.setting, before) << c.id;
    }
    // "Start/Stop" and the tool bar's "Vision On\Off" undo each other.
    click(panel, idStartStop);
    // processingEnabled starts true, so one click turns processing off.
    EXPECT_FALSE(processingEnabled);
    // The frame's tool event is sent to show that it flips the same flag back.
    wxCommandEvent tool(wxEVT_TOOL, idVisionOnOff);
    frame()->GetEventHandler()->ProcessEvent(tool);
    EXPECT_TRUE(processingEnabled);
}

TEST_F(DesktopTest, TwoReinitialiseClicksBeforeAFrameGiveOneRebuild)
{
    ASSERT_TRUE(startApp());
    CControlPanel panel(frame());
    click(panel, idReinitialise);
    click(panel, idReinitialise);
    // Two clicks leave one set flag.
    EXPECT_TRUE(reinitialiseRequested);
    const std::size_t before = sink.messages.size();
    // A new broadcast message shows that a frame went through the tracker.
    ASSERT_TRUE(feedUntil([&] { return sink.messages.size() > before; }));
    // A flag, not a count: the first frame rebuilt once and cleared it.
    EXPECT_FALSE(reinitialiseRequested);
}

TEST_F(DesktopTest, ClosingThePanelByItsTitleBarChangesNothing)
{
    ASSERT_TRUE(startApp());
    // Every setting the panel can change is recorded before the panel opens.
    const bool settings[] = {processingEnabled, reinitialiseRequested, emotionsEnabled,
                             drawBinary, drawCross, drawBoxes};
    const std::int32_t mode = calibrationMode;
    const std::uint32_t size = minRegionSize;
    int result = 0;
    // ShowModal does not return until the dialog ends, so the close is queued to run inside its
    // modal loop.
    wxTheApp->CallAfter([&] {
        wxWindow* panel = wxWindow::FindWindowById(controlPanelTemplate);
        ASSERT_NE(panel, nullptr);
        panel->Close();  // what the title-bar button sends
    });
    {
        CControlPanel panel(frame());
        result = panel.ShowModal();
    }
    // Closing by the title bar ends the modal loop with wxID_CANCEL.
    EXPECT_EQ(result, wxID_CANCEL);
    const bool after[] = {processingEnabled, reinitialiseRequested, emotionsEnabled,
                          drawBinary, drawCross, drawBoxes};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(after[i], settings[i]) << i;
    EXPECT_EQ(calibrationMode, mode);
    EXPECT_EQ(minRegionSize, size);
}

TEST_F(DesktopTest, CalibrationBroadcastsEachStepWhileItsBoxIsOpen)
{
    ASSERT_TRUE(startApp());
    // Calibration must turn processing back on even though it starts off.
    processingEnabled = false;  // it must end on even so
    std::vector<int> modeSeenWithBox;
    // The hook runs while each message box is shown. For a nonzero calibration mode, it feeds
    // frames until a broadcast carries that mode, so each step is known to be broadcast while its
    // box is open.
    whileBoxOpen = [&](const std::string&) {
        const int mode = calibrationMode;
        // Mode 0 means the closing box after calibration, where no step is expected.
        if (mode == 0)
            return;
        const std::size_t before = sink.messages.size();
        const bool seen = feedUntil([&] {
            for (std::size_t i = before; i < sink.messages.size(); ++i)
                if (sink.messages[i].mode == mode)
                    return true;
            return false;
        });
        if (seen)
            modeSeenWithBox.push_back(mode);
    };
    CControlPanel panel(frame());
    click(panel, idCalibrate);
    // Each of the three steps must be seen with its own box open, in order.
    EXPECT_EQ(modeSeenWithBox, (std::vector<int>{1, 2, 3}));
    // The boxes are three steps plus the closing box, and each text is compared exactly.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0],
              "Calibrate Center (1)\nYou should see a cross drawn in the video window\n"
              "Using the mouse on the graphics machine please\nturn the head to look in the "
              "direction of the cross,\nthen click OK");
    EXPECT_EQ(boxes[1],
              "Calibrate Horizontal (2)\nYou should see a cross drawn in the video window\n"
              "Using the mouse on the graphics machine pleas\nturn the head to look in the "
              "direction of the cross,\nthen click OK");
    EXPECT_EQ(boxes[2],
              "Calibrate Vertical (3)\nYou should see a cross drawn in the video window\n"
              "Using the mouse on the graphics machine please\nturn the head to look in the "
              "direction of the cross,\nthen click OK");
    EXPECT_EQ(boxes[3],
              "Calibration complete thank you\n Try moving in front of the system to see if it "
              "has worked\n");
    EXPECT_TRUE(processingEnabled);
    // After calibration the mode returns to 0 and later frames carry mode 0.
    EXPECT_EQ(calibrationMode, 0);
    // Tracking goes on with mode 0 afterwards.
    const std::size_t after = sink.messages.size();
    ASSERT_TRUE(feedUntil([&] { return sink.messages.size() > after; }));
    EXPECT_EQ(sink.messages.back().mode, 0);
}

// The emotion configuration, read in a folder of its own.
class EmotionConfig : public ::testing::Test {
protected:
    // Each test starts from the default settings, so minRegionSize is 100. Boxes go into a list,
    // and the file lives in a fresh temporary folder.
    void SetUp() override
    {
        resetTrackerSettings();
        boxes.clear();
        setMessageBoxHandler([](const std::string& text) { boxes.push_back(text); });
        char pattern[] = "/tmp/emotion-cfg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/emotion.cfg";
    }
    // A failed assertion can leave a file, a pipe or a directory at path, so both unlink and rmdir
    // are tried before the folder is removed.
    void TearDown() override
    {
        setMessageBoxHandler(nullptr);
        unlink(path.c_str());
        rmdir(path.c_str());
        rmdir(folder.c_str());
    }
    // Binary mode keeps the bytes exactly as given, including NULs and bytes above 127.
    void write(const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string folder;
    std::string path;
    // Static because the captureless handler lambda in SetUp has no object to reach a member
    // through.
    static std::vector<std::string> boxes;
};
std::vector<std::string> EmotionConfig::boxes;

struct ConfigCase {
    const char* name;
    std::string text;
    std::uint32_t minRegion;  // expected afterwards (start value 100)
};

// Lets gtest name each parameter by its case name in test output.
void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmotionConfigCases : public EmotionConfig,
                           public ::testing::WithParamInterface<ConfigCase> {};

// Every case must leave no message box, whatever it holds.
TEST_P(EmotionConfigCases, TakesValuesUpToTheFirstUnreadableToken)
{
    write(GetParam().text);
    readEmotionConfig(path.c_str());
    EXPECT_EQ(minRegionSize, GetParam().minRegion);
    EXPECT_TRUE(boxes.empty());
}

// Tokens are read as label/value pairs. The first pair's value sets minRegionSize whatever its
// label, as "m 9" and the binary label show, and only when it is a whole decimal that fits 32
// unsigned bits. Otherwise 100 stays. A 99-character label is read and a 100-character one stops
// the read. A bad later value does not undo the first.
INSTANTIATE_TEST_SUITE_P(
    Files, EmotionConfigCases,
    ::testing::Values(
        ConfigCase{"complete", "minSize 250\na 1.5 b 2 c 3 d 4 e 5 f 6.25\n", 250},
        ConfigCase{"onlyFirstPair", "minSize 42", 42},
        ConfigCase{"linesDoNotMatter", "\n\n  minSize\n\t77  junk", 77},
        ConfigCase{"negative", "minSize -5 a 1", 100},
        ConfigCase{"notANumber", "minSize lots a 1", 100},
        ConfigCase{"numberWithTail", "minSize 12abc", 100},
        ConfigCase{"tooLargeFor32Bits", "minSize 4294967296", 100},
        ConfigCase{"largest", "minSize 4294967295", 4294967295u},
        ConfigCase{"labelOnly", "minSize", 100},
        ConfigCase{"empty", "", 100},
        ConfigCase{"overlongLabel", std::string(100, 'x') + " 300", 100},
        ConfigCase{"longestLabel", std::string(99, 'x') + " 300", 300},
        ConfigCase{"binaryLabel", std::string("\0\xff\x01 7", 5), 7},
        ConfigCase{"badLaterValue", "m 9 a nope b 2", 9}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.name; });

// No file exists at path here, so one box is shown and nothing changes.
TEST_F(EmotionConfig, MissingFileIsReportedAndChangesNothing)
{
    readEmotionConfig(path.c_str());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Cant find config file (emotion.cfg)");
    EXPECT_EQ(minRegionSize, 100u);
}

// A directory, a pipe and a file over 70000 bytes must each give exactly one single-line box that
// starts with the path, and none of them may change the setting.
TEST_F(EmotionConfig, FilesThatAreNotPlainTextAreRefusedWithOneLine)
{
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    readEmotionConfig(path.c_str());
    rmdir(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    readEmotionConfig(path.c_str());  // a pipe with no writer must not hang
    unlink(path.c_str());
    // The whole file is refused by size, so its leading "minSize 5" is never applied.
    write("minSize 5 " + std::string(70000, ' '));
    readEmotionConfig(path.c_str());
    ASSERT_EQ(boxes.size(), 3u);
    for (const std::string& box : boxes) {
        EXPECT_EQ(box.find('\n'), std::string::npos) << box;
        EXPECT_EQ(box.rfind(path, 0), 0u) << box;
    }
    EXPECT_NE(boxes[2].find("too large"), std::string::npos) << boxes[2];
    EXPECT_EQ(minRegionSize, 100u);
}

}  // namespace

