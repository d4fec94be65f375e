// Runs of short consecutive lines and arcs replaced by single arcs or lines
// that stay within a tolerance of them: traced bitmap outlines (traced mode,
// with corner marks of rule type 82) and sections drawn from short pieces
// (generic mode).
#pragma once

#include <cstdint>

struct zitem;
struct zitemtree;
struct zdoc_tag;

struct zfitrec {
  int16_t count;     // the tracer's
  float pixel;       // world units of one traced pixel
  float tune1;       // -1.56
  float tune2;       // 3.5
  float outvalue;    // the tracer's
  zitem* items;      // line and arc items in outline order
};

void initfitrec(zfitrec* rec);
// One pass over the list; merges receives the number of merges made.
void fitpass(bool traced, float tolerance, zfitrec* rec, int16_t* merges);
// Generic passes at a rising tolerance, after dropping items shorter than
// 0.01 (pixel size one three-hundredth of an inch).
void simplifylist(float tolerance, zfitrec* rec);
// The line and arc items of a section simplified and put back, numbered
// anew; with the inch flag the fit runs on the items scaled by 25.4.
void simplifysection(zdoc_tag* doc, float tolerance, zitemtree* section, bool inch);
