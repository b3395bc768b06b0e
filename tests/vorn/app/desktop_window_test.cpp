// The desktop station's windows under Xvfb: start-up, the frame window's
// size, the status panes, the title, "Live Capture", the device dialogs and
// the pacing of processing by painting.
#include <sys/stat.h>

#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "desktop_fixture.h"
#include "desktop_ids.h"
#include "main_frame.h"
#include "tracker_settings.h"
#include "vorn_app.h"
#include "vorn_doc.h"
#include "vorn_view.h"

namespace {

// Matches texts such as "29.97 fps": digits, a point and exactly two decimals. The start-up text
// "00.00 fps" matches too, so the status test also requires the first rate pane to differ from it.
const std::regex rateShape(R"(\d+\.\d\d fps)");

// A scripted source whose size query fails for one property.
class HalfKnownSource : public ScriptedImageSource {
public:
    int queryValue(int property, int& value) const override
    {
        // Only the height query fails. Every other property goes to the scripted source, so just
        // one of the two sizes can be read.
        if (property == sourceHeight)
            return -1;
        return ScriptedImageSource::queryValue(property, value);
    }
};

TEST_F(DesktopTest, NoImageSourceShowsTheErrorAndEnds)
{
    // With a null source start-up refuses to go on: exactly one box is recorded and no top window
    // is left.
    EXPECT_FALSE(startApp(nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error:  No image source found");
    EXPECT_EQ(wxTheApp->GetTopWindow(), nullptr);
}

TEST_F(DesktopTest, FrameClientAreaFitsTheSourceBeforeTheFirstFrame)
{
    ASSERT_TRUE(startApp());
    const int arrow = scrollArrowWidth(frame());
    // Four pixels are added to each side of the 640 x 480 source, and three scroll-arrow widths
    // are added vertically. With an arrow of 16 that gives 644 x 532.
    const wxSize wanted(640 + 4, 480 + 4 + 3 * arrow);
    // The size is polled for up to 30 seconds rather than read once, and the last size is printed
    // on failure.
    EXPECT_TRUE(pumpUntil([&] { return frame()->GetClientSize() == wanted; }, 30.0))
        << frame()->GetClientSize().x << " x " << frame()->GetClientSize().y;
    // The view fills the client area, so the whole image shows.
    const wxSize canvas = frame()->canvas()->GetClientSize();
    EXPECT_GE(canvas.x, 640);
    EXPECT_GE(canvas.y, 480);
}

TEST_F(DesktopTest, FailedSizeQueryKeepsTheFrameSize)
{
    ASSERT_TRUE(startApp(std::make_unique<HalfKnownSource>()));
    // The condition never holds, so events simply run for 0.3 seconds and any resize has its
    // chance before the width is checked.
    pumpUntil([] { return false; }, 0.3);
    // With the height unknown the frame is not fitted to the source, so its width stays below 640.
    EXPECT_EQ(frame()->GetClientSize().x < 640, true) << frame()->GetClientSize().x;
}

TEST_F(DesktopTest, StatusPanesAndTitleFollowTheFirstFrames)
{
    ASSERT_TRUE(startApp());
    // There are three panes: a message pane, then two rate panes that read "00.00 fps" until
    // frames arrive.
    EXPECT_EQ(frame()->GetStatusBar()->GetFieldsCount(), 3);
    EXPECT_EQ(statusText(0), "Ready");
    EXPECT_EQ(statusText(1), "00.00 fps");
    EXPECT_EQ(statusText(2), "00.00 fps");
    EXPECT_EQ(frame()->GetTitle().ToStdString().find("Zevalon"), std::string::npos);

    ASSERT_TRUE(feedUntil([&] { return sink.messages.size() >= 1; }));
    EXPECT_TRUE(pumpUntil([&] { return document()->GetTitle() == "Zevalon Vision System VFW V6"; }));
    // rfind at position 0 checks that the frame title starts with the document title, whatever
    // follows it.
    EXPECT_EQ(frame()->GetTitle().ToStdString().rfind("Zevalon Vision System VFW V6", 0), 0u);

    // Rates need several frames before they leave zero, so frames are fed until both panes have
    // the rate shape and the first is non-zero.
    ASSERT_TRUE(feedUntil([&] {
        return std::regex_match(statusText(1), rateShape) &&
               std::regex_match(statusText(2), rateShape) && statusText(1) != "00.00 fps";
    })) << "\"" << statusText(1) << "\" \"" << statusText(2) << "\"";
}

TEST(RateText, FormatsRatesAndEmptiesNegativeOnes)
{
    // Rates round to two decimals without padding. So 29.974 gives "29.97 fps", 123.456 gives
    // "123.46 fps" and zero gives "0.00 fps", unlike the start-up pane text.
    EXPECT_EQ(rateText(29.974), "29.97 fps");
    EXPECT_EQ(rateText(0.0), "0.00 fps");
    EXPECT_EQ(rateText(123.456), "123.46 fps");
    EXPECT_EQ(rateText(-1.0), "");
}

TEST_F(DesktopTest, EveryFrameIsProcessedOnlyAfterThePreviousOneWasPainted)
{
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(feedUntil([&] { return sink.messages.size() >= 3; }));
    // Without paints no frame after the one waiting for display is processed.
    frame()->Hide();
    pumpUntil([] { return false; }, 0.2);
    const std::size_t before = sink.messages.size();
    for (int i = 0; i < 10; ++i) {
        feedFrame();
        // Each frame is waited for until the source no longer holds it, so it really reaches the
        // station.
        pumpUntil([this] { return source->pending() == 0; }, 10.0);
    }
    pumpUntil([] { return false; }, 0.3);
    // At most one more message may appear, from the frame already waiting for display.
    EXPECT_LE(sink.messages.size(), before + 1);
    frame()->Show();
    // Showing the frame again brings back paints, and processing resumes.
    EXPECT_TRUE(feedUntil([&] { return sink.messages.size() >= before + 3; }));
}

TEST_F(DesktopTest, OversizedFrameStopsProcessingAndHoldsTheHandOffWhileItsBoxIsOpen)
{
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(feedUntil([&] { return sink.messages.size() >= 1; }));
    pumpUntil([] { return false; }, 0.2);
    std::size_t sentWhileOpen = 0;
    // This runs while the error box is recorded as open. The five frames fed inside it show
    // whether the hand-off is held until the box closes.
    whileBoxOpen = [&](const std::string&) {
        const std::size_t before = sink.messages.size();
        for (int i = 0; i < 5; ++i) {
            feedFrame();
            pumpUntil([this] { return source->pending() == 0; }, 10.0);
        }
        pumpUntil([] { return false; }, 0.2);
        sentWhileOpen = sink.messages.size() - before;
    };
    // A width of 802 is over the 800 limit named in the box, while 600 fits; one oversized side is
    // enough.
    source->feed(makeFrame(0, 802, 600));
    ASSERT_TRUE(pumpUntil([] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0], "Size incompatibility, got 802x600, max 800x700");
    EXPECT_EQ(sentWhileOpen, 0u);
    EXPECT_FALSE(processingEnabled);
    // The oversized frame is shown as it came.
    EXPECT_TRUE(pumpUntil([&] {
        // displayImage is read under displayLock, the mutex the document keeps beside it.
        std::lock_guard<std::mutex> lock(document()->displayLock);
        return document()->displayImage.width() == 802;
    }));
}

TEST_F(DesktopTest, NewDocumentGoesOnCapturing)
{
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(feedUntil([&] { return sink.messages.size() >= 2; }));
    CVornDoc* first = document();
    // The wxID_NEW event goes straight to the frame's handler and runs the same command as the
    // menu.
    wxCommandEvent newDocument(wxEVT_MENU, wxID_NEW);
    frame()->GetEventHandler()->ProcessEvent(newDocument);
    ASSERT_NE(document(), nullptr);
    // After New there is still a single document, and capture goes on in it.
    EXPECT_EQ(app->docManager()->GetDocumentsVector().size(), 1u);
    EXPECT_TRUE(document()->isCapturing());
    const std::size_t before = sink.messages.size();
    EXPECT_TRUE(feedUntil([&] { return sink.messages.size() >= before + 2; }));
    EXPECT_NE(document()->notifyWindow(), nullptr);
    (void)first;
}

TEST_F(DesktopTest, LiveCapturePausesAndResumesWithItsCheckMark)
{
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(feedUntil([&] { return sink.messages.size() >= 2; }));
    EXPECT_TRUE(menuEnabled(idLiveCapture));
    EXPECT_TRUE(menuChecked(idLiveCapture));

    wxCommandEvent toggle(wxEVT_MENU, idLiveCapture);
    // The same event toggles both ways: first it pauses, then it resumes.
    frame()->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_FALSE(document()->isCapturing());
    EXPECT_FALSE(source->isCapturing());
    EXPECT_FALSE(menuChecked(idLiveCapture));
    // While paused nothing is taken or processed.
    pumpUntil([] { return false; }, 0.2);
    const std::size_t paused = sink.messages.size();
    feedFrame();
    pumpUntil([] { return false; }, 0.3);
    // While paused, the fed frame stays pending in the source and no message goes out.
    EXPECT_EQ(source->pending(), 1);
    EXPECT_EQ(sink.messages.size(), paused);

    frame()->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_TRUE(document()->isCapturing());
    EXPECT_TRUE(menuChecked(idLiveCapture));
    // More than paused + 1 messages means at least two were sent after resuming.
    EXPECT_TRUE(feedUntil([&] { return sink.messages.size() > paused + 1; }));
}

TEST_F(DesktopTest, DeviceDialogsPauseCaptureAroundThemOnlyWhenItRan)
{
    ASSERT_TRUE(startApp());
    // With the fake device's default kinds, only the format and source items are enabled.
    EXPECT_TRUE(menuEnabled(idFormatDialog));
    EXPECT_TRUE(menuEnabled(idSourceDialog));
    EXPECT_FALSE(menuEnabled(idCompressionDialog));
    EXPECT_FALSE(menuEnabled(idDisplayDialog));

    wxCommandEvent sourceDialog(wxEVT_MENU, idSourceDialog);
    frame()->GetEventHandler()->ProcessEvent(sourceDialog);
    ASSERT_EQ(device->shown, std::vector<int>{dialogSource});
    // Capture was running, so it was off while the dialog showed and is running again afterwards.
    EXPECT_FALSE(device->capturingWhenShown[0]);
    EXPECT_TRUE(document()->isCapturing());

    // Here capture is paused beforehand, and the format dialog leaves it paused.
    document()->toggleLiveCapture();
    wxCommandEvent formatDialog(wxEVT_MENU, idFormatDialog);
    frame()->GetEventHandler()->ProcessEvent(formatDialog);
    ASSERT_EQ(device->shown.size(), 2u);
    EXPECT_EQ(device->shown[1], dialogFormat);
    EXPECT_FALSE(document()->isCapturing());

    // An unavailable kind is never asked for.
    wxCommandEvent compression(wxEVT_MENU, idCompressionDialog);
    // Compression is not among the offered kinds, so no dialog is shown and the count stays at 2.
    frame()->GetEventHandler()->ProcessEvent(compression);
    EXPECT_EQ(device->shown.size(), 2u);
}

TEST_F(DesktopTest, WithoutDeviceDialogsTheirItemsAreDisabled)
{
    // With false as the second argument there is no device, so all four dialog items are disabled
    // while Live Capture stays enabled.
    ASSERT_TRUE(startApp(std::make_unique<ScriptedImageSource>(640, 480), false));
    for (int id : {idCompressionDialog, idFormatDialog, idSourceDialog, idDisplayDialog})
        EXPECT_FALSE(menuEnabled(id)) << id;
    EXPECT_TRUE(menuEnabled(idLiveCapture));
}

TEST_F(DesktopTest, MenusToolBarAndPromptsAreThoseOfTheStation)
{
    ASSERT_TRUE(startApp());
    wxMenuBar* bar = frame()->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    const char* titles[] = {"&File", "&Image", "&Edit", "&View", "Controls"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);
    EXPECT_EQ(bar->FindItem(idLiveCapture)->GetItemLabel(), "&Live Capture");
    EXPECT_EQ(bar->FindItem(idLiveCapture)->GetHelp(), "Live video capture");
    EXPECT_EQ(bar->FindItem(idMainControls)->GetHelp(), "Control Pannel for Zevalon's Vision System");
    EXPECT_EQ(bar->FindItem(wxID_NEW)->GetItemLabel(), "&New\tCtrl+N");
    EXPECT_FALSE(menuEnabled(idRecentFilePlaceholder));
    EXPECT_FALSE(menuEnabled(wxID_CUT));

    wxToolBar* tools = frame()->GetToolBar();
    ASSERT_NE(tools, nullptr);
    // wxID_SEPARATOR in this list marks a position that must hold a separator rather than a tool
    // with that id.
    const int order[] = {wxID_NEW, wxID_OPEN, wxID_SAVE, wxID_SEPARATOR, wxID_CUT, wxID_COPY,
                         wxID_PASTE, wxID_SEPARATOR, wxID_PRINT, idMainControls, idVisionOnOff};
    ASSERT_EQ(tools->GetToolsCount(), sizeof order / sizeof order[0]);
    for (size_t i = 0; i < tools->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
        if (order[i] == wxID_SEPARATOR)
            EXPECT_TRUE(tool->IsSeparator()) << i;
        else
            EXPECT_EQ(tool->GetId(), order[i]) << i;
    }
    // The expected text holds one literal backslash, written doubled in the C++ string.
    EXPECT_EQ(tools->GetToolShortHelp(idVisionOnOff), "Vision On\\Off");
    EXPECT_EQ(tools->GetToolLongHelp(idVisionOnOff), "Start and Stop Image Processing");
    EXPECT_EQ(tools->GetToolShortHelp(idMainControls), "Control Pannel");
}

TEST_F(DesktopTest, VisionOnOffToolTogglesProcessing)
{
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(processingEnabled);
    // The tool sends wxEVT_TOOL, not a menu event. Two presses bring processing back to where it
    // started.
    wxCommandEvent tool(wxEVT_TOOL, idVisionOnOff);
    frame()->GetEventHandler()->ProcessEvent(tool);
    EXPECT_FALSE(processingEnabled);
    frame()->GetEventHandler()->ProcessEvent(tool);
    EXPECT_TRUE(processingEnabled);
}

TEST_F(DesktopTest, RecentFileListKeepsFourEntriesUnderTheKey)
{
    ASSERT_TRUE(startApp());
    wxFileHistory* history = app->docManager()->GetFileHistory();
    // The history holds four files, so adding five pushes out the first.
    ASSERT_EQ(history->GetMaxFiles(), 4u);
    for (int i = 1; i <= 5; ++i)
        history->AddFileToHistory(wxString::Format("%s/doc%d.vorn", dir, i));
    // Closing the frame, then OnExit and wxEntryCleanup, ends the application so that its
    // configuration is written to the file read below.
    frame()->Close(true);
    pumpUntil([] { return wxTheApp->GetTopWindow() == nullptr; });
    app->OnExit();
    wxEntryCleanup();
    app = nullptr;

    const std::string path = dir + "/config/Local AppWizard-Generated Applications/vorn.conf";
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::stringstream text;
    text << in.rdbuf();
    const std::string conf = text.str();
    // Spaces in the group name are escaped with backslashes. doc5 and doc2 remain, while doc1 was
    // dropped.
    EXPECT_NE(conf.find("[Recent\\ File\\ List]"), std::string::npos) << conf;
    EXPECT_NE(conf.find("doc5.vorn"), std::string::npos) << conf;
    EXPECT_NE(conf.find("doc2.vorn"), std::string::npos) << conf;
    EXPECT_EQ(conf.find("doc1.vorn"), std::string::npos) << conf;
}

}  // namespace
