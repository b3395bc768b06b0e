// Recoverable conditions the operator must hear about (the desktop program
// shows them in a message box with an OK button). The headless station
// writes them to standard error; tests record them.
#pragma once

using OperatorMessageHandler = void (*)(const char* text);

// Shows one message and returns when the operator has seen it.
void showOperatorMessage(const char* text);

// Replaces the handler; nullptr restores the default (standard error, one
// line). Returns the handler that was in place.
OperatorMessageHandler setOperatorMessageHandler(OperatorMessageHandler handler);
