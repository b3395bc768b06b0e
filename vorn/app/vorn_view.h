// The station's one view: paints the last processed frame unscaled, sizes
// the frame window to the video on its first update and passes the
// new-frame notification to the document. It draws on the frame window's
// video canvas, which outlives any one view.
#pragma once

#include <wx/docview.h>
#include <wx/window.h>

#include "rate_timer.h"

class CVornDoc;
class CVornView;

// The window the view draws on and the target of the new-frame notification.
class VideoCanvas : public wxWindow {
public:
    explicit VideoCanvas(wxWindow* parent);
    void setView(CVornView* view) { view_ = view; }
    CVornView* view() const { return view_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnNewFrame(wxThreadEvent& event);

    CVornView* view_ = nullptr;
    wxDECLARE_EVENT_TABLE();
};

class CVornView : public wxView {
public:
    CVornView() = default;

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    // First update: sizes the frame window to the image and makes the
    // canvas the window the capture thread notifies.
    void OnInitialUpdate();

    // Repaint without erasing the background.
    void invalidate();
    wxEvtHandler* notifyTarget() const { return canvas_; }
    CVornDoc* document() const;

private:
    VideoCanvas* canvas_ = nullptr;
    RateTimer drawTimer{10};

    wxDECLARE_DYNAMIC_CLASS(CVornView);
};

// The horizontal-scroll-arrow width the frame is sized with.
int scrollArrowWidth(const wxWindow* window);
