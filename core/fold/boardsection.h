// The board build-up that the cut edge of corrugated board is drawn from:
// when a design names a flute but carries no usable build-up, a plausible
// one is derived from its caliper.
#pragma once

struct zfolddesign;

// Changes the design's build-up in place; nothing when it names no flute or
// has one (liners and mediums whose flutes all have a height and a pitch,
// or liners with a cross section already drawn).
void boardbuilddefaults(zfolddesign* design);
// Paper calipers of 0.005 or less count as missing and are drawn as this.
constexpr float kMissingPaperCaliper = 0.2f;
// Missing liner and medium calipers replaced (and stored back).
void fillmissingcalipers(zfolddesign* design);

struct zitem;
// The wave thickened into a closed band of the width (its offsets by half
// the width on either side, joined at the ends); the wave is replaced, by
// nothing when an offset fails.
void mediumband(zitem** wave, float width);
// The band replaced by the largest loop of its intersection with the zone;
// the zone is not changed.
void clipbandtozone(const zitem* zone, zitem** band);
// The flute wave across the width: whole periods of the pitch fitted to
// the width, each of four quarter waves about the centre line (arcs when
// the amplitude is at most 0.8 of a quarter period, else cubic curves),
// from a trough at x = 0.
zitem* flutewave(float width, float pitch, float centre, float amplitude);

struct zdoc_tag;
struct zitemtree;
// The width of the cross section: the multiple (1 to 10) of the largest
// flute pitch in which every flute fits whole periods best.
float drawingwidth(const zfolddesign* design);
// The cut edge of the design's board as a section tree of coloured closed
// regions (x along the edge, y through the thickness): per medium its flute
// zone "MR%d", its wave band "MW%d" and its liner "L%d" ("LA" the extra
// liner by the third medium), then the top liner. The caller owns it.
zitemtree* flutesection(zdoc_tag* doc, zfolddesign* design);
