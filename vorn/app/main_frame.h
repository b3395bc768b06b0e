// The station's main window: menus, tool bar, the three-pane status bar
// (message pane, then the processing rate and the paint rate) and the
// video canvas the view draws on. Building it builds the tracker's pixel
// models.
#pragma once

#include <wx/docview.h>

class VideoCanvas;

class CMainFrame : public wxDocParentFrame {
public:
    explicit CMainFrame(wxDocManager* manager);

    // Writes `rate` with "%4.2lf fps" into pane 2 when `paintPane` is set,
    // pane 1 otherwise, and redraws it at once; a negative rate empties it.
    void setRateText(double rate, bool paintPane);

    VideoCanvas* canvas() const { return canvas_; }

private:
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createAccelerators();

    void OnViewToolBar(wxCommandEvent& event);
    void OnViewStatusBar(wxCommandEvent& event);
    void OnUpdateViewToolBar(wxUpdateUIEvent& event);
    void OnUpdateViewStatusBar(wxUpdateUIEvent& event);
    void OnUpdateNoHandler(wxUpdateUIEvent& event);

    VideoCanvas* canvas_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// "%4.2lf fps", or "" for a negative rate.
wxString rateText(double rate);
