/*
 * Shows the document's last processed frame on the main frame's VideoCanvas and hands that canvas
 * to the document as the target of the new-frame notification. The canvas passes paint events to
 * its attached view and newFrameEvent to that view's document. A view attaches on create and
 * detaches on close, but only if it is still the canvas's view. OnDraw copies displayImage under
 * displayLock, draws it unscaled at the top-left and calls viewPainted, which lets the document
 * process its next frame.
 */
#include "vorn_view.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "main_frame.h"
#include "vorn_app.h"
#include "vorn_doc.h"

wxBEGIN_EVENT_TABLE(VideoCanvas, wxWindow)
    EVT_PAINT(VideoCanvas::OnPaint)
wxEND_EVENT_TABLE()

wxIMPLEMENT_DYNAMIC_CLASS(CVornView, wxView);

namespace {

// BGRx pixels into a bitmap, row by row.
wxBitmap toBitmap(const Image& frame)
{
    // Assumes packed pixels, four bytes each; a pixel stored as 10, 20, 30, 255 becomes RGB 30,
    // 20, 10 and the fourth byte is dropped.
    const int w = frame.width();
    const int h = frame.height();
    wxImage picture(w, h, false);
    unsigned char* out = picture.GetData();
    const std::uint8_t* in = frame.pixels();
    const std::size_t count = static_cast<std::size_t>(w) * h;
    for (std::size_t i = 0; i < count; ++i) {
        out[3 * i] = in[4 * i + 2];
        out[3 * i + 1] = in[4 * i + 1];
        out[3 * i + 2] = in[4 * i];
    }
    return wxBitmap(picture);
}

}  // namespace

int scrollArrowWidth(const wxWindow* window)
{
    // wxSystemSettings::GetMetric gives -1 for a metric the platform does not supply, which falls
    // through to the scroll-bar height.
    int width = wxSystemSettings::GetMetric(wxSYS_HSCROLL_ARROW_X, window);
    if (width <= 0)
        width = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, window);
    // Themes that report neither get the classic 16 pixels.
    return width > 0 ? width : 16;
}

// The white background shows wherever no frame has been drawn.
VideoCanvas::VideoCanvas(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundColour(*wxWHITE);
    Bind(newFrameEvent, &VideoCanvas::OnNewFrame, this);
}

void VideoCanvas::OnPaint(wxPaintEvent&)
{
    // The paint DC is created even with no view attached, as a paint handler requires.
    wxPaintDC dc(this);
    if (view_ != nullptr)
        view_->OnDraw(&dc);
}

void VideoCanvas::OnNewFrame(wxThreadEvent&)
{
    // A notification arriving after the view or document is gone is dropped.
    if (view_ != nullptr && view_->document() != nullptr)
        view_->document()->onFrameReady();
}

CVornDoc* CVornView::document() const
{
    return dynamic_cast<CVornDoc*>(GetDocument());
}

bool CVornView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
    // Creation fails unless the top window is a CMainFrame.
    if (frame == nullptr)
        return false;
    SetFrame(frame);
    canvas_ = frame->canvas();
    canvas_->setView(this);
    return true;
}

bool CVornView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    CVornDoc* doc = document();
    // Each step undoes this view's hookup only if nothing newer has replaced it; the refresh
    // repaints the canvas blank.
    if (doc != nullptr && doc->notifyWindow() == canvas_)
        doc->setNotifyWindow(nullptr);
    if (canvas_ != nullptr) {
        if (canvas_->view() == this)
            canvas_->setView(nullptr);
        canvas_->Refresh();
    }
    return true;
}

void CVornView::OnDraw(wxDC* dc)
{
    CVornDoc* doc = document();
    if (doc == nullptr)
        return;
    // The lock is held through the drawing, so the document cannot replace the image mid-paint.
    std::lock_guard<std::mutex> lock(doc->displayLock);
    Image local = doc->displayImage;
    if (local.hasPixels()) {
        dc->DrawBitmap(toBitmap(local), 0, 0);
        if (auto* frame = dynamic_cast<CMainFrame*>(GetFrame()))
            frame->setRateText(drawTimer.rateUpdate(), true);
    }
    // Called even when there is nothing to draw, which reopens onFrameReady's gate.
    doc->viewPainted();
}

void CVornView::OnUpdate(wxView*, wxObject*)
{
    if (canvas_ != nullptr)
        canvas_->Refresh();
}

void CVornView::invalidate()
{
    if (canvas_ != nullptr)
        canvas_->Refresh(false);
}

void CVornView::OnInitialUpdate()
{
    OnUpdate(nullptr, nullptr);
    CVornDoc* doc = document();
    if (doc == nullptr)
        return;
    Image local;
    {
        std::lock_guard<std::mutex> lock(doc->displayLock);
        local = doc->displayImage;
    }
    // A failed source query gives 0, which skips the resize. A 640×480 frame with 17-pixel arrows
    // gets a client area of 644×535.
    int width = 320;
    int height = 240;
    if (local.hasPixels()) {
        width = local.width();
        height = local.height();
    } else if (ImageSource* source = stationImageSource(); source != nullptr && source->isValid()) {
        if (source->queryValue(sourceWidth, width) < 0)
            width = 0;
        if (source->queryValue(sourceHeight, height) < 0)
            height = 0;
    }
    wxWindow* frame = GetFrame();
    if (frame != nullptr && width > 0 && height > 0) {
        // The client area below the tool bar and above the status bar gets
        // the image with a margin; the scroll-arrow allowance is kept from
        // the station's original sizing.
        frame->SetClientSize(width + 4, height + 3 * scrollArrowWidth(frame) + 4);
        frame->Refresh();
    }
    // The canvas becomes the notify target even when no resize happened.
    doc->setNotifyWindow(canvas_);
}
