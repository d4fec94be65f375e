// Typed records of a workspace design's item stream: the record under
// construction and its shapes, the change-only attribute state of a file being
// written, the section start and end records with the section table and the
// include-name table, and the record writers of every item kind.
//
// Records are one code byte (208..255) and big-endian operands, placed whole
// inside one 1,024-byte block by the record allocator (allocicode). Reals are
// single precision; magnitudes below 1e-10 are written as 0.0.
//
// One workspace is written at a time, so the write state is one process-wide
// record (gwswrite), set up by resetwswrite when the file is created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zitem;
struct zdoc_tag;
struct zsectionitem;
struct zlineitem;
struct ztextitem;
struct zarrowitem;
struct zdimitem;
struct zconitem;
struct zmaskitem;
struct zbezieritem;
struct zimageitem;
struct zfilewinitem;
struct zlongstring;
struct zbridgedata;
struct zwsstate;

constexpr int kWsRecOperands = 18;
constexpr int kWsRecTextSize = 253;
constexpr int kWsSectEntrySize = 35;        // one section table entry (key 12)
constexpr int kWsIncEntrySize = 20;         // one short include-name entry (key 13)
constexpr int kWsBridgeTable1Max = 10000;
constexpr int kWsBridgeTable2Max = 1000;
constexpr int kWsPlainTextMax = 131;        // characters of a record 254
constexpr int kWsLongTextHead = 244;        // characters of a record 224 with L = 255
constexpr int kWsAttrTextMax = 252;         // characters of a 221/222 in one record
constexpr int kWsContChars = 253;           // characters of one 223

// Record shapes (see the shape table in the writer): 0 code only, 1 byte,
// 2 16-bit, 3 one 32-bit value, 4..8 two to six reals, 9 byte + six reals,
// 10 six reals, 11 report window, 12 variable length, 13/14 image headers.
enum : int {
  kShapeCode = 0,
  kShapeByte = 1,
  kShapeShort = 2,
  kShapeWord = 3,
  kShapeReal2 = 4,
  kShapeReal3 = 5,
  kShapeReal4 = 6,
  kShapeReal5 = 7,
  kShapeReal6 = 8,
  kShapeByteReal6 = 9,
  kShapeSix = 10,
  kShapeReport = 11,
  kShapeVar = 12,
  kShapeImage247 = 13,
  kShapeImage218 = 14,
};

// One 32-bit operand slot: a real or an integer, by what the code expects.
union zwsoperand {
  int32_t i;
  float f;
};

// The record under construction (the decoded record of a file being read is
// zwsrecord of wslayout.h). For shape 12 the caller fills `text`/`textlen`
// with the characters; the fixed operands before them come from the slots:
// 213 op0 byte, op1 op2 reals; 224/254 op0 op1 reals, op2 byte; 255 op0 op1
// reals, op2 byte, op3..op13 reals, op14 16-bit.
struct zwsoutrec {
  uint8_t code;
  uint8_t shape;
  zwsoperand op[kWsRecOperands];
  uint8_t text[kWsRecTextSize + 4];
  int16_t textlen;
};

// Sentinel of the bridge count for "automatic" (record 230).
constexpr int kWsBridgeAuto = -100;

// The change-only attribute state and what a save keeps for the whole file.
struct zwswritestate {
  bool active;               // between resetwswrite and endwswrite
  int16_t targetrev;         // 0 current format, 1.. older formats
  struct zwsembedsave* embed;  // embedded-save record of the design written
  bool longnames;            // include names as the key 18 list

  // attribute state (reset at every section start)
  int32_t bridgeref;         // 217
  int32_t bridgeref2;        // 208
  int32_t bridgecount;       // 234 / 230 (kWsBridgeAuto)
  float bridgewidth;         // 241
  int32_t ruletype;          // 232 / 209 (kept for the item writer)
  int32_t attrword;          // 233
  int32_t subtype;           // 216
  float pointx, pointy, pointz;  // 237, 239, 238
  float pair[2];             // 242
  float penx, peny;          // 243
  int32_t lastitem;          // 235 (item writer)
  float val240;
  int32_t val210, val227;
  int32_t style225[3];
  int32_t val215, val214;
  int32_t filenum220;
  std::string calctext;      // copy of the last 221 written
  std::string desctext;      // copy of the last 222 written

  // sections of the file
  std::vector<int32_t> openstack;     // entry numbers of the open sections
  std::vector<uint8_t> secttable;     // 35-byte entries, in start order
  std::vector<std::string> incnames;  // include names, entry number = index + 1

  // bridge tables (shared records, one use each taken by the table)
  std::vector<const zbridgedata*> bridges1;
  std::vector<const zbridgedata*> bridges2;
  // Pieces of lines cut where their bridge widths change (each entry a chain
  // linked through `next`). The bridge tables point at the pieces' bridge
  // records, so the pieces live until the write ends (endwswrite).
  std::vector<zitem*> pieces;

  // images numbered in this file, in number order (key: the shared image
  // record, else the compressed bytes); the data written by putimagearea
  struct zwsimage {
    const void* key;
    std::vector<uint8_t> data;  // compressed bytes
    const zimageitem* item;     // first item met (old-form rows)
  };
  std::vector<zwsimage> images;
};

