// A GL context for tests: one hidden GLUT window per test process, under the
// X display the test runs on (Xvfb in `make test`).
#pragma once

// Returns false when there is no display to open a window on.
bool ensureGlContext();

// Skips the current test with a clear message when no context can be made.
#define REQUIRE_GL_CONTEXT()                                                        \
    do {                                                                            \
        if (!ensureGlContext())                                                     \
            GTEST_SKIP() << "no X display: run the tests under Xvfb (make test)";   \
    } while (0)
