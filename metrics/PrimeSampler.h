// The sampler's first sample at load, called by JNI_OnLoad of every build. Each sampler
// defines it; the builds without a sampler (Solaris) define it empty.
#pragma once

namespace corvane {
// Takes the sampler's first sample at load, on the builds that prime it there.
void PrimeSamplerAtLoad();
}  // namespace corvane
