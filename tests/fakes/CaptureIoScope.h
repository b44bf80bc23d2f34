// Restores the capture's I/O table when a test that changed entries ends.
#pragma once

#include "capture/file/CaptureIo.h"
#include "tests/fakes/SeamScope.h"

namespace corvane::test {

using CaptureIoScope = SeamScope<capture::CaptureIo, capture::g_captureIo>;

}  // namespace corvane::test
