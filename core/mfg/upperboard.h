// The male stripping board ("MSTRIP") repair: every element (block,
// stripping rule, pin, air hole, component) in its own section, in
// MSTRIP:STRIPIN when it lies in a female hole, in MSTRIP:STRIPOUT:GUL
// otherwise, air holes in MSTRIP:AIRH; loose items regrouped into elements,
// female modifications drawn on the male board moved to the female board,
// pins put into the blocks that hold them.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Rule types of the male board.
constexpr int16_t kRuleMalePin = 181;
constexpr int16_t kRuleMalePin2 = 187;
constexpr int16_t kRuleMaleBlock = 184;
constexpr int16_t kRuleMaleRule = 186;
constexpr int16_t kRuleMaleBand = 188;
constexpr int16_t kRuleMaleAirHole = 191;

// Section classes of the male board.
constexpr int16_t kClassBlockOutline = 950;
constexpr int16_t kClassOldPin = 951;
constexpr int16_t kClassBlockPin = 952;
constexpr int16_t kClassAirHole = 953;

// 1 when an element was moved, an empty section dropped or a block child
// turned into a pin; else 0.
int ifixUpperBoard_impl(zdoc_tag* doc);

// The hole of ":FSTRIP:STRIPIN" that the items lie in (mode 3: a point
// inside them; else most of their length), no more than 1.5 times its size.
bool findfemalehole(zdoc_tag* doc, const zitem* items, int mode, zitemtree** hole);
// The footprint of an element: a closed chain of rule type 190 (the
// extent's rectangle when no outline closes); none for no items.
zitem* elementfootprint(const zitem* items, float a, float b);
zitem* sectionfootprint(zitemtree* section, float a, float b);
// The closed band of half width w about the chain; none when an offset
// fails.
zitem* rulebandoutline(const zitem* chain, float w);
// Resequenced and closed with a line when its ends are apart.
void closereseqchain(zitem** list);
