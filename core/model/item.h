// Design items: every drawn thing of a design, one record layout per kind.
//
// All kinds start with `zitem` (next, type); kinds 1 to 13 continue with the
// item number and type code of `zitemhdr`. A record is always allocated at the
// full size of its kind, so code casts a `zitem*` to its kind's record after
// checking `type` (see the as...() helpers at the end).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/geom/geomtypes.h"

struct zlongstring;
struct zbridgedata;   // shared, use-counted bridge settings of a line
struct zimage;        // shared image record
struct zimagepal;     // palette node of an image (core/graphics/images.h)

enum zitemtype : int32_t {
  ITEM_SECEND = 0,    // section end marker
  ITEM_LINE = 1,      // line or arc
  ITEM_SECTION = 2,   // section reference (sub-section or include)
  ITEM_TEXT = 3,
  ITEM_ARROW = 4,
  ITEM_DIM1 = 5,      // dimensions: the type is the dimension kind
  ITEM_DIM2 = 6,
  ITEM_DIM3 = 7,
  ITEM_DIM4 = 8,
  ITEM_CONLINE = 9,   // construction line or circle
  ITEM_MASK = 10,
  ITEM_BEZIER = 11,
  ITEM_IMAGE = 12,
  ITEM_FILEWIN = 13,
};

// The declared constructor keeps the record trivial but lets the kinds
// lay their item number and type code in the 4 bytes after `type`, which a
// plain struct would leave as padding: every kind is 8 bytes shorter.
struct zitem {
  zitem() = default;
  zitem* next;
  int32_t type;
};

// Kinds 1 to 13.
struct zitemhdr : zitem {
  uint16_t itemnum;   // number within its section, 0 in a new item
  int16_t typecode;   // rule type, font type, or class code of a section
};

struct zsecenditem : zitem {
  uint16_t itemnum;
};

// The pointer last: after the 16-byte header, the 4 bytes of small fields
// and the 36 of geometry end on a pointer boundary, so a line takes 64
// bytes, one cache line (a design holds millions of them).
struct zlineitem : zitemhdr {
  int16_t pointage;
  uint8_t bridgeset;
  uint8_t bridgekind;
  zgeomline geom;
  zbridgedata* bridge;
};
static_assert(sizeof(zlineitem) == 64, "a line fills one cache line");

struct zsectionitem : zitemhdr {
  zsize_tag extent;
  char name[10];          // blank-padded
  uint8_t include;        // 0 sub-section, 1 included design
  union {
    struct {
      int16_t strokecode; // mod 10 above 0: stroke width scales with transforms
      float strokewidth;
    } sub;
    char filename[261];   // included design, NUL-terminated
  } u;
  ztransform_tag placement;  // used when include is set
};

struct ztextcell {
  float size;
  float angle;     // radians
  float slant;
  float anchorx, anchory;
  float width, height;
};

struct ztextitem : zitemhdr {
  int16_t justify;        // 0..8: column = value mod 3, row = value div 3
  ztextcell cell;
  float expand;           // character spacing
  float widthscale;       // 1 = none
  int16_t filenum;
  zlongstring* text;
  zlongstring* calctext;
  zlongstring* desc;
};

struct zarrowitem : zitemhdr {
  zcoord_tag start;
  zcoord_tag end;
  float headsize;
  float width;
  float sweep;            // |sweep| < 1e-5: straight shaft
  int32_t headflags;      // bit 2: wide head
};

struct zdimpoints {
  int16_t kind;           // equals the item type
  zcoord_tag a, b, g, h;
  float e1, e2;
};

constexpr int kDimTextSize = 132;

struct zdimitem : zitemhdr {
  float value;
  int16_t format;
  int16_t vals[5];
  ztextcell cell;
  zdimpoints pts;
  float drawval;
  int16_t vals2[2];
  uint16_t flags;
  int16_t textlen;
  char text[kDimTextSize];
};

struct zconitem : zitemhdr {
  int16_t kind;           // 0 infinite line; 1, 2 circle (swapped by mirroring)
  zcoord_tag point;
  zcoord_tag vector;
};

struct zmaskitem : zitemhdr {
  zcoord_tag pos;
  zcoord_tag dir;
  float width;
  float length;
};

