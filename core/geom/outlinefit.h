// Outline simplification by arc and line fitting: runs of short lines and
// arcs replaced by single arcs or lines within a tolerance.
#pragma once

#include <cstdint>

struct zitem;

struct zfitrec {
  int16_t count;        // used by the tracer
  float pixelsize;      // world units of one traced pixel
  float trimlimit;      // -1.56
  float extendlimit;    // 3.5
  float outvalue;       // used by the tracer's output
  zitem* items;         // line and arc items in outline order
};

void initfitrec(zfitrec* rec);
// One pass over the list merging smooth joints; traced mode counts items of
// rule type 82 as smooth. The number of merges into *merges.
void fitpass(int traced, float tolerance, zfitrec* rec, int16_t* merges);
// Removes tiny items and runs passes of a rising tolerance up to x.
void simplifylist(float tolerance, zfitrec* rec);
