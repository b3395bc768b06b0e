/*
 * Keeps the one function pointer through which every OK-only message box passes. It starts as the
 * wxWidgets box, can be swapped for testing, and receives the tracker's operator messages once
 * they are routed here.
 */
#include "message_box.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "desktop_ids.h"
#include "operator_message.h"

namespace {

void showWxMessageBox(const std::string& text)
{
    wxWindow* owner = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    wxMessageBox(wxString::FromUTF8(text.c_str()), applicationTitle, wxOK, owner);
}

MessageBoxHandler currentHandler = showWxMessageBox;

void operatorMessageToBox(const char* text)
{
    stationMessageBox(text);
}

}  // namespace

void stationMessageBox(const std::string& text)
{
    currentHandler(text);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    const MessageBoxHandler previous = currentHandler;
    // A null handler restores the default, so currentHandler is never null when called.
    currentHandler = handler != nullptr ? handler : showWxMessageBox;
    return previous;
}

void routeOperatorMessagesToMessageBox()
{
    setOperatorMessageHandler(operatorMessageToBox);
}
