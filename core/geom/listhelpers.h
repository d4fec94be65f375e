// Small services on item lists that the fold, 3D and tooling code share:
// fold flags of rule type codes and items, lengths by rule type, long lines
// split, items of a rule type removed, the attribute sections of a part, and
// two tests on selections.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zitemtree;
struct zenviron;
struct zselection;
struct zselitemref;

// 1 for the fold rule codes 2 to 6, 8, 9, 15, 206, 223, 224 and 251 to 256.
int isfoldtype(int rulecode);
bool itemisfold(const zitem* item);
// The fold flag of a line or Bezier item: its code (a special rule's base
// code, 13 without a record) is a fold code, or the special rule's generic
// type is 1 to 9, or a plain cut (1) lies on one of the groups' chains. *code
// gets the code looked at; *record (may be none) the rule type record, none
// for a plain rule, the item itself for any other kind (flag false, code 0).
// False with the code set when the rule type cannot be had.
bool itemfoldflag(zdoc_tag* doc, const zitemgroup* groups, const zitem* item, int* code,
                  const void** record);
// The item's midpoint lies on an item of a group (within 0.005).
bool midpointcovered(const zitemgroup* groups, const zitem* item);
float listlengthoftype(const zitem* list, int rulecode);
// Every line item longer than the length is split in place into equal
// parts, trunc(L / m) + 1 of them. "UIDVAL" (nothing split) for a length that
// is not positive or an item that would need more than 30,000 parts.
void splitlonglines(float maxlength, zitem* list);
// The items of the rule type code are unlinked and freed; returns the last
// item kept.
zitem* removeitemsoftype(int rulecode, zitem** list);

// The settings held in the attribute sections of a part (numbered 100 to
// 500), as "L%d", "W%x", "NAME%d", "SIDE%d" and "TEXTA".
constexpr int kPartNameSize = 256;
struct zpartattrs {
  char name[kPartNameSize];   // the text of section 300 (NUL-terminated, cut to fit)
  int16_t textruletype;
  float textsize;
  int32_t namenumber;
  int32_t sidenumber;
  bool nameflag;
  bool sideflag;
  float width;
  int32_t level;             // written only when section 100 is read
  uint32_t colour;
};
// True when the TEXTA section exists; reading stops (false) at the first
// required section (100, 300, 400) that is missing or misnamed.
bool readpartattrs(zitemtree* tree, zpartattrs* out);
// True when a selected item lies in a section whose holding section has the
// class code 11 or 13.
bool icheckselclassdocplot_impl(const zselection* selection);
// True when an entry of the list covers the item numbered number of the
// environment's section (the section itself, or a section holding it through
// sub-sections and includes, whose member on the way is in a range).
bool inselranges(const zselitemref* entries, const zenviron* env, int number);
