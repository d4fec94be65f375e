// Exported selection services over item filters and selections: filters
// built from the desktop's keyword records and texts, and their texts again;
// selection masks and the shared properties of selected items; highlighted
// extents; the prompt's pick among selected items and finding an image among
// them; the attributes a design's items use.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/seldetailprops.h"
#include "core/model/selfilewinprops.h"
#include "core/model/seldimprops.h"
#include "core/model/selprintprops.h"
#include "core/model/selhatchprops.h"
#include "core/model/seltextprops.h"
#include "core/model/selfilter.h"
#include "iface/filtertext.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zselection;
struct zselitemref;
struct zseldata;
struct zplothints;
struct zpickresult;
struct zattrsrecord;

// The choices of the desktop's selection pages. The filter itself is written
// as command keywords in the text argument ("STRAIGHT TYPE 5 GRAPH"); the
// record adds what the pages choose apart from the words.
struct zselkeywords {
  int32_t level;                 // search depth the filter keeps; 0 every level
  uint8_t kindflags[kSelKinds];  // item kinds in the filter's kind order, set
                                 // over the text's; all zero: the text's kinds
};

// The option record of the selection pages: passed through, not read (what
// its words choose is not settled).
struct zseloptions;

// What a selection holds, by kind and by rule type, so the desktop can
// compare and restore selections; 4,148 bytes.
struct zselmask {
  int32_t kindcount[kSelKinds];  // items of each kind (filter kind order)
  uint8_t typebits[4096];        // bit t % 8 of byte t / 8: a line or Bezier
                                 // of rule type t (0..32767) is held
};
static_assert(sizeof(zselmask) == 4148);

// The properties the selected items share.
// The values the selected arrows share: a byte each, set when all have
// the same value, then the head size and stroke width (document units),
// the head type (0 to 11) and the colour (-1 each: the document's text
// colour).
struct zselarrowprops {
  uint8_t hasSize, hasThickness, hasHead, hasColour;
  float size, thickness;
  int32_t head;
  int32_t cmyk[4];
};

struct zitemproperties {
  int32_t count;                 // items the entries name
  int32_t kindcount[kSelKinds];  // of them, items of each kind
  int32_t ruletype;              // rule type of every line and Bezier; -1
                                 // when they differ, 0 when there is none
  float pointage;                // pointage of every line; -1 when they
                                 // differ, 0 when there is none
  int32_t hatchcount;            // hatches (sections of class 903) named
  zselhatchprops hatch;          // their values; flags where they agree
  int32_t dimcount;              // dimensions (item types 5 to 8) named
  zseldimprops dimension;        // their values; flags where they agree
  int32_t printareacount;        // print area panels (sections of class 908)
  zselprintareaprops printarea;  // their values; flags where they agree
  int32_t dynartcount;           // dynamic art (sections of class 909)
  zseldynartprops dynart;        // their values; flags where they agree
  int32_t channelcount;          // channels (sections of class 1000 whose
                                 // outline measures as a channel)
  zselchannelprops channel;      // the first one's width and depth
  int32_t detailcount;           // detail windows (sections of class 905)
  zseldetailprops detail;        // their values; flags where they agree
  int32_t filewincount;          // file windows (item type 13) named
  zselfilewinprops filewin;      // their values; flags where they agree
  int32_t textcount;             // texts (item type 3) named
  zseltextprops text;            // their values; flags where they agree
  int32_t subtype;               // subtype of every line; -1 when they
                                 // differ, 0 when there is none
  int32_t rulepathitems;         // of count, items lying in the rule path
                                 // layer ":RULEPATH"
  int32_t rulepathsections;      // its paths (sections) named
  int32_t arrowcount;            // arrows (item type 4) named
  zselarrowprops arrow;          // their values; flags where they agree
  int32_t specialtype;           // 1 when a selected line or Bezier has a
                                 // rule type from 40 to 80
};

// One selected hatch: its values (every flag set) and the reference text
// that names it alone.
constexpr int kSelHatchRefSize = 256;
struct zselhatch {
  zselhatchprops values;
  char reference[kSelHatchRefSize];
};

// Builds the filter of the keywords, narrows it by the view's filter, and
// enters the items of the view's working section
// that it passes at the selection's level. The hints take the redraw areas.
void isetselection(zdoc_tag* doc, zview_tag* view, const zselkeywords* keywords, const zseloptions* options,
                   const char* text, zselection* selection, zplothints* hints);
