// The board build-up that the cut edge of corrugated board is drawn from:
// when a design names a flute but carries no usable build-up, a plausible
// one is derived from its caliper.
#pragma once

struct zfolddesign;

// Changes the design's build-up in place; nothing when it has one or names
// no flute.
void boardbuilddefaults(zfolddesign* design);
// Paper calipers of 0.005 or less count as missing and are drawn as this.
constexpr float kMissingPaperCaliper = 0.2f;
// Missing liner and medium calipers replaced (and stored back).
void fillmissingcalipers(zfolddesign* design);
