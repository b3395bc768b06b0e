/*
 * Builds the station's main document window: menus, a tool bar of drawn pictures, a three-pane
 * status bar and keyboard accelerators, then the video canvas. The event table handles the View
 * menu's show/hide toggles. Through update-UI events it keeps their check marks in step and keeps
 * Cut, Copy, Paste, the pane-switch commands and the recent-file placeholder disabled. The other
 * menu and tool bar commands are not handled in this table. setRateText is the path other code
 * uses to write the two rate panes.
 */
#include "main_frame.h"

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "desktop_ids.h"
#include "toolbar_images.h"
#include "tracker.h"
#include "vorn_view.h"

// Update-UI events arrive repeatedly while idle and before menus open, so the Enable and Check
// calls below run continually rather than once.
wxBEGIN_EVENT_TABLE(CMainFrame, wxDocParentFrame)
    EVT_MENU(idViewToolbar, CMainFrame::OnViewToolBar)
    EVT_MENU(idViewStatusBar, CMainFrame::OnViewStatusBar)
    EVT_UPDATE_UI(idViewToolbar, CMainFrame::OnUpdateViewToolBar)
    EVT_UPDATE_UI(idViewStatusBar, CMainFrame::OnUpdateViewStatusBar)
    EVT_UPDATE_UI(wxID_CUT, CMainFrame::OnUpdateNoHandler)
    EVT_UPDATE_UI(wxID_COPY, CMainFrame::OnUpdateNoHandler)
    EVT_UPDATE_UI(wxID_PASTE, CMainFrame::OnUpdateNoHandler)
    EVT_UPDATE_UI(idNextPane, CMainFrame::OnUpdateNoHandler)
    EVT_UPDATE_UI(idPreviousPane, CMainFrame::OnUpdateNoHandler)
    EVT_UPDATE_UI(idRecentFilePlaceholder, CMainFrame::OnUpdateNoHandler)
wxEND_EVENT_TABLE()

wxString rateText(double rate)
{
    // A negative rate blanks the pane; e.g. -1 gives "", 29.97 gives "29.97 fps" and 123.456 gives
    // "123.46 fps".
    if (rate < 0.0)
        return wxEmptyString;
    return wxString::Format("%4.2lf fps", rate);
}

CMainFrame::CMainFrame(wxDocManager* manager)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, applicationTitle, wxPoint(0, 0),
                       wxSize(400, 360))
{
    // The tracker's models and default settings exist before any frame arrives.
    setupPixelModels();

    createMenus();
    createToolBar();
    createStatusBar();
    createAccelerators();
    // The canvas is a child window owned by the frame and destroyed with it; canvas() only hands
    // out the pointer.
    canvas_ = new VideoCanvas(this);
}