struct zbezieritem : zitemhdr {
  int16_t pointage;
  uint8_t flag;
  zcoord_tag p[4];        // P0 and P3 are the ends
};

struct zimageitem : zitemhdr {
  ztransform_tag trans;
  // Data kind: 0, 1, 2, 3 grey of 1, 2, 4, 8 bits, 4 RGB, 5 and 6 palette
  // of 4 and 8 bits (these carry a palette list).
  int16_t pixelkind;
  int16_t bits;           // bits per pixel: 1, 2, 4, 8 or 24
  int16_t polarity;       // 0: value 0 is white (grey ramp descending)
  int16_t fourcorner;     // the corners are given, not made from the size
  int16_t encoding;       // 2 PNG, 3 JPEG
  int16_t decoded;
  uint8_t* source;
  int32_t sourcelen;
  int32_t rowbytes;
  int32_t width, height;
  int32_t xres, yres;     // dots per inch
  zcoord_tag corners[4];
  float extreals[2];      // the two reals of an external image
  zlongstring* name;
  int32_t extflag;        // external-image flag (its low byte is stored)
  // The rest of the external reference, e2 to e5 after the two reals
  // above (e0, e1): carried for the picture's 3D source as read and saved.
  float ext3d[4];
  int32_t filenumber;     // number of the image in the file being read
  uint8_t* pixels;
  zimage* shared;
  int32_t usecount;
  int16_t kept;
  zimagepal* palette;
  int16_t unitflag;       // the resolutions count per centimetre
  int16_t sourcecode;     // given by the maker of the image
  float brightness;       // factor of the grey ramp
  float naturalw, naturalh;  // the whole source picture, millimetres
  float window[4];        // part shown: left, right, bottom, top
};

struct zfilewinitem : zitemhdr {
  int32_t filetype;
  int32_t filenum;
  int32_t sideup;
  int32_t anchor;
  int32_t rotation;
  float scale;
  float margin;
  int32_t ivals[2];
  zlongstring* filename;
  zcoord_tag corner1, corner2;
};

inline zitemhdr* ashdr(zitem* i) { return static_cast<zitemhdr*>(i); }
inline zlineitem* asline(zitem* i) { return static_cast<zlineitem*>(i); }
inline zsectionitem* assection(zitem* i) { return static_cast<zsectionitem*>(i); }
inline ztextitem* astext(zitem* i) { return static_cast<ztextitem*>(i); }
inline zarrowitem* asarrow(zitem* i) { return static_cast<zarrowitem*>(i); }
inline zdimitem* asdim(zitem* i) { return static_cast<zdimitem*>(i); }
inline zconitem* ascon(zitem* i) { return static_cast<zconitem*>(i); }
inline zmaskitem* asmask(zitem* i) { return static_cast<zmaskitem*>(i); }
inline zbezieritem* asbezier(zitem* i) { return static_cast<zbezieritem*>(i); }
inline zimageitem* asimage(zitem* i) { return static_cast<zimageitem*>(i); }
inline zfilewinitem* asfilewin(zitem* i) { return static_cast<zfilewinitem*>(i); }
inline const zlineitem* asline(const zitem* i) { return static_cast<const zlineitem*>(i); }
inline const zsectionitem* assection(const zitem* i) { return static_cast<const zsectionitem*>(i); }
inline const zbezieritem* asbezier(const zitem* i) { return static_cast<const zbezieritem*>(i); }

// Allocation and copies (bodies with the item operations).
void allocitem(zitem** slot, int32_t type);
// A line record whose contents are undefined, for a maker that sets every
// field itself: a restore makes lines by the million, and clearing each
// before filling it was a tenth of the work.
zlineitem* takelinerecord();
// The pool line records come from (recordslabs.h), for a reader that makes
// lines by the million and takes their records inline, with contents as
// takelinerecord gives them; null where every item is a heap block of its
// own (then takelinerecord serves).
class zrecordpool;
zrecordpool* linerecordpool();
// Room for `count` more items of the kind, taken at once before a large
// build (see zrecordpool::reserve); the room the kind's records have.
void reserveitems(int32_t type, size_t count);
size_t itemroom(int32_t type);
void ideleteitem_impl(zitem** slot);
zitem* icopyitem_impl(const zitem* item);
zitem* newsectionitem();
int getitemnumber(const zitem* item);
