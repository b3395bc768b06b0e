// The GL driver allocates some state lazily, on the first immediate-mode
// batch and the first display list, and keeps it until it is unloaded at
// exit, when the leak checker can no longer tell whose it was. Tests that
// draw call this once after REQUIRE_GL_CONTEXT so that those allocations are
// made, and ignored, up front.
#pragma once

void warmUpGlDriver();
