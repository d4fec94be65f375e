// Crease end gaps: a crease rule stops short of the cuts it runs into by a
// bridge or nick at its very end as wide as the gap the end needs. The gaps
// of every crease of a design are worked out here and written into the
// design items that lie under each crease.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zitemtree;
struct zbridgedata;
struct zitemgroup;

// Measuring modes.
constexpr int kGapAgainstChannel = 0;
constexpr int kGapAgainstCuts = 1;
constexpr int kGapFixed = 2;

// Entries along a rule: centre and width.
struct zgapentry {
  float position;
  float width;
};
struct zgaplists {
  std::vector<zgapentry> bridges;
  std::vector<zgapentry> nicks;
};

// Sorted; entries too near an end for their width, and entries crowding
// the one before them, dropped.
void tidybridgelist(zgaplists* lists, float length);
// The part of the lists over [start, end] of the rule, measured from start
// (mirrored within the range when reversed).
zgaplists subrangebridges(const zgaplists& lists, bool reversed, float start, float end, bool bridgesonly);
// The lists as the item's explicit bridges and nicks (none when empty).
void storegaplists(zitem* item, const zgaplists& lists);
// The item's bridges and nicks as explicit entries.
zgaplists readgaplists(const zitem* item);

// Writes start bridge q, end bridge p, start nick r and end nick s (a
// negative nick value: no nicks) into the design items under the crease x
// (top-level coordinates of the environment's document); the number of
// items changed.
int applycreaseendgaps(const zenviron* env, zdoc_tag* doc, const zitem* x, float tolerance, int applymode, float q,
                       float p, float r, float s);
// The same on the design and on the rule path copies of its one-ups in the
// manufacturing document that embeds it.
int applycreaseends(const zenviron* env, zdoc_tag* doc, float tolerance, const zitem* x, int applymode, float q,
                    float p, float r, float s);
// The design's existing channel outlines as sections "C1", "C2" ... of a
// new "CHANNELS" tree the caller owns: one per chain of channel items that
// closes and encloses an area; none without channel items.
zitemtree* channelsections(zdoc_tag* doc);
// The end gaps of every crease of the environment: mode (measuring), end
// kind 0 (bridges e and nicks of the gap), 1 (bridges and nicks of the
// gap) or 2 (bridges e only); gap = steel thickness * h + caliper * g + f.
void makecreaseendgaps(zdoc_tag* doc, const zenviron* env, zitemtree* channels, int mode, int endkind,
                       int applymode, float minjoin, float minchain, float e, float f, float g, float h);
// Creases lying along one another in the design removed, trimmed or split.
void checkcreaseoverlaps(const zenviron* env, zdoc_tag* doc);
// Design creases shorter than the length that lie on none of the chains
// deleted; how many.
int deleteshortcreases(const zenviron* env, zdoc_tag* doc, float length, const std::vector<zitem*>& chains);
// Chains that a crossing split although one design crease runs through
// both joined again end to end.
void rejoincreases(zdoc_tag* doc, const zenviron* env, zitemgroup** chains);
// Copies of the items of a section and its sub-sections in tree order.
zitem* copysectionitems(const zitemtree* tree);
