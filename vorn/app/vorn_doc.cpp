/*
 * Runs a capture thread over the image sequence connected to the station's source and hands its
 * frames to the user-interface thread. The pump's notify callback queues newFrameEvent to the
 * notify window, which is the view's canvas. The canvas calls onFrameReady, and processLatestFrame
 * takes the newest frame without waiting, runs the tracker on a copy and stores the copy as
 * displayImage under displayLock. The views are then repainted, and the menu handlers pause or run
 * the pump and open the capture device's dialogs with capture paused around them.
 */
#include "vorn_doc.h"

#include <wx/app.h>

#include <chrono>
#include <thread>

#include "capture_device.h"
#include "desktop_ids.h"
#include "main_frame.h"
#include "rgb_image.h"
#include "tracker.h"
#include "vorn_app.h"
#include "vorn_view.h"

// The event type queued by the pump's notify callback; VideoCanvas binds it to OnNewFrame.
wxDEFINE_EVENT(newFrameEvent, wxThreadEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CVornDoc, wxDocument);

// An id inside the dialog range that dialogKindOf does not map is both disabled and ignored.
wxBEGIN_EVENT_TABLE(CVornDoc, wxDocument)
    EVT_MENU(idLiveCapture, CVornDoc::OnLiveCapture)
    EVT_UPDATE_UI(idLiveCapture, CVornDoc::OnUpdateLiveCapture)
    EVT_MENU_RANGE(idFormatDialog, idDisplayDialog, CVornDoc::OnDeviceDialog)
    EVT_UPDATE_UI_RANGE(idFormatDialog, idDisplayDialog, CVornDoc::OnUpdateDeviceDialog)
wxEND_EVENT_TABLE()

namespace {

// Gives -1 for any command that is not one of the four dialog commands, and callers test for it
// before use.
int dialogKindOf(int command)
{
    switch (command) {
    case idCompressionDialog: return dialogCompression;
    case idDisplayDialog: return dialogDisplay;
    case idFormatDialog: return dialogFormat;
    case idSourceDialog: return dialogSource;
    default: return -1;
    }
}

}  // namespace

// Without a valid source the sequence stays unconnected, so hasSource is false and OnNewDocument
// never runs the pump, though its thread is still started.
CVornDoc::CVornDoc()
{
    ImageSource* source = stationImageSource();
    if (source != nullptr && source->isValid()) {
        sequence.connectToSource(source);
        framePump.setSwitchedSource(source);
    }
    framePump.setThreadPriority(pumpPriorityBelowNormal);
    framePump.startThread();
}

// The notify callback is removed first, so the pump can no longer queue events while it stops; the
// display image is freed under the lock the view reads it with.
CVornDoc::~CVornDoc()
{
    setNotifyWindow(nullptr);
    if (framePump.isRunning())
        framePump.pause();
    framePump.killThread();
    {
        std::lock_guard<std::mutex> lock(displayLock);
        displayImage.deallocate();
    }
    sequence.connectToSource(nullptr);
    sequence.clear();
}

bool CVornDoc::OnNewDocument()
{
    if (!wxDocument::OnNewDocument())
        return false;
    // Unlike OnOpenDocument, this does not test isRunning before calling run.
    if (sequence.hasSource())
        framePump.run();
    // Each view sizes the frame and makes its canvas the notify window here.
    initialUpdateViews();
    return true;
}

bool CVornDoc::OnOpenDocument(const wxString& file)
{
    if (!wxDocument::OnOpenDocument(file))
        return false;
    if (sequence.hasSource() && !framePump.isRunning())
        framePump.run();
    initialUpdateViews();
    return true;
}

// Only pauses capture; the thread lives until the destructor kills it.
bool CVornDoc::OnCloseDocument()
{
    if (framePump.isRunning())
        framePump.pause();
    return wxDocument::OnCloseDocument();
}

void CVornDoc::initialUpdateViews()
{
    for (wxView* view : GetViewsVector()) {
        if (auto* vornView = dynamic_cast<CVornView*>(view))
            vornView->OnInitialUpdate();
    }
}

// The lambda holds the raw window pointer and runs on the capture thread, queuing one new event
// per frame; nullptr removes the callback so nothing is queued.
void CVornDoc::setNotifyWindow(wxEvtHandler* window)
{
    notifyWindow_ = window;
    if (window == nullptr) {
        framePump.setNotify(nullptr);
        return;
    }
    framePump.setNotify([window] { wxQueueEvent(window, new wxThreadEvent(newFrameEvent)); });
}

