/*
 * Builds the control panel's modal dialog at fixed dialog-unit positions. The event table routes
 * each button's click to a handler that flips or sets a station setting, rereads the emotion
 * configuration, runs the calibration or closes the panel. The panel keeps no state of its own.
 * addGroup and addButton only create child windows, which the dialog owns as their parent.
 */
#include "control_panel.h"

#include <wx/button.h>
#include <wx/statbox.h>

#include "desktop_ids.h"
#include "station_controls.h"
#include "tracker_settings.h"

// Clicks reach the handlers only through this table, so each id here must match the id given to
// addButton in the constructor.
wxBEGIN_EVENT_TABLE(CControlPanel, wxDialog)
    EVT_BUTTON(idStartStop, CControlPanel::OnStartStop)
    EVT_BUTTON(idReinitialise, CControlPanel::OnReinitialise)
    EVT_BUTTON(idBox, CControlPanel::OnBox)
    EVT_BUTTON(idCross, CControlPanel::OnCross)
    EVT_BUTTON(idBinary, CControlPanel::OnBinary)
    EVT_BUTTON(idReloadConfig, CControlPanel::OnReloadConfig)
    EVT_BUTTON(idEmotionsOnOff, CControlPanel::OnEmotions)
    EVT_BUTTON(idCalibrate, CControlPanel::OnCalibrate)
    EVT_BUTTON(idClosePanel, CControlPanel::OnClosePanel)
wxEND_EVENT_TABLE()

CControlPanel::CControlPanel(wxWindow* parent)
    : wxDialog(parent, controlPanelTemplate, "Zevalon Vision Controls", wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // Dialog units follow the font, so it is set before anything is placed.
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                   "MS Sans Serif"));
    // The client area is 151 by 198 dialog units, converted with the font just set.
    SetClientSize(ConvertDialogToPixels(wxSize(151, 198)));

    // Group boxes first, so that the buttons lie above them.
    addGroup("Segmentation", 13, 14, 54, 71);
    // Group boxes are plain frames: the buttons are their siblings placed inside the rectangles,
    // not their children.
    addGroup("Draw Type", 75, 14, 54, 71);
    addGroup("Emotions", 37, 90, 66, 55);

    addButton(idClosePanel, "Close Control Panel", 64, 177, 73, 14);
    addButton(idStartStop, "Start/Stop", 20, 28, 40, 16);
    addButton(idReinitialise, "Reinitialise", 20, 47, 40, 16);
    addButton(idBox, "Box", 84, 28, 38, 14);
    addButton(idCross, "Cross", 84, 46, 38, 14);
    addButton(idBinary, "binary", 84, 62, 38, 14);
    addButton(idReloadConfig, "Reload Config", 42, 104, 56, 16);
    addButton(idEmotionsOnOff, "Emotions on/off", 41, 122, 56, 16);
    addButton(idCalibrate, "CALIBRATE", 42, 152, 56, 16);

    // Nothing ever enables it.
    FindWindow(idReloadConfig)->Disable();
    // FindWindow returns a plain wxWindow, so the cast is needed to reach SetDefault; if the
    // window is not a button, the call is skipped.
    if (auto* close = dynamic_cast<wxButton*>(FindWindow(idClosePanel)))
        close->SetDefault();
    // The close button's id counts as the affirmative one, matching the EndModal result in
    // OnClosePanel.
    SetAffirmativeId(idClosePanel);
    SetEscapeId(wxID_CANCEL);
    CentreOnParent();
}

void CControlPanel::addButton(int id, const char* caption, int x, int y, int w, int h)
{
    new wxButton(this, id, caption, ConvertDialogToPixels(wxPoint(x, y)),
                 ConvertDialogToPixels(wxSize(w, h)));
}

void CControlPanel::addGroup(const char* caption, int x, int y, int w, int h)
{
    new wxStaticBox(this, wxID_ANY, caption, ConvertDialogToPixels(wxPoint(x, y)),
                    ConvertDialogToPixels(wxSize(w, h)));
}

void CControlPanel::OnStartStop(wxCommandEvent&) { toggleSetting(processingEnabled); }
// This handler sets rather than toggles, so pressing twice asks for no more than pressing once.
void CControlPanel::OnReinitialise(wxCommandEvent&) { reinitialiseRequested = true; }
void CControlPanel::OnBox(wxCommandEvent&) { toggleSetting(drawBoxes); }
void CControlPanel::OnCross(wxCommandEvent&) { toggleSetting(drawCross); }
void CControlPanel::OnBinary(wxCommandEvent&) { toggleSetting(drawBinary); }
void CControlPanel::OnReloadConfig(wxCommandEvent&) { readEmotionConfig(); }
void CControlPanel::OnEmotions(wxCommandEvent&) { toggleSetting(emotionsEnabled); }
void CControlPanel::OnCalibrate(wxCommandEvent&) { runCalibration(); }

// ShowModal returns idClosePanel (1), not wxID_OK.
void CControlPanel::OnClosePanel(wxCommandEvent&)
{
    EndModal(idClosePanel);
}
