// The property defaults of a document: the settings new items of each
// family start from (geometry, hatches, dimensions, text, arrows, details,
// graphics, line-type labels, material labels). The front end reads and
// writes each record whole; new designs get factory values (inewdesdoc).
// Lengths are millimetres.
#pragma once

#include <cstdint>

constexpr int kPropFontNameSize = 51;
constexpr int kPropFontFileSize = 21;

struct zgeomprops {
  int16_t type;
  int16_t pointkind;
};

struct zhatchprops {
  float wid;              // hatch line spacing, document units
  float angl;             // hatch angle, degrees
  float angc;             // cross angle, degrees
  float sca;              // pattern scale
  uint8_t crh;            // cross hatching on
  uint8_t outl;           // outline shown
  int16_t htype;          // 0 rule-type lines, 1 graphic stroke
  char ltype[256];        // rule type number of the lines, as decimal text
  int16_t poi;            // pointage
  int16_t stype;          // subtype
  int32_t cmyk[4];        // stroke colour
  int32_t join;           // stroke line join, 0..2
  int32_t ecap;           // stroke end cap, 0..2
  float swid;             // stroke width
  char name[132];
  uint8_t nohat;          // only outline and fill
  int32_t popt;           // 1 = pattern hatch
  char pfile[260];        // pattern file
  int32_t bkopt;          // 1 = background fill
  int32_t fcmyk[4];       // fill colour
  uint8_t cus;            // front-end flag
  int32_t prevo;          // front-end option
  uint8_t layu;           // layer flag
  char layn[135];         // layer name
  int32_t layc;           // layer colour
  uint8_t layb;           // layer flag
  uint8_t offu;           // offset flag
  float off1;
  float off2;
};

struct zdimprops {
  char fontname[kPropFontNameSize];
  char fontfile[kPropFontFileSize];
  float size;
  float msize;            // size in metric documents
  float rot;              // text orientation, degrees (999 parallel)
  char format;            // number format letter
  char spare1;
  int16_t ndec;           // decimals
  float width;            // line width
  float mwidth;           // line width in metric documents
  int16_t headtype;
  int16_t headsize;
  int16_t mmdec;          // decimals in metric documents
  int16_t postype;
  int16_t unittype;
  uint8_t trailz;         // trailing zeros shown
  uint8_t spare2;
  int16_t rndval;         // rounding value
  uint8_t spare3[2];
  int16_t rsuff;
  int16_t dsuff;
  float extl;             // extension length
  float mextl;
  float extg;             // extension gap
  float mextg;
  uint8_t sclrbd;
  uint8_t texthr;
  uint8_t drawcl;
};

struct ztextpropdefaults {
  char fontname[kPropFontNameSize];
  char fontfile[kPropFontFileSize];
  float rot;
  float size;
  int32_t ali;            // alignment
  float kern;
  float scale;
  int32_t clr[4];         // colour components
  int32_t dfclr;          // default colour
};

struct zarrowprops {
  float size;
  float thick;
  int32_t head;           // head type
};

// Shape, border type, use-text and show-border, then the label text: the
// 216 bytes the detail pages exchange whole.
struct zdetailprops {
  int32_t values[4];
  char name[200];
};
static_assert(sizeof(zdetailprops) == 216, "the detail pages exchange the record whole");

struct zgraphicsprops {
  int32_t fcmyk[4];       // fill colour
  int32_t scmyk[4];       // stroke colour
  int32_t join;
  int32_t cap;
  float wid;              // stroke width
  char fcname[20];        // fill colour name
  char scname[16];        // stroke colour name
  int32_t extra;
};

struct zltlabeldefaults {
  char fontname[kPropFontNameSize];
  char fontfile[kPropFontFileSize];
  float size;
  float kern;
  float rot;
  float scale;
  int32_t clr[4];
  uint8_t dfclr;
  int32_t artype;         // arrow type
  int32_t arsize;         // arrow size
  float arthck;           // arrow thickness
  uint8_t withex;         // with extension
  float extlen;           // extension length
  uint8_t border;
  uint8_t usefil;
  int32_t cfill[4];       // fill colour
};

struct zmatelabelprops {
  char fontname[kPropFontNameSize];
  char name[101];         // material name
  float size;
  int32_t type;
  int32_t side;
  uint8_t shn;
  uint8_t shsd;
  float beadw;
  int32_t trsp;
  int32_t rclr;
  int32_t gclr;
  int32_t bclr;
};

// Labels of print areas: two texts with their fonts, the side texts and the
// print area flags.
struct zprintareaprops {
  char t1fontname[kPropFontNameSize];
  char t1fontfile[kPropFontFileSize];
  float t1size;
  int32_t clr[4];         // colour components
  int32_t dfclr;          // default colour
  int32_t t1sidel;
  char t1text[84];
  int32_t t2use;          // the second text is used
  char t2fontname[kPropFontNameSize];
  char t2fontfile[kPropFontFileSize];
  float t2size;
  int32_t t2sidel;
  char t2text[84];
  int32_t uarrow;
  float arsize;
  float arthck;
  int32_t artype;
  int32_t spare;
  float ideal;
  float fac;
  char front[81];
  char back[81];
  char left[81];
  char right[81];
  char top[81];
  char bot[81];
  char oth[81];
  char inkf[81];
  char copyf[81];
  char pdp[83];
  int32_t pavis;
  int32_t papvis;
  int32_t ifinv;
  int32_t ifpvis;
  int32_t ifbot;
  int32_t bcroff;
  float bleed;
  float bleed2;
};

// Dynamic art: two texts with their fonts, text and fill colours.
struct zdynamicartprops {
  char t1fontname[kPropFontNameSize];
  char t1fontfile[kPropFontFileSize];
  float t1size;
  int32_t clr[4];
  int32_t dfclr;
  int32_t fclr[4];        // fill colour
  int32_t fdfclr;
  int32_t uli;
  char t2fontname[kPropFontNameSize];
  char t2fontfile[kPropFontFileSize];
  float t2size;
  int32_t spare;
  float ideal;
  float fac;
  float off;
};

// The settings block of a document, in this order.
struct zpropdefaults {
  zgeomprops geom;
  zhatchprops hatch;
  zdimprops dim;
  ztextpropdefaults text;
  zarrowprops arrow;
  zdetailprops detail;
  zgraphicsprops graphics;
  zltlabeldefaults ltlabel;
  zmatelabelprops matelabel;
  zprintareaprops printarea;
  zdynamicartprops dynamicart;
};

// The factory values of a new design.
void setfactorypropdefaults(zpropdefaults* d);
// The hatch record's reset values (scale 1, outline, custom flag, layer
// colour 5, the rest zero or empty).
void sethatchresetdefaults(zhatchprops* h);
