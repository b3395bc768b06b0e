// The desktop station's application object: finds the image source at
// start-up (none: "Error:  No image source found" and the program ends),
// keeps the recent-file list in the user's configuration, creates the
// document template, the main frame and the first document, and owns the
// commands of the control panel and "Vision On\Off".
#pragma once

#include <wx/app.h>
#include <wx/docview.h>

#include <functional>
#include <memory>
#include <string>

#include "capture_device.h"
#include "image_source.h"

class CMainFrame;
class wxFileConfig;

// What start-up finds: the source (nullptr or invalid: none) and its
// device dialogs (may be nullptr). `error` says why there is no source.
struct FoundSource {
    std::unique_ptr<ImageSource> source;
    std::unique_ptr<CaptureDevice> device;
    std::string error;
};
using SourceFinder = std::function<FoundSource()>;

class CVornApp : public wxApp {
public:
    explicit CVornApp(SourceFinder finder);
    ~CVornApp() override;

    // The application's start (InitInstance): false ends the program.
    bool OnInit() override;
    int OnExit() override;

    ImageSource* imageSource() const { return imageSource_.get(); }
    CaptureDevice* captureDevice() const { return device_.get(); }
    wxDocManager* docManager() const { return docManager_; }
    CMainFrame* mainFrame() const;

    void openControlPanel();

private:
    void OnMainControls(wxCommandEvent& event);
    void OnVisionOnOff(wxCommandEvent& event);

    SourceFinder finder_;
    std::unique_ptr<ImageSource> imageSource_;
    std::unique_ptr<CaptureDevice> device_;
    std::unique_ptr<wxFileConfig> config_;
    wxDocManager* docManager_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The running application's source and device (nullptr when none).
ImageSource* stationImageSource();
CaptureDevice* stationCaptureDevice();

// The file holding the recent-file list: under the user's configuration
// folder ($XDG_CONFIG_HOME, or ~/.config), in a folder named after the key.
std::string recentFileConfigPath();
