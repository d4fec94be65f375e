// Small services on chains of items: run-node lists, the distance at which
// one chain most often runs beside another, lines drawn twice over the same
// segment, how much of a chain lies inside the loops of a section, and the
// codes and tests of item lists that loops and mates use.
#pragma once

#include "core/geom/chainpos.h"     // makequad
#include "core/geom/listhelpers.h"  // isfoldtype

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;
struct zitemlistnode;

constexpr int kHistogramSize = 50;

// Links the node at the end of the list (or makes it the head).
void appendchain(zitemlistnode** list, zitemlistnode* node);
// Counts a distance into an ascending histogram of at most 50 entries;
// distances within 0.005 share one entry. With the limit flag distances
// above 8 are ignored.
void histogramdistance(bool limit, float* values, float distance, int16_t* counts, int16_t* entries);
// The most frequent distance from the list's points to the chain; true when
// every distance recorded lies within 8.
bool commondistance(bool limit, const zitem* list, const zitem* chain, float* out);
// Straight rule-221 lines followed by their exact retrace: the retrace is
// freed and the line moved to the result.
zitem* takedoubledlines(zitem** list);
// True when the part of the chain inside the section's loops is longer than
// 0.3 times the chain, or longer than 1.
bool chaininsideshare(const zitem* chain, zitemtree* section);
// The share test itself: inside > 0.3 x chain (in double precision) or
// inside > 1.
bool insideshareholds(double chainlength, double insidelength);
// Even-odd test of a point against a closed chain, read through eight
// steps along each item (arcs and Beziers too).
bool pointinsidechain(const zitem* chain, zcoord_tag point);

// True when the list is not one connected chain (an end and the next start
// differ by 0.005 or more on an axis).
bool ischainclosed(const zitem* list);
void setitemscodes(zitem* list, int16_t secondcode, int16_t rulecode, uint8_t flag);
// Line items lose their bridge data.
void refreshlinelist(zitem* list);
