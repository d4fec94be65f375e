// Marks at a regular spacing along closed rule chains: the step record of
// the cutting-table output and the tack placement of TACK and the blanking
// tools.
#pragma once

#include <vector>

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zenviron;
struct zitem;
struct zitemtree;

// The step record: line items wait in pending until one of them is chosen
// to carry the step's type.
struct zsteprecord {
  zitem* pending;
  zitem* output;
  float sincemark;     // path length since the last mark point
  float step;
  int16_t type;
  float preferred;     // longer items are strongly preferred up to this
  float least;         // shorter items are never marked
  int16_t depth;
  bool started;
  float lead;          // from the chain's start to its first mark point
  float carry;         // half the last marked part
  bool countmode;      // long items keep their marks as a count in their flag byte
};

// What the cutting-table output collects while it walks a layout.
struct zstepoutput {
  int16_t mode;        // 2 once the step parameters are read
  zitem* items;        // owned
  zitem* tail;
};
// The process-wide step record of the cutting-table output.
extern zsteprecord gsteprecord;
// Reads "&STEP", "&MINLEN", "&ABSLEN" (times the document's unit scale) and
// "&TYPE" (rounded) into the step record; a missing one stops with its
// message code. The collection's mode becomes 2.
void initstepparams(zdoc_tag* doc, zstepoutput* out);
// One item of the walk: group starts and ends bracket the chains (the
// decided items go out before the group end); lines wait in the record;
// any other item is copied out at once.
void stepoutputitem(zstepoutput* out, const zitem* item);
// The end of a walk: the chain still open is finished and handed out.
void finishstepoutput(zstepoutput* out);

// Tack request of TACK and the blanking tools.
struct ztackrequest {
  int16_t type;
  int16_t side;        // 0 both, 1 left, 2 right
  float width;
  float step;
};

// A fresh record (count mode as given); frees nothing.
void initsteprecord(zsteprecord* rec, float step, int type, float preferred, float least, bool countmode);
// Steps one line item (a copy goes to pending).
void stepitem(zsteprecord* rec, const zitem* item);
// Finishes the chain: the last marks, then every pending item to output.
void finishsteps(zsteprecord* rec);
// Frees the record's lists.
void freesteprecord(zsteprecord* rec);
// Tacks on the items the command references in the section.
void placetacks(zdoc_tag* doc, const zenviron* env, const ztackrequest* request);
// Tacks on the line items in their order (their bridges replaced).
void tacklineitems(const std::vector<zitem*>& items, const ztackrequest* request);
// Tacks on the line items of the section (sub-sections not entered).
void applytacks(zdoc_tag* doc, zitemtree* section, const ztackrequest* request);
// Two tacks facing each other across a closed chain are moved apart.
void staggerfacingtacks(zitem* chain);
void staggerchains(zitem* list);
// The side of a tack on the outline of the section the text names: sides 1
// and 2 exchanged on a clockwise closed outline.
int ichecktackside_impl(zview_tag* view, const char* text, int side);
