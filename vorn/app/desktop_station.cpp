/*
 * Starts the desktop station. It connects the datagram broadcaster, then hands wxWidgets an
 * application whose source factory, findSource, opens the named source or the first camera and
 * pairs it with its device dialogs.
 */
#include "desktop_station.h"

#include <cstdio>

#include "datagram_channel.h"
#include "gst_image_source.h"
#include "message_box.h"
#include "tracker.h"
#include "tracking_broadcaster.h"
#include "vorn_app.h"

namespace {

FoundSource findSource(const HeadlessOptions& options)
{
    CaptureOptions capture;
    capture.allFrames = options.allFrames;
    FoundSource found;
    std::unique_ptr<GstImageSource> source =
        options.source.empty() ? GstImageSource::findFirstCamera(capture, found.error)
                               : GstImageSource::open(options.source, capture, found.error);
    if (!source || !source->isValid())
        return found;
    int width = 0;
    int height = 0;
    source->queryValue(sourceWidth, width);
    source->queryValue(sourceHeight, height);
    // The name is read here because the source is moved out on the next line.
    found.device = makeGstCaptureDevice(source->name(), width, height);
    found.source = std::move(source);
    return found;
}

}  // namespace

int runDesktopStation(int argc, char** argv, const HeadlessOptions& options)
{
    // The channel opens first, before any source or window.
    DatagramChannel channel;
    openStationChannel(channel);
    TrackingBroadcaster broadcaster(channel);
    connectBroadcaster(&broadcaster);
    routeOperatorMessagesToMessageBox();

    bool started = false;
    // The factory records in `started` whether a source was found; if the application never calls
    // it, `started` stays false.
    wxApp::SetInstance(new CVornApp([&options, &started] {
        FoundSource found = findSource(options);
        started = found.source != nullptr;
        if (!started)
            std::fprintf(stderr, "%s\n", found.error.c_str());
        return found;
    }));
    // The station's own options are not for the toolkit.
    int toolkitArgc = argc > 0 ? 1 : 0;
    // The toolkit gets only the program name, followed by the null entry argv needs.
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    const int status = wxEntry(toolkitArgc, toolkitArgv);
    // The broadcaster is disconnected before it and the channel leave scope.
    connectBroadcaster(nullptr);
    if (!started)
        return 1;
    return status == 0 ? 0 : 1;
}