void CMainFrame::createMenus()
{
    auto* file = new wxMenu;
    file->Append(wxID_NEW, "&New\tCtrl+N", "Create a new document");
    file->Append(wxID_OPEN, "&Open...\tCtrl+O", "Open an existing document");
    file->Append(wxID_SAVE, "&Save\tCtrl+S", "Save the active document");
    file->Append(wxID_SAVEAS, "Save &As...", "Save the active document with a new name");
    file->AppendSeparator();
    file->Append(wxID_PRINT, "&Print...\tCtrl+P", "Print the active document");
    file->Append(wxID_PREVIEW, "Print Pre&view", "Display full pages");
    file->Append(wxID_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options");
    file->AppendSeparator();
    // This placeholder is always disabled by OnUpdateNoHandler; real recent-file entries come from
    // the file history below.
    file->Append(idRecentFilePlaceholder, "Recent File", "Open this document");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit", "Quit the application; prompts to save documents");

    auto* image = new wxMenu;
    image->AppendCheckItem(idLiveCapture, "&Live Capture", "Live video capture");
    image->AppendSeparator();
    image->Append(idCompressionDialog, "&Compression", "Image Compression Dialog");
    image->Append(idFormatDialog, "&Format", "Display the Image Format dialog");
    image->Append(idSourceDialog, "&Source", "Display the Image Source Dialog");
    image->Append(idDisplayDialog, "&Display", "Display the Image Display Dialog");

    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, "&Undo\tCtrl+Z", "Undo the last action");
    edit->AppendSeparator();
    edit->Append(wxID_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard");
    edit->Append(wxID_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard");
    edit->Append(wxID_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents");

    auto* view = new wxMenu;
    view->AppendCheckItem(idViewToolbar, "&Toolbar", "Show or hide the toolbar");
    view->AppendCheckItem(idViewStatusBar, "&Status Bar", "Show or hide the status bar");

    auto* controls = new wxMenu;
    controls->Append(idMainControls, "Main Controls", "Control Pannel for Zevalon's Vision System");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(image, "&Image");
    bar->Append(edit, "&Edit");
    bar->Append(view, "&View");
    bar->Append(controls, "Controls");
    // SetMenuBar hands the bar and its five menus to the frame.
    SetMenuBar(bar);

    // Recent files are listed at the end of the File menu.
    if (wxFileHistory* history = GetDocumentManager()->GetFileHistory()) {
        // UseMenu lets the history keep this menu up to date as files are opened; AddFilesToMenu
        // adds the entries already loaded from the configuration in CVornApp::OnInit.
        history->UseMenu(file);
        history->AddFilesToMenu(file);
    }
}

void CMainFrame::createToolBar()
{
    wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TOP);
    // 16 x 15 matches the bitmaps toolPicture draws, and is set before any tool is added.
    bar->SetToolBitmapSize(wxSize(16, 15));
    bar->AddTool(wxID_NEW, "New", toolPicture(ToolPicture::newFile), "New", wxITEM_NORMAL);
    bar->SetToolLongHelp(wxID_NEW, "Create a new document");
    bar->AddTool(wxID_OPEN, "Open", toolPicture(ToolPicture::open), "Open");
    bar->SetToolLongHelp(wxID_OPEN, "Open an existing document");
    bar->AddTool(wxID_SAVE, "Save", toolPicture(ToolPicture::save), "Save");
    bar->SetToolLongHelp(wxID_SAVE, "Save the active document");
    bar->AddSeparator();
    bar->AddTool(wxID_CUT, "Cut", toolPicture(ToolPicture::cut), "Cut");
    bar->SetToolLongHelp(wxID_CUT, "Cut the selection and put it on the Clipboard");
    bar->AddTool(wxID_COPY, "Copy", toolPicture(ToolPicture::copy), "Copy");
    bar->SetToolLongHelp(wxID_COPY, "Copy the selection and put it on the Clipboard");
    bar->AddTool(wxID_PASTE, "Paste", toolPicture(ToolPicture::paste), "Paste");
    bar->SetToolLongHelp(wxID_PASTE, "Insert Clipboard contents");
    bar->AddSeparator();
    bar->AddTool(wxID_PRINT, "Print", toolPicture(ToolPicture::print), "Print");
    bar->SetToolLongHelp(wxID_PRINT, "Print the active document");
    bar->AddTool(idMainControls, "Main Controls", toolPicture(ToolPicture::controls),
                 "Control Pannel");
    bar->SetToolLongHelp(idMainControls, "Control Pannel for Zevalon's Vision System");
    // The doubled backslash in the literal gives a single backslash in the short help.
    bar->AddTool(idVisionOnOff, "Vision On/Off", toolPicture(ToolPicture::vision),
                 "Vision On\\Off");
    bar->SetToolLongHelp(idVisionOnOff, "Start and Stop Image Processing");
    // Realize lays out the added tools; without it the bar does not show them.
    bar->Realize();
}

void CMainFrame::createStatusBar()
{
    // Pane 0 holds messages, pane 1 the processing rate and pane 2 the paint rate, matching the
    // pane chosen in setRateText.
    wxStatusBar* bar = CreateStatusBar(3);
    // Room for three-digit rates, and for the size grip beside the last pane.
    const int rateWidth = bar->GetTextExtent("000.00 fps").GetWidth() + 24;
    // -1 makes pane 0 take all the width left after the two fixed panes; e.g. a text width of 70
    // px gives each rate pane 94 px.
    const int widths[3] = {-1, rateWidth, rateWidth};
    bar->SetStatusWidths(3, widths);
    SetStatusText(idlePrompt, 0);
    SetStatusText(initialRateText, 1);
    SetStatusText(initialRateText, 2);
}

void CMainFrame::createAccelerators()
{
    wxAcceleratorEntry entries[] = {
        {wxACCEL_ALT, WXK_BACK, wxID_UNDO},
        {wxACCEL_SHIFT, WXK_DELETE, wxID_CUT},
        {wxACCEL_CTRL, WXK_INSERT, wxID_COPY},
        {wxACCEL_SHIFT, WXK_INSERT, wxID_PASTE},
        {wxACCEL_NORMAL, WXK_F6, idNextPane},
        {wxACCEL_SHIFT, WXK_F6, idPreviousPane},
    };
    // The entry count comes from the array's size, so entries can be added without changing it.
    SetAcceleratorTable(wxAcceleratorTable(sizeof entries / sizeof entries[0], entries));
}

void CMainFrame::setRateText(double rate, bool paintPane)
{
    wxStatusBar* bar = GetStatusBar();
    // Returns quietly when the frame has no status bar.
    if (bar == nullptr)
        return;
    bar->SetStatusText(rateText(rate), paintPane ? 2 : 1);
    // Update repaints at once instead of waiting for the next paint event, so each new rate shows
    // without delay.
    bar->Update();
}

void CMainFrame::OnViewToolBar(wxCommandEvent&)
{
    if (wxToolBar* bar = GetToolBar())
        bar->Show(!bar->IsShown());
    // SendSizeEvent lays the frame out again so the canvas grows into, or gives up, the bar's
    // space.
    SendSizeEvent();
}

void CMainFrame::OnViewStatusBar(wxCommandEvent&)
{
    if (wxStatusBar* bar = GetStatusBar())
        bar->Show(!bar->IsShown());
    SendSizeEvent();
}

void CMainFrame::OnUpdateViewToolBar(wxUpdateUIEvent& event)
{
    // The check mark follows the bar's actual visibility, so it stays right however the bar was
    // shown or hidden.
    event.Check(GetToolBar() != nullptr && GetToolBar()->IsShown());
}

void CMainFrame::OnUpdateViewStatusBar(wxUpdateUIEvent& event)
{
    event.Check(GetStatusBar() != nullptr && GetStatusBar()->IsShown());
}

void CMainFrame::OnUpdateNoHandler(wxUpdateUIEvent& event)
{
    // Commands that nothing here handles are greyed out rather than left clickable.
    event.Enable(false);
}
