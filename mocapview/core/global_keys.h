// The keys that belong to the whole process rather than to the viewer:
// the playback speed and the camera spin.
#pragma once

// The spin that the space key asks for; the marker-driven head carries it
// out and clears the flag when the turn is complete.
extern bool spinRequested;

// Space requests a spin; '[' and ']' slow playback down and speed it up by
// 0.05, kept within [0, 1]. Other keys do nothing.
void globalKeyPressed(unsigned char key);
