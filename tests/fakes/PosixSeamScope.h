// Restores the POSIX process-figures table when a test that changed entries ends.
#pragma once

#include "bridge/PosixSeam.h"
#include "tests/fakes/SeamScope.h"

namespace corvane::test {

using PosixSeamScope = SeamScope<PosixSeam, g_posix>;

}  // namespace corvane::test
