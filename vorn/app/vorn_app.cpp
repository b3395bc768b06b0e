/*
 * Runs the windowed station. CVornApp records itself in a file-wide pointer so the free accessor
 * functions can reach its image source and capture device. OnInit prepares the configuration file,
 * asks the finder for a source and starts capture, then registers one document template and loads
 * the recent-file list. It shows the main frame with a first document, and any failure returns
 * false. OnExit saves the list, deletes the document manager and stops capture; the two menu
 * handlers open the control panel or flip processing.
 */
#include "vorn_app.h"

#include <sys/stat.h>

#include <wx/fileconf.h>
#include <wx/filehistory.h>

#include <cstdlib>

#include "control_panel.h"
#include "desktop_ids.h"
#include "main_frame.h"
#include "message_box.h"
#include "station_controls.h"
#include "tracker_settings.h"
#include "vorn_doc.h"
#include "vorn_view.h"

wxBEGIN_EVENT_TABLE(CVornApp, wxApp)
    EVT_MENU(idMainControls, CVornApp::OnMainControls)
    EVT_MENU(idVisionOnOff, CVornApp::OnVisionOnOff)
wxEND_EVENT_TABLE()

namespace {

CVornApp* theApp = nullptr;

// A single-document manager whose recent-file list holds four entries.
class StationDocManager : public wxDocManager {
public:
    // Initialised after construction, so that the list below is the one made.
    StationDocManager() : wxDocManager(0, false) { Initialize(); }
    wxFileHistory* OnCreateFileHistory() override { return new wxFileHistory(recentFileCount); }
};

std::string configFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME plus "/.config" is used, or
    // just "/.config" when HOME is unset.
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

}  // namespace

std::string recentFileConfigPath()
{
    // E.g. with HOME=/h and no XDG variable this gives /h/.config/ followed by recentFileKey and
    // /vorn.conf.
    return configFolder() + "/" + recentFileKey + "/vorn.conf";
}

ImageSource* stationImageSource()
{
    // Null before an app is constructed and after it is destroyed.
    return theApp != nullptr ? theApp->imageSource() : nullptr;
}

CaptureDevice* stationCaptureDevice()
{
    return theApp != nullptr ? theApp->captureDevice() : nullptr;
}

CVornApp::CVornApp(SourceFinder finder) : finder_(std::move(finder))
{
    theApp = this;
    SetAppName(applicationTitle);
}

CVornApp::~CVornApp()
{
    // The device is released before the source.
    device_.reset();
    imageSource_.reset();
    // Cleared only while it still points here, so a newer instance's registration survives.
    if (theApp == this)
        theApp = nullptr;
}

CMainFrame* CVornApp::mainFrame() const
{
    return dynamic_cast<CMainFrame*>(GetTopWindow());
}

bool CVornApp::OnInit()
{
    // The recent-file list lives in the user's configuration.
    const std::string path = recentFileConfigPath();
    // Makes the configuration folder and then the file's own folder; the results are ignored, so
    // folders that already exist cause no trouble.
    mkdir(configFolder().c_str(), 0700);
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    config_ = std::make_unique<wxFileConfig>(applicationTitle, recentFileKey,
                                             wxString::FromUTF8(path.c_str()), wxEmptyString,
                                             wxCONFIG_USE_LOCAL_FILE);

    FoundSource found = finder_();
    imageSource_ = std::move(found.source);
    device_ = std::move(found.device);
    if (!imageSource_ || !imageSource_->isValid()) {
        // The finder's own message is preferred, with noImageSourceText only when it gave none;
        // both pointers are reset so OnExit finds no source to stop.
        stationMessageBox(found.error.empty() ? noImageSourceText : found.error);
        imageSource_.reset();
        device_.reset();
        return false;
    }
    imageSource_->setCapture(true);

    docManager_ = new StationDocManager;
    // Only one document is open at a time.
    docManager_->SetMaxDocsOpen(1);
    // The template registers itself with the manager, which owns it from then on.
    new wxDocTemplate(docManager_, "Vorn", "*.*", "", "", "Vorn.Document", "Vorn View",
                      CLASSINFO(CVornDoc), CLASSINFO(CVornView));
    // The list is read from the same group that OnExit writes it to.
    config_->SetPath("/Recent File List");
    docManager_->FileHistoryLoad(*config_);
    config_->SetPath("/");

    auto* frame = new CMainFrame(docManager_);
    SetTopWindow(frame);
    // If the first document cannot be made, the frame is destroyed and start-up fails.
    if (docManager_->CreateNewDocument() == nullptr) {
        frame->Destroy();
        return false;
    }
    frame->Show(true);
    frame->Update();
    return true;
}

int CVornApp::OnExit()
{
    // The list is saved before the manager that holds it is deleted.
    if (docManager_ != nullptr) {
        if (config_) {
            config_->SetPath("/Recent File List");
            docManager_->FileHistorySave(*config_);
            config_->SetPath("/");
            config_->Flush();
        }
        delete docManager_;
        docManager_ = nullptr;
    }
    config_.reset();
    // Capture is stopped only when OnInit kept a valid source.
    if (imageSource_)
        imageSource_->setCapture(false);
    return wxApp::OnExit();
}

void CVornApp::openControlPanel()
{
    CControlPanel panel(GetTopWindow());
    // Blocks until the panel is closed.
    panel.ShowModal();
}

void CVornApp::OnMainControls(wxCommandEvent&)
{
    openControlPanel();
}

void CVornApp::OnVisionOnOff(wxCommandEvent&)
{
    toggleSetting(processingEnabled);
}
