// Pasting a whole design into the paste buffer of a document: from a
// design file or the clipboard's bytes (read into a temporary document
// first), or from a document the front end holds. The pasted contents
// become a new entry one above the last, carrying their embedded designs,
// rule types and saved fold angles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zfileiofns_tag;

// Item number ranges (hundredths): which of a pasted design's items come.
constexpr int kMaxItemRanges = 64;
struct zitemranges {
  int32_t count;
  int32_t from[kMaxItemRanges];
  int32_t to[kMaxItemRanges];
};
// "1,3..5,10.." as ranges of hundredths, an open end up to 32767; false
// for a text that is not such a list or holds more ranges than the record.
bool parseitemranges(const char* text, zitemranges* out);

// 1 when an entry was made, else 0 (the target unchanged). epsfmode 2
// prepares the colour sections of a file read as EPSF as an import does
// (ipostimportepsf_impl, preparation step). outflag: when it holds 0 it
// receives whether the pasted contents hold an image or a special section.
int irestorepaste_impl(const char* folder, const char* name, const zfileiofns_tag* table, zdoc_tag* doc,
                       zview_tag* view, zcoord_tag position, int epsfmode, const zitemranges* ranges,
                       int* outflag);
// The source (consumed) pasted into the target; 1.
int icopypastedoc_impl(zdoc_tag* target, zdoc_tag* source, zcoord_tag position, int keepnumbering);

// What becomes of one embedded design of a pasted design in a layout: the
// target's identical design is reused, or the design comes under its own
// name or, when a different design holds that name, the first free of
// "<base>_2.qrd" .. "<base>_49.qrd".
struct zembedplan {
  zdoc_tag* design;
  zdoc_tag* reuse;  // the target's identical design, or none (new)
  std::string name;
};
// false when a design would need a numbered name and none is free (taking
// one another design holds would show that design wherever the name is
// used).
bool planembedded(zdoc_tag* target, zdoc_tag* source, std::vector<zembedplan>* plans);
// Carries out the plans in a layout: each design takes its planned name;
// the new ones move into the target's family as one-up files of its layout
// ("LAY.FIL<n>.", "LAY.N1UPS") and bring their rule types along.
void adoptembedded(zdoc_tag* target, zdoc_tag* source, const std::vector<zembedplan>& plans);

struct zitemtree;
struct zitem;
// A chain of items rebuilt as a contour within the tolerance: runs of short
// lines and arcs become single arcs or lines that stay within it (the
// outline simplification of a section), every item taking the first one's
// rule codes and losing its bridges.
void contourbuild(zdoc_tag* doc, float tolerance, zitem** chain);
// The document's tree replaced by the chains of its lines and Beziers, each
// a section "L<n>": items join end to start with the same rule type, and a
// section's start or end closes the chain (the fold design a paste brings).
void foldchains(zdoc_tag* doc);
// Numbers a freshly filled entry's top-level items and groups from 100 on
// in their order, unless keep is set; every item stays (when they cannot
// all be numbered afresh they keep the numbers they brought).
void pastenumbering(bool keep, zitemtree* entry);

// The paste of a document: mode 0 leaves embedded designs alone, 1
// re-points them to the target's designs of the same name, 2 replaces them
// by their items. filelevel is the format level the source was read with
// (1012 keeps the source's coordinates). The source is freed.
void pastedocument(zdoc_tag* target, zdoc_tag* source, zcoord_tag position, bool keepnumbering, int mode,
                   int filelevel);