// The filter of the text (command keywords) and the keyword record into the
// filter, whose lists go back to the pool (it must be initialised or zeroed).
// A text that does not compile leaves the filter as it was, its code set.
// The flag is not read.
void isetseldata(zdoc_tag* doc, zview_tag* view, const zselkeywords* keywords, const zseloptions* options,
                 const char* text, zseldata* filter, int flag);
// The text of a filter as command keywords that build it again, "GRAPH" or
// "NOGRAPH" last when it says so; without a filter the view's, leaving out
// construction lines and masks. Out texts hold kFilterTextSize bytes.
void itextseldata(zdoc_tag* doc, zview_tag* view, const zseldata* filter, char* text);
// The text of the filter's first block of the block kind (its keyword and
// ranges, lengths in internal units): 1, or 0 and an empty text without one.
int itextseldatatype(int kind, const zseldata* filter, char* text);
// The mask of the selection's items, added to a copy of the mask when one
// is given (out may be the mask itself); the value is the pointage every
// selected line shares, 0 when they differ or there is none. True when the
// selection names any item.
bool igetselmask(zdoc_tag* doc, zview_tag* view, const zselection* selection, const zselmask* mask,
                 zselmask* out, float* value);
// 1 when copied, 0 without both records.
int icopyselmask(const zselmask* mask, zselmask* out);
void igetallproperties(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, zitemproperties* out);
// The hatches the entries name, the first room of them into out; their
// count, also past room.
int igetselectedhatches(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, zselhatch* out, int room);
// What the items of a design use: rule types with the document that defines
// each (a special rule of an included design is that design's own), the
// pointages and the bridge counts of its lines.
constexpr int kAttrsUsedTypes = 273;
constexpr int kAttrsUsedValues = 64;
struct zattrsrecord {
  int32_t count;                          // rule types in use
  int16_t types[kAttrsUsedTypes];         // ascending; a code twice only for two documents
  zdoc_tag* documents[kAttrsUsedTypes];   // the document whose table defines types[i]
  int32_t pointagecount;
  float pointages[kAttrsUsedValues];      // ascending; a stored 255 reads 1.5
  int32_t bridgecountcount;
  int16_t bridgecounts[kAttrsUsedValues]; // ascending
};
// Attribute kinds collected.
constexpr int kAttrsTypes = 0x8000;
constexpr int kAttrsPointages = 0x4000;
constexpr int kAttrsBridges = 0x2000;
struct zoverlayuse;
// Collects the attributes of the items the view's filter passes (every item
// without a view), over the layers flagged in the layer record when one is
// given, else over what the view's filter reaches; included designs are
// walked too. The record is emptied first; entries past its room are left
// out. kinds (kSelKinds bytes, may be null) gets the view's shown item kinds
// (entry SELF_CONSTRUCT: construction lines), all on without a view.
void igetattrsused(zdoc_tag* doc, zview_tag* view, const zoverlayuse* layers, int mask, zattrsrecord* out,
                   uint8_t* kinds);
// Highlights every item of the selection in the view (their copies go to the
// view's extend list, the hints' highlight-redraw byte is set) when its level
// is 20 or it holds something besides lines, arrows, dimensions and Beziers,
// which the view highlights by itself.
void iadd_extend_sel(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zselection* selection);
// Drops the view's highlighted extents whose item the selection holds in the
// view's working section, their areas into the hints when given.
void ideleteSelectedExtends(zdoc_tag* doc, zview_tag* view, const zselection* selection, zplothints* hints);
// The prompt's pick limited to the entries: the option is the aperture, a
// non-zero snap word takes a line's end within it (reported in *aligned);
// the marker word is not read.
zpickresult* iprompt_select_sel(zpickresult* out, zdoc_tag* doc, zview_tag* view, zcoord_tag point, float option,
                                const zselitemref* entries, int snapflags, int markerflags, int* aligned,
                                int dynamicart);
// The number of images among the entries' items; the first of them (the
// item in its section) and its reference text, "(path,number)" relative to
// the view's working section. The key is not read.
int ifindimageinselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, const char* key,
                          zitem** image, char* text);
