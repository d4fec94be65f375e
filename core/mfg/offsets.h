// Offsets of item chains by a signed distance: a positive distance moves an
// item to the right of its direction of travel, so a counter-clockwise
// outline grows. cornerstyle 0 rounds convex corners, any other value
// extends the sides. Results are new item lists owned by the caller; a
// failure shows as an empty result (and a status), never as a message code.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct ztransform_tag;

// Replaces the chain by its offset: 0 done (possibly empty), 1 loop removal
// gave up, 2 a gap between items while splitgaps is 0 (or unusable
// geometry), 3 nothing left of a chain with no closed run while splitgaps
// is 0. The loop removal keeps the pieces of the offset that lie no nearer
// the source than the distance instead of tracing paths through them, so it
// never gives up and never meets a path off the offset: 1 is not returned
// and 2 only for a gap or unusable geometry; callers keep testing for them. A nonzero status always leaves the chain empty. With splitgaps set,
// gaps cut the chain into pieces offset separately.
int offsetchain(float distance, int cornerstyle, int splitgaps, zitem** chain);
// One run of connected items offset with its corners joined (no loop
// removal); the run is consumed and replaced. 1 when an open run turned out
// to close on itself.
int offsetrun(zitem** run, int cornerstyle, float distance, int closed);
// An offset copy; a plain copy within 0.005; none when the offset fails. A
// grown result with splitgaps set must be longer than the source; a failed
// offset is tried again in two half steps.
zitem* offsetchaincopy(float distance, int cornerstyle, int splitgaps, const zitem* source);
// A copy offset in two half steps (a plain copy within 0.005).
zitem* halfoffsetcopy(float distance, int cornerstyle, int splitgaps, const zitem* source);
// Offset tried at d, then in halves down to d / 32; partial set when only a
// half step succeeded. mode > 0 keeps closed pieces (keepclosedpieces).
void halvingoffset(int cornerstyle, int depth, float distance, float minimum, int mode, const zitem* source,
                   zitem** out, bool* partial);
// Mode 2: the chain stays when every connected piece is closed, else it is
// emptied; other modes keep the longest closed piece only.
void keepclosedpieces(int mode, zitem** chain);
// A closed chain replaced by its offset (the longest loop of it), falling
// back to the loop-by-loop offset; emptied when nothing is left.
void offsetclosedchain(float distance, int cornerstyle, zitem** chain);
// Open chains as offsetchain (status returned); a closed chain through
// offsetclosedchain after clearing the pending message code: 1 when it
// came out empty, else 0.
int offsetanychain(float distance, int cornerstyle, zitem** chain);
// The chain replaced by a closed band of half width d around it (two
// extended offsets joined by straight caps of rule type 14); emptied when
// either side is missing. A closed chain is opened by 0.5 at its end first.
void outlinechain(zitem** chain, float distance);
// Loop removal alone over a chain offset elsewhere by d from the source.
void cleanoffsetchain(float distance, const zitem* source, zitem** chain);
// Loop by loop offset of closed runs of the items (the items are only read):
// corners rounded, or mitred (at most 2 |d|) with sharpcorners; the loops'
// offsets combined into clean loops. In counter mode (the distance is not
// used) the outline of a creasing counter plate is built from the counter
// settings (countertune.h): the channel items (rule type 102) come first,
// the plate's perimeter (103) after them; nothing without a cut offset.
void offsetloops(int countermode, int sharpcorners, float distance, const zitem* items, zitem** result);

// --- Small list cleanups of loop offset closing.
// The cut offset the counter-plate set-up gives (0 until it is set);
// bulgeline reads it.
void setcounterplatecutoffset(float cutoffset);
float counterplatecutoffset();
// Every arc (radius above 0, rule type other than 102) whose sweep exceeds
// the angle in absolute value and whose length exceeds the length is cut in
// two, and the halves again, until none is left.
void halvelargearcs(zitem* chain, float angle, float length);
// A straight item (a copy of the earlier item, of the rule type) inserted
// wherever an item's end and the next item's start differ by 0.005 or more.
void bridgegaps(int rulecode, zitem* list);
// Arcs of radius below 0.2 deleted, the gaps then bridged with the rule type
// of the list's first item.
void removetinyarcs(zitem** list);
// Items not of rule type 102 become 103 with pointage 4 and flag byte 0.
void markouterpieces(zitem* list);
// Consecutive pairs that retrace each other are deleted; a list of only
// such a pair becomes one zero-length item at its start.
void removereversepairs(zitem** list);
// A straight geometry made a shallow arc through the same ends.
void bulgeline(zgeomline* line);

// The state of a loop-by-loop offset while it walks one loop: a stretch of
// source items (first .. previous, linked by next) with the offset pieces
// made for it so far.
struct zloopoffset {
  uint8_t countermode = 0;
  zitem* current = nullptr;    // where the next stretch starts
  zitem* previous = nullptr;   // last source item of the pending stretch
  zitem* first = nullptr;      // first source item of the pending stretch
  zitem* pieces = nullptr;     // pending offset pieces (owned)
  uint8_t positive = 0;        // the distance is above 0
  int32_t closedcount = 0;     // stretches closed so far
  zitem** groups = nullptr;    // finished groups, each an item list (owned)
  int32_t groupcount = 0;
  int32_t groupspace = 0;
};
// Closes the pending stretch into one closed group appended to the finished
// groups: the pieces closed on themselves when the stretch is closed, else a
// band of the source stretch (reversed for a positive distance), a
// connector, the pieces and a connector. Counter mode bridges the pieces'
// gaps first, may rebuild them into loops and bulges its connectors. The
// pending pieces are taken; the next stretch starts at the current item,
// which is returned.
zitem* closeloopjoin(zloopoffset* context);
// Frees the finished groups and the pending pieces of a context.
void freeloopoffset(zloopoffset* context);