extern zwswritestate gwswrite;
extern zwsoutrec gwsoutrec;

// Sets the write state up for the design the state writes (target revision,
// embedded-save record and include-name form taken from it): initial
// attribute values, empty tables, image numbering from 1.
void resetwswrite(const zwsstate* st);
// Drops the tables' references and frees the written line pieces (the file
// is closed or abandoned).
void endwswrite();
// The initial attribute values of a section start.
void resetwsattrs();

// ---- the record emitter
// Appends the record (gwsoutrec when null) at the end of the stream.
void putwsrecord(const zwsoutrec* rec = nullptr);
// Encodes a record into bytes (at most 255); returns its length, 0 for an
// unknown shape. Used by putwsrecord and by tests.
int encodewsrecord(const zwsoutrec* rec, uint8_t* out);
// Small helpers: fill gwsrecord and emit.
void putwscode(int code);
void putwsbyte(int code, int value);
void putwsshort(int code, int value);
void putwsreal(int code, float value);
void putwsreals(int code, const float* values, int count);
// Raw bytes at the end of the stream, running on across block boundaries.
void putwsbytes(const uint8_t* bytes, int32_t count);
// Sets the key's area of the design written empty at the writer position.
void setwsemptyarea(int16_t key);
// Target revision of the write in progress.
int wstargetrev();

// Big-endian helpers over a byte buffer; reals below 1e-10 become 0.0.
void putbe16(uint8_t* p, int32_t v);
void putbe32(uint8_t* p, int32_t v);
void putbereal(uint8_t* p, float v);
int16_t getbe16(const uint8_t* p);
int32_t getbe32(const uint8_t* p);
float getbereal(const uint8_t* p);

// ---- sections
void putsectionstart(const zsectionitem* section, zwsstate* st);
void putsectionend(zdoc_tag* doc, zwsstate* st);

// How the item fields travel in the records (the reader mirrors this):
// - line/arc: 216 subtype = bridgeset, 233 = low byte of pointage, 243 start,
//   244 end (radius < 0) or 246 centre x, y and signed sweep; 217/208 bridges.
// - text: 237/239/238 = cell.size, cell.angle, cell.slant; 242 = expand,
//   widthscale; 220 filenum; 221 calctext; 222 desc; 254/224 anchorx, anchory,
//   byte justify, the text (cell.width/height are laid out again on use).
// - arrow (kind 4): 237 headsize, 240 width, 227 headflags, 248 start.x,
//   start.y, end.x, end.y (228 with sweep as fifth when |sweep| >= 1e-5).
// - dimension: 237/239/238 = cell.size, pts.e1, pts.e2; 242 (0, 1); 240
//   drawval; 227 format; 210 vals[0]; 225 vals[1..3]; 215 vals[4]; 214
//   vals2[0]; 255 value, cell.angle, kind - 5, then cell.slant, anchorx,
//   anchory, a.x, a.y, b.x, b.y, g.x, g.y, h.x, h.y, 16-bit flags, text.
// - construction line: 249 (kind 0) / 250 (1) / 226: point.x, point.y,
//   vector.x, vector.y.
// - mask (kind 10): 252 pos.x, pos.y, dir.x, dir.y, width, length.
// - Bezier: 233 pointage, 216 flag, 243 p[0], 251 p[1], p[2], p[3].
// - report window: 211 ivals[1] (layer word), 221 filename, 219 bytes
//   filetype, filenum, real scale, bytes sideup, anchor, real margin, byte
//   rotation, 32-bit ivals[0], reals corner1.x, corner1.y, corner2.x,
//   corner2.y.
// - section: 229/236 typecode (class), 231/240 u.sub.strokecode (low byte)
//   and u.sub.strokewidth, 253 include entry number and placement.
// - raster image: see wsimages.h.

// ---- items (called by the item writer after the item-number and rule-type
// records)
void putlinearc(const zlineitem* line, zwsstate* st);
// The item-number and rule-type records and putlinearc of a line without
// bridges in the current form, written to the block in one piece when they
// fit (else record by record, the same records in the same order): false,
// with nothing written, for any other line or a number below the last one.
bool putplainline(const zlineitem* line);
// Switch for tests: off, putplainline declines every line (on at start).
void setplainlines(uint8_t on);
void puttextitem(const ztextitem* text, zwsstate* st);
void putkind4item(const zarrowitem* arrow, zwsstate* st);
void putdimension(const zdimitem* dim, zwsstate* st);
void putconstline(const zconitem* con, zwsstate* st);
void putkind10item(const zmaskitem* mask);
void putbezier(const zbezieritem* bezier, zwsstate* st);
void putimageitem(zimageitem* image, zwsstate* st);
void putreportwindow(const zfilewinitem* win, zwsstate* st);
void putpointattrs(float x, float y, float z, zwsstate* st);
void putdimstyle(int v1, int v2, int v3, zwsstate* st);
void puttextattr(const zlongstring* text, int code, zwsstate* st);
void puttextcont(const char* text, int32_t length, int32_t written);
