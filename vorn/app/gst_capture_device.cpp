// The device dialogs on GStreamer: read-only lists of what the source offers.
#include <gst/gst.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "capture_device.h"
#include "desktop_ids.h"

namespace {

// Takes ownership of a GLib string: it copies the text, frees it with g_free and turns null into
// an empty string.
std::string takeGString(gchar* text)
{
    std::string s = text != nullptr ? text : "";
    g_free(text);
    return s;
}

// The camera at `path` as GStreamer's device monitor sees it (nullptr when
// the source is not a camera it knows). The caller unrefs the result.
GstDevice* findCamera(const std::string& path)
{
    // Only sources whose name starts with /dev/video are looked up; rfind at position 0 is a
    // prefix test.
    if (path.rfind("/dev/video", 0) != 0)
        return nullptr;
    // The monitor needs GStreamer initialised, and the source may have done that already.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GstDevice* match = nullptr;
    // If the monitor cannot start, no camera is found and the caller gets nullptr.
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        // The loop stops at the first device whose path equals `path`.
        for (GList* d = devices; d != nullptr && match == nullptr; d = d->next) {
            GstDevice* device = GST_DEVICE(d->data);
            GstStructure* props = gst_device_get_properties(device);
            if (props != nullptr) {
                // Two property keys are tried in turn: device.path, then api.v4l2.path.
                const gchar* p = gst_structure_get_string(props, "device.path");
                if (p == nullptr)
                    p = gst_structure_get_string(props, "api.v4l2.path");
                if (p != nullptr && path == p)
                    match = GST_DEVICE(gst_object_ref(device));
                gst_structure_free(props);
            }
        }
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return match;
}

// Shows a modal, resizable dialog on the stack with the text read-only, and returns when it is
// closed; the dialog owns the sizer and controls.
void showTextDialog(wxWindow* owner, const wxString& title, const std::string& text)
{
    wxDialog dialog(owner, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* list = new wxTextCtrl(&dialog, wxID_ANY, wxString::FromUTF8(text.c_str()),
                                wxDefaultPosition, wxSize(420, 260),
                                wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    sizer->Add(list, 1, wxEXPAND | wxALL, 8);
    sizer->Add(new wxButton(&dialog, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxALL, 8);
    dialog.SetSizerAndFit(sizer);
    dialog.ShowModal();
}

class GstCaptureDevice : public CaptureDevice {
public:
    // The camera is looked up once, here; camera_ is nullptr for any source that is not a known
    // camera.
    GstCaptureDevice(const std::string& name, int width, int height)
        : name_(name), width_(width), height_(height), camera_(findCamera(name))
    {
    }
    ~GstCaptureDevice() override
    {
        if (camera_ != nullptr)
            gst_object_unref(camera_);
    }

    // Format is always available, Source only with a camera, and every other kind (compression,
    // display) never; 0 means available.
    int dialogAvailable(int kind) const override
    {
        if (kind == dialogFormat)
            return 0;
        if (kind == dialogSource)
            return camera_ != nullptr ? 0 : 1;
        return 1;
    }

    int showDialog(int kind, wxWindow* owner) override
    {
        // This check also keeps sourceText from running without a camera.
        if (dialogAvailable(kind) != 0)
            return 1;
        // Past the check, any kind other than format is the source dialog.
        if (kind == dialogFormat)
            showTextDialog(owner, "Image Format", formatText());
        else
            showTextDialog(owner, "Image Source", sourceText());
        return 0;
    }

private:
    std::string formatText() const
    {
        // For a 640 x 480 source, the second line reads "Delivered to the station: 640 x 480,
        // 4-byte BGRx".
        std::string text = "Source: " + name_ + "\nDelivered to the station: " +
                           std::to_string(width_) + " x " + std::to_string(height_) +
                           ", 4-byte BGRx\n";
        if (camera_ == nullptr)
            return text;
        text += "\nFormats the camera offers:\n";
        GstCaps* caps = gst_device_get_caps(camera_);
        if (caps != nullptr) {
            // Each caps structure gets one line, serialised by GStreamer.
            for (guint i = 0; i < gst_caps_get_size(caps); ++i)
                text += takeGString(gst_structure_to_string(gst_caps_get_structure(caps, i))) + "\n";
            gst_caps_unref(caps);
        }
        return text;
    }

    std::string sourceText() const
    {
        std::string text = takeGString(gst_device_get_display_name(camera_)) + "\n\n";
        GstStructure* props = gst_device_get_properties(camera_);
        if (props != nullptr) {
            // Every property field is written as "name = serialised value".
            for (int i = 0; i < gst_structure_n_fields(props); ++i) {
                const gchar* field = gst_structure_nth_field_name(props, i);
                const GValue* value = gst_structure_get_value(props, field);
                text += std::string(field) + " = " + takeGString(gst_value_serialize(value)) + "\n";
            }
            gst_structure_free(props);
        }
        return text;
    }

    std::string name_;
    int width_;
    int height_;
    // This is a reference of its own, released in the destructor; it is nullptr when no camera
    // matched.
    GstDevice* camera_;
};

}  // namespace

std::unique_ptr<CaptureDevice> makeGstCaptureDevice(const std::string& sourceName, int frameWidth,
                                                    int frameHeight)
{
    return std::make_unique<GstCaptureDevice>(sourceName, frameWidth, frameHeight);
}