void CVornDoc::onFrameReady()
{
    // A message box opened by the tracker holds the hand-off until it closes.
    if (inFrame_)
        return;
    // A notification still queued after a pause is dropped once the title has been set.
    if (!titlePending && !framePump.isRunning())
        return;
    // A frame is processed when nothing has been shown yet or the view has painted the last one;
    // with two notifications before a paint, the second only repaints.
    if (!displayImage.hasPixels() || viewReady)
        processLatestFrame();
    if (!displayImage.hasPixels())
        return;
    if (titlePending) {
        titlePending = false;
        SetTitle(wxEmptyString);
        SetTitle(documentTitle);
        if (auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()))
            frame->SetTitle(wxString(documentTitle) + " - " + applicationTitle);
    }
    // The capture rate is reported with false; the view reports its draw rate with true.
    if (auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()))
        frame->setRateText(captureTimer.rateUpdate(), false);
    for (wxView* view : GetViewsVector()) {
        if (auto* vornView = dynamic_cast<CVornView*>(view))
            vornView->invalidate();
    }
}

void CVornDoc::processLatestFrame()
{
    if (!framePump.isRunning())
        return;
    Image latest;
    // A wait of 0 returns at once; any result but a frame leaves viewReady unchanged.
    if (framePump.takeLatestFrame(latest, 0) != FramePump::Wait::frame)
        return;
    // The tracker paints into a private copy; the captured frame stays as it came.
    Image local = latest.clone();
    latest.deallocate();
    // The pump is told the frame is taken before the tracker runs on the copy.
    framePump.frameProcessed();
    if (local.hasPixels()) {
        ZNTrgbImage record{local.pixels(), local.width(), local.height(), 1.0f, 1.0f, 1.0f,
                           0, 1, Image::bytesPerPixel};
        // Guards against onFrameReady re-entering while runFrame is in progress.
        inFrame_ = true;
        runFrame(record);
        inFrame_ = false;
        std::lock_guard<std::mutex> lock(displayLock);
        displayImage = local;
    }
    // The next frame waits for a paint, even when this copy had no pixels.
    viewReady = false;
}

void CVornDoc::toggleLiveCapture()
{
    if (framePump.isRunning()) {
        framePump.pause();
        return;
    }
    for (wxView* view : GetViewsVector()) {
        if (auto* vornView = dynamic_cast<CVornView*>(view)) {
            // Only the first CVornView's canvas is used; with no view the notify window is left as
            // it was.
            setNotifyWindow(vornView->notifyTarget());
            break;
        }
    }
    framePump.run();
}

bool CVornDoc::deviceDialogEnabled(int kind) const
{
    const CaptureDevice* device = stationCaptureDevice();
    // dialogAvailable must return 0 for the dialog to be enabled.
    return sequence.hasSource() && device != nullptr && device->dialogAvailable(kind) == 0;
}

void CVornDoc::showDeviceDialog(int kind)
{
    const bool wasRunning = framePump.isRunning();
    if (wasRunning) {
        framePump.pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(deviceDialogPauseMs));
    }
    if (CaptureDevice* device = stationCaptureDevice())
        device->showDialog(kind, wxTheApp->GetTopWindow());
    // Capture resumes only when it was running before, and UpdateAllViews then repaints the
    // canvases with the background erased.
    if (wasRunning)
        framePump.run();
    UpdateAllViews();
}

void CVornDoc::OnLiveCapture(wxCommandEvent&)
{
    toggleLiveCapture();
}

void CVornDoc::OnUpdateLiveCapture(wxUpdateUIEvent& event)
{
    event.Enable(sequence.hasSource());
    event.Check(framePump.isRunning());
}

void CVornDoc::OnDeviceDialog(wxCommandEvent& event)
{
    const int kind = dialogKindOf(event.GetId());
    // The command repeats the update handler's test.
    if (kind >= 0 && deviceDialogEnabled(kind))
        showDeviceDialog(kind);
}

void CVornDoc::OnUpdateDeviceDialog(wxUpdateUIEvent& event)
{
    const int kind = dialogKindOf(event.GetId());
    event.Enable(kind >= 0 && deviceDialogEnabled(kind));
}
