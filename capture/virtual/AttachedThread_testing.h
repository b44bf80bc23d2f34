// Test hooks of AttachedThread.
#pragma once

namespace corvane::capture {

// How many threads RunOnAttachedThread has started in this process.
int AttachedThreadsStarted();

}  // namespace corvane::capture
