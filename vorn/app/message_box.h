// Message boxes with an OK button only, through one replaceable function so
// that dialog logic can run without a modal box (tests record the texts and
// may keep frames flowing while a "box" is open, as the real one does).
#pragma once

#include <string>

using MessageBoxHandler = void (*)(const std::string& text);

// Shows `text` and returns when the operator has clicked OK.
void stationMessageBox(const std::string& text);

// Replaces the handler; nullptr restores the wxWidgets message box. Returns
// the handler that was in place.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Routes the tracker's operator messages into stationMessageBox.
void routeOperatorMessagesToMessageBox();
