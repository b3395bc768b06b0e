/*
 * Draws each tool bar picture at run time. toolPicture paints a 16 x 15, 24-bit bitmap on a light
 * grey background, adds the shapes draw picks for the given picture, then masks that grey. page is
 * the black-outlined white sheet shared by several pictures.
 */
#include "toolbar_images.h"

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>

namespace {

constexpr int toolWidth = 16;
constexpr int toolHeight = 15;

// Leaves the black pen and white brush selected, and the lines after it in the same case reuse
// them.
void page(wxDC& dc, int x, int y, int w, int h)
{
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(x, y, w, h);
}

// Each case sets the pen and brush it needs rather than relying on an earlier case.
void draw(wxDC& dc, ToolPicture picture)
{
    const wxColour grey(128, 128, 128);
    const wxColour yellow(230, 200, 40);
    const wxColour blue(30, 60, 200);
    switch (picture) {
    case ToolPicture::newFile:
        page(dc, 3, 1, 10, 13);
        dc.DrawLine(5, 5, 11, 5);
        dc.DrawLine(5, 8, 11, 8);
        break;
    case ToolPicture::open:
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(yellow));
        dc.DrawRectangle(1, 4, 13, 9);
        dc.DrawRectangle(1, 2, 6, 3);
        break;
    case ToolPicture::save:
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(blue));
        dc.DrawRectangle(1, 1, 14, 13);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(4, 1, 8, 5);
        dc.SetBrush(wxBrush(grey));
        dc.DrawRectangle(4, 9, 8, 5);
        break;
    case ToolPicture::cut:
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(4, 1, 11, 10);
        dc.DrawLine(11, 1, 4, 10);
        // A transparent brush draws the circles as outlines only.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(4, 11, 2);
        dc.DrawCircle(11, 11, 2);
        break;
    case ToolPicture::copy:
        page(dc, 1, 1, 9, 10);
        page(dc, 6, 4, 9, 10);
        break;
    case ToolPicture::paste:
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(wxColour(170, 110, 50)));
        dc.DrawRectangle(1, 2, 10, 12);
        dc.SetBrush(wxBrush(grey));
        dc.DrawRectangle(4, 1, 4, 3);
        page(dc, 7, 6, 8, 8);
        break;
    case ToolPicture::print:
        page(dc, 4, 1, 8, 6);
        dc.SetBrush(wxBrush(grey));
        dc.DrawRectangle(1, 6, 14, 6);
        page(dc, 4, 10, 8, 4);
        break;
    case ToolPicture::controls:
        // Three sliders.
        dc.SetPen(*wxBLACK_PEN);
        // Vertical tracks at x = 3, 8 and 13; each knob below is 5 wide and centred on one, e.g. x
        // 1 to 5 around 3.
        for (int i = 0; i < 3; ++i)
            dc.DrawLine(3 + 5 * i, 1, 3 + 5 * i, 14);
        dc.SetBrush(wxBrush(blue));
        dc.DrawRectangle(1, 3, 5, 3);
        dc.DrawRectangle(6, 9, 5, 3);
        dc.DrawRectangle(11, 5, 5, 3);
        break;
    case ToolPicture::vision:
        // An eye.
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawEllipse(0, 3, 16, 9);
        dc.SetBrush(wxBrush(blue));
        dc.DrawCircle(8, 7, 3);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawCircle(8, 7, 1);
        break;
    }
}

}  // namespace

wxBitmap toolPicture(ToolPicture picture)
{
    wxBitmap bitmap(toolWidth, toolHeight, 24);
    {
        // The inner block destroys the memory DC, releasing the bitmap, before the mask is built
        // from it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
        dc.Clear();
        draw(dc, picture);
    }
    // The grey background shows through as the tool bar's own.
    bitmap.SetMask(new wxMask(bitmap, wxColour(192, 192, 192)));
    return bitmap;
}
