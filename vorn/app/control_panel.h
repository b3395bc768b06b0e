// The operator's control panel "Zevalon Vision Controls": a small modal
// dialog whose buttons switch the overlays, processing and emotions, ask
// for a model rebuild and run the calibration. Positions are in dialog
// units of its 8-point font.
#pragma once

#include <wx/dialog.h>

class CControlPanel : public wxDialog {
public:
    explicit CControlPanel(wxWindow* parent);

private:
    void addButton(int id, const char* caption, int x, int y, int w, int h);
    void addGroup(const char* caption, int x, int y, int w, int h);

    void OnStartStop(wxCommandEvent& event);
    void OnReinitialise(wxCommandEvent& event);
    void OnBox(wxCommandEvent& event);
    void OnCross(wxCommandEvent& event);
    void OnBinary(wxCommandEvent& event);
    void OnReloadConfig(wxCommandEvent& event);
    void OnEmotions(wxCommandEvent& event);
    void OnCalibrate(wxCommandEvent& event);
    void OnClosePanel(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// The panel's template number.
constexpr int controlPanelTemplate = 100;
