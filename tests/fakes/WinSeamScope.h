// Restores the Windows seam when a test that changed entries ends.
#pragma once

#include "bridge/WinSeam.h"
#include "tests/fakes/SeamScope.h"

namespace corvane::test {

using WinSeamScope = SeamScope<WinSeam, g_win>;

}  // namespace corvane::test
