// Crease end marks: every crease end carrying an end nick is checked
// against the clearance it really needs from the cuts and crossing creases,
// and marked with an outline of the steel between the nick's edge and the
// needed end, and a text with the distance.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zitemtree;
struct zseldata;

// Result states of one end.
constexpr int kMarkCovered = 0;
constexpr int kMarkCrossingCrease = 1;
constexpr int kMarkNickShort = 2;
constexpr int kMarkHalfCut = 3;
constexpr int kMarkBridgeWider = 4;

// Option bits.
constexpr int kMarkAtBridge = 0x100;
constexpr int kMarkOutline = 0x200;
constexpr int kMarkOnEnd = 0x400;
constexpr int kMarkNoTextCovered = 0x1000;
constexpr int kMarkNoTextHalfCut = 0x2000;
constexpr int kMarkNoTextCrossing = 0x4000;
constexpr int kMarkNoTextShort = 0x8000;

// The end piece of a channel of width w: a half circle, or with square set
// three straight sides, their corners rounded by radius (when above 0.005).
zitem* channelendprofile(bool square, float radius, float w);
// Marks of the crease end at the copy's start (side 0 the crease's first
// end, 1 its last); *state receives the end's result (-1 without a mark).
zitem* creaseendmark(const zitem* crease, zdoc_tag* doc, zitemtree* cuts, zitemtree** creases, int side,
                     int options, float textheight, int* state = nullptr);
// Marks of every crease end of the environment.
zitem* creaseendmarks(zdoc_tag* doc, const zseldata* filter, const zenviron* env, int options, float textheight);
