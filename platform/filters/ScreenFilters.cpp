/*
 * Turns the filters' public settings into clamped strengths from 0 to 1, with 0 while the
 * component is disabled.
 */
#include "platform/filters/ScreenFilters.h"

#include <algorithm>

#include "engine/reflect/TypeBuilder.h"

namespace platform {

void GrayscaleFilter::reflect(engine::TypeBuilder<GrayscaleFilter>& b) { b.field("fade", &GrayscaleFilter::fade); }

float GrayscaleFilter::amount() const { return enabled() ? std::clamp(fade, 0.0f, 1.0f) : 0.0f; }

void FocusBlurFilter::reflect(engine::TypeBuilder<FocusBlurFilter>& b) {
    b.field("eyeSize", &FocusBlurFilter::eyeSize);
}

float FocusBlurFilter::amount() const {
    if (!enabled()) return 0.0f;
    // An eye of 16 gives 1 - 16/64 = 0.75.
    return 1.0f - std::clamp(eyeSize, 0.0f, kOpenEye) / kOpenEye;
}

}  // namespace platform
