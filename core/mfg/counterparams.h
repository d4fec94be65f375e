// The counter parameter set of a design: the record the front end edits,
// its mapping onto the record variable "CNTP." (save and restore), the main
// crease pointages, the grain test of creases, the subtype conflicts of
// embedded designs and the loading of a set into the counter settings.
//
// Lengths in the record are millimetres, angles degrees; the variables hold
// drawing units (the document's unit scale converts).
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zcountertune;

constexpr int kCounterSubtypes = 90;

// Field order and widths are those the front end exchanges.
struct zcounterparams {
  int32_t pntw;                 // main crease pointage with the grain (255 = 1.5 pt)
  int32_t pntx;                 // across the grain
  int32_t pnt2;                 // next most used pointage (0 = none)
  char chgttext[256];
  float chgt;
  char crechdtext[256];
  float crechd;
  char chamfdtext[256];
  float chamfd;
  float maxcd;
  char chwwgtext[256];
  float chwwg;
  char chwxgtext[256];
  float chwxg;
  float subwwg[kCounterSubtypes];
  float subwxg[kCounterSubtypes];
  float subdepth[kCounterSubtypes];
  int16_t subtype[kCounterSubtypes];  // 1..100; any other number: an empty entry
  float wgal;
  float tawg;
  float taxg;
  float tap;
  float tac;
  float pgap;
  float offcre;
  float addoff;
  float angcre;
  float offcut;
  float comfac;
  uint8_t usece;
  float peroff;
  float cendcb;
  float rsopen;
  float rsover;
  float rsbase;
  uint8_t roundr;
  uint8_t pcuton;
  int32_t gasson;
  float gasmin;
  uint8_t tbribt;
  float minbtl;
  float btminc;
  float btcoff;
  float btcang;
  float chgap;
  uint8_t pickup;
  int32_t rsins;
  float rscwid;
  float rstap;
  float rssetb;
  float rsshld;
  float rswid;
  int32_t rsgeo;
  char rsgws[100];
  float rcwid;
  float rctap;
  float rcsetb;
  float rcshld;
  int32_t rcgeo;
  char rcgws[100];
  char phws[100];
  float tbriw;
  int32_t namft;
  float namsiz;
  int32_t namrot;
  uint8_t nammir;
  float embrw;
  float embcc;
  int32_t type;                 // 0 counter plate, 1 steel counter
  int32_t cetspt;
  float cespwm;
  float cespwf;
  float cepsr;
  int32_t cepsat;
  float cesrwm;
  float cesrwf;
  float cesrr;
  float cemcl;
  int32_t cbtspt;
  int32_t cbnbd;
  float cbcm;
  float cbpm;
  float cbwm;
  float cbwf;
  float cbdl;
  int32_t ccseg;
  float ccoff;
  int32_t makeframe;            // set by the caller of the manufacturing steel counter
  int32_t makecounters;
  int32_t fpos;
  float foffx;
  float foffy;
  int32_t ftype;
  float flead;
  float fwid;
  float fhei;
  char ffrws[100];
  int32_t fstor;
  char fstws[100];
  int32_t fspos;
  float fsoff;
  int32_t fdie;
  char fdiws[100];
  int32_t fname;
  char fnaws[100];
  int32_t fnpos;
  float fnoff;
  int32_t fnrot;
};

// One entry of a subtype conflict list (allocated here, freed by the caller
// with freecntconflicts). Entries come in pairs, one per disagreeing design.
struct zcntconflict {
  char filename[260];
  int16_t type;
  int16_t subtype;
  float wwg;
  float wxg;
  float depth;
  zcntconflict* next;
};
void freecntconflicts(zcntconflict** list);

// Writes the set into the document's "CNTP." record.
void isavecounterparams_impl(zdoc_tag* doc, const zcounterparams* p);
// Reads the set back; 1 when complete, 0 when a mandatory member is missing
// (the record then zero past what was read).
int irescounterparams_impl(zdoc_tag* doc, zcounterparams* p);
// The document that holds the set: that of ":L1:N1" for a layout, else the
// document itself.
zdoc_tag* getcounterparamdoc(zdoc_tag* doc);
// The subtype table of the source: entries of numbers 1..90 with a positive
// subtype packed in order; a width below 0.005 takes the default of its
// direction and a depth below 0.001 the default depth (when defaults is
// set; without it the values stay as read). Slots after the last are zero.
void readcounterchannels(zdoc_tag* source, int16_t* subtypes, float wwg, float wxg, float depth,
                         float* wwgs, float* wxgs, float* depths, bool defaults = true);

// 0 with the grain, 1 across it, for an item under the design's "GRAIN"
// and the angle limit (radians).
int crossgraintest(zdoc_tag* doc, const zitem* item, float limit);
// The main pointages of the current document's creases; the thickness of
// the result pointage (mode 0: with the grain first) in drawing units, 0
// when there is none. Without a current design nothing is written.
float findcreasepointages(int mode, int32_t* wg, int32_t* xg, int32_t* second);
// The points of a pointage code: 1.5 for 255.
float counterpointagevalue(int32_t code);

// Appends the subtype conflicts of B against A; the number appended.
int countersubtypeconflicts(zdoc_tag* a, zdoc_tag* b, zcntconflict** list, bool all);

// Clears the emboss value, fills the pointages from the current document
// (also into its "CNTP.PNTW" / "CNTP.PNTX") and loads the counter settings.
void loadcountertune(zcounterparams* p);
// The settings of a set without touching any document.
void fillcountertune(const zcounterparams* p, zcountertune* t, int grain);
