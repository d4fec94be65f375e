// Marks at a regular spacing along closed rule chains: the step record of
// the cutting-table output and the tack placement of TACK and the blanking
// tools.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zenviron;
struct zitem;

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
// Two tacks facing each other across a closed chain are moved apart.
void staggerfacingtacks(zitem* chain);
void staggerchains(zitem* list);
// The side of a tack on the outline of the section the text names: sides 1
// and 2 exchanged on a clockwise closed outline.
int ichecktackside_impl(zview_tag* view, const char* text, int side);
