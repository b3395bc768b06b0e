// The station's one document: the capture machinery and the last processed
// frame. The capture thread hands each frame over and posts a notification
// to the view; the user-interface thread processes the newest frame, stores
// it as the display image under displayLock and repaints. After the first
// frame, a new one is processed only once the view has painted the last.
#pragma once

#include <wx/docview.h>

#include <iosfwd>
#include <mutex>

#include "document_pump.h"
#include "image.h"
#include "image_sequence.h"
#include "rate_timer.h"

class wxEvtHandler;

class CVornDoc : public wxDocument {
public:
    CVornDoc();
    ~CVornDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& file) override;
    bool OnCloseDocument() override;
    // The document stores nothing: Save and Open only go through the motions.
    std::ostream& SaveObject(std::ostream& stream) override { return stream; }
    std::istream& LoadObject(std::istream& stream) override { return stream; }

    // The view received the new-frame notification.
    void onFrameReady();
    // The view has painted: the next frame may be processed.
    void viewPainted() { viewReady = true; }

    // The window that receives the new-frame notification (nullptr: none).
    // It is sent a wxThreadEvent of type newFrameEvent.
    void setNotifyWindow(wxEvtHandler* window);
    wxEvtHandler* notifyWindow() const { return notifyWindow_; }

    // "Live Capture": pauses a running pump, or runs a paused one with the
    // first view as the window to notify.
    void toggleLiveCapture();
    bool isCapturing() const { return framePump.isRunning(); }
    bool hasSource() const { return sequence.hasSource(); }
    // Shows the capture device's dialog of one kind, with capture paused
    // around it when it was running.
    void showDeviceDialog(int kind);
    bool deviceDialogEnabled(int kind) const;

    // Held by the view around every read of displayImage.
    std::mutex displayLock;
    Image displayImage;

    bool titlePending = true;
    bool viewReady = false;

private:
    void processLatestFrame();
    void initialUpdateViews();

    void OnLiveCapture(wxCommandEvent& event);
    void OnUpdateLiveCapture(wxUpdateUIEvent& event);
    void OnDeviceDialog(wxCommandEvent& event);
    void OnUpdateDeviceDialog(wxUpdateUIEvent& event);

    RateTimer captureTimer{10};
    ImageSequence sequence;
    DocumentPump framePump{sequence};
    wxEvtHandler* notifyWindow_ = nullptr;
    bool inFrame_ = false;

    wxDECLARE_DYNAMIC_CLASS(CVornDoc);
    wxDECLARE_EVENT_TABLE();
};

// The new-frame notification, in place of the window message WM_USER + 1.
wxDECLARE_EVENT(newFrameEvent, wxThreadEvent);

// How long capture rests after pausing before a device dialog opens.
constexpr int deviceDialogPauseMs = 400;
