// Lets a harness run a reader whose fatal path would end the process: the
// fatal reporters still print, then unwind back here instead of exiting, so
// a clean rejection of bad input is not counted as a crash. Sanitizer
// reports, hangs and running out of memory still are.
#pragma once

#include <functional>

// Returns false when the reader rejected its input through a fatal reporter.
bool runReader(const std::function<void()>& reader);
