// Real pointer and keyboard input to the control panel and the message
// box. These tests run alone: windows of other tests on the same display
// would take the clicks and the keys.
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "control_panel.h"
#include "desktop_fixture.h"
#include "desktop_ids.h"
#include "main_frame.h"
#include "message_box.h"
#include "tracker_settings.h"

namespace {

TEST_F(DesktopTest, PanelButtonsRespondToRealClicksWhileFramesFlow)
{
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(feedUntil([&] { return sink.messages.size() >= 2; }));
    bool clicked = false;
    std::size_t duringPanel = 0;
    wxTheApp->CallAfter([&] {
        wxWindow* panel = wxWindow::FindWindowById(controlPanelTemplate);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return panel->IsShownOnScreen(); }, 30.0));
        // Frames go on being processed while the panel is open.
        const std::size_t before = sink.messages.size();
        feedUntil([&] { return sink.messages.size() >= before + 2; }, 60.0);
        duringPanel = sink.messages.size() - before;

        wxWindow* startStop = panel->FindWindow(idStartStop);
        wxUIActionSimulator sim;
        const wxPoint centre =
            startStop->ClientToScreen(wxPoint(startStop->GetSize().x / 2, startStop->GetSize().y / 2));
        sim.MouseMove(centre);
        pumpUntil([] { return false; }, 0.2);
        sim.MouseClick();
        clicked = pumpUntil([] { return !processingEnabled; }, 30.0);
        panel->Close();
    });
    wxCommandEvent open(wxEVT_MENU, idMainControls);
    frame()->GetEventHandler()->ProcessEvent(open);
    EXPECT_GE(duringPanel, 2u);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(processingEnabled);
}

// The real message box: frames go on being processed inside its own loop,
// and the operator's Return closes it.
TEST_F(DesktopTest, RealMessageBoxKeepsFramesFlowing)
{
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(feedUntil([&] { return sink.messages.size() >= 2; }));
    setMessageBoxHandler(nullptr);
    const std::size_t before = sink.messages.size();
    bool sawFramesInsideBox = false;
    wxTimer timer;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++ticks;
        if (source->pending() == 0)
            feedFrame();
        if (sink.messages.size() >= before + 3 && !sawFramesInsideBox) {
            sawFramesInsideBox = true;
            wxUIActionSimulator sim;
            sim.Char(WXK_RETURN);
        } else if (sawFramesInsideBox && ticks % 50 == 0) {
            wxUIActionSimulator sim;
            sim.Char(WXK_RETURN);
        }
    });
    timer.Start(20);
    stationMessageBox("Box opened by the test");
    timer.Stop();
    EXPECT_TRUE(sawFramesInsideBox);
}

}  // namespace
