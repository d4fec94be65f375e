// The frame of the native workspace file (".QRD", ".MFG", ".Q3D").
//
// A workspace file is a paged container of 1,024-byte blocks kept in the
// block store (core/lang/blockstore.h). A position is the byte offset in the
// file plus 1,024, so block 1 holds the first 1,024 bytes. Every number is
// big-endian; reals are IEEE single precision.
//
// Block 1 carries the header, the file's table of contents, the record-type
// name table (so that an older reader can skip record codes it does not
// know) and the design directory. Each design has its own table of contents
// of 10-byte entries (key, start, end). Record areas hold one code byte and
// its operands per record; a 0 code byte ends the records of a block.
#pragma once

#include <cstdint>

// Table-of-contents keys.
enum : int16_t {
  kWsKeyRecords = 11,      // record stream: items, attributes, section starts and ends
  kWsKeySections = 12,     // section table, 35-byte entries
  kWsKeyIncludes = 13,     // include names, 20-byte entries
  kWsKeyVariables = 14,
  kWsKeyDirectory = 15,    // design directory (file TOC)
  kWsKeyImages = 16,
  kWsKeyLog = 17,
  kWsKeyNameList = 18,     // include names as a 0-terminated list
  kWsKeyTypeTable = 19,    // record-type name table (file TOC)
  kWsKeyStdList = 20,
  kWsKeyBridges1 = 21,
  kWsKeyEmbedded = 22,
  kWsKey3d1 = 23,
  kWsKey3d2 = 24,
  kWsKey3d3 = 25,
  kWsKey3d4 = 26,
  kWsKeyAnim = 27,
  kWsKeyTagged = 28,
  kWsKeyAnimExt = 29,
  kWsKeyTaggedExt = 30,
  kWsKeyMeshVectors = 31,
  kWsKeyBridges2 = 32,
};

constexpr int kWsTocEntry = 10;          // key 16-bit, start 32-bit, end 32-bit
constexpr int kWsSectionEntry = 35;      // section table entry
constexpr int kWsIncludeEntry = 20;      // include name entry (key 13)
constexpr int kWsHeaderStart = 1060;     // position of byte 36 of block 1
constexpr int kWsMaxText = 4095;         // characters of text a reader keeps
constexpr int kWsMaxEmbedded = 99;       // embedded designs a directory record holds
constexpr int kWsMaxSkipped = 17;        // entries of the skipped-kinds list

// Format levels of block 1 bytes 12-13.
constexpr int16_t kWsLevelDesign = 1009;
constexpr int16_t kWsLevelAsked = 1012;
constexpr int16_t kWsLevel3dTextures = 1100;
// The last level whose texts were stored in the old font encoding.
constexpr int16_t kWsLevelOldEncoding = 1003;
// File version written for target revisions 1 to 5.
constexpr int16_t kWsOldFileVersion = 10012;

// One entry of the record-type name table every workspace file carries.
struct zwsrectype {
  uint8_t code;
  uint8_t length;          // 0: the byte after the code gives the whole length
  const char* name;
};
constexpr int kWsRecTypes = 17;
extern const zwsrectype wsrectypetable[kWsRecTypes];
// Bytes the writer reserves for the name table (3 + sum of name length + 3).
int wsrectypetablesize();

// The design directory in memory (TOC key 15). The main design's own entry is
// not kept.
struct zwsdirentry {
  char name[260];
  int32_t position;        // position of that design's TOC
  int32_t placeblock;      // writer: where the placeholder of the position lies
  int16_t placeoffset;
};
struct zwsdirectory {
  char filename[260];      // the file's own (main design) name
  char sought[260];        // design sought; empty = the main design
  int16_t count;           // embedded entries
  zwsdirentry entries[kWsMaxEmbedded];
};

// The record just decoded (readwsrecord). Operands by shape:
//  0 none; 1 i[0] byte; 2 i[0] 16-bit;
//  3 code 225: i[0] 16-bit, i[1], i[2] bytes; code 211: ivalue (and i[0]);
//    other codes: r[0];
//  4..8 reals r[0..n-1]; 9 i[0] byte, r[0..5];
//  10 (code 251) r[0..7], r[0] and r[1] carried from the previous 251;
//  11 i[0], i[1] bytes, r[0], i[2], i[3] bytes, r[1], i[4] byte, ivalue,
//     r[2..5];
//  12 text records: 221, 222, 223 text; 224, 254 r[0] x, r[1] y, i[0]
//     pointage, text; 213 i[0] byte, r[0], r[1], text = external name; 255
//     r[0], r[1], i[0] kind byte, r[2..12], i[1] 16-bit, text;
//  13, 14 image headers: raw holds the bytes; r[0..8] the nine reals from
//     byte 35 (when byte 34 is set), i[0] the 16-bit value at 71, i[1] the
//     byte at 73, ivalue the data length at 74 (218 from level 1003).
struct zwsrecord {
  uint8_t code;
  int16_t shape;           // 0..14, -1 for a foreign record skipped
  int16_t length;          // bytes including the code
  float r[16];
  int32_t i[8];
  int32_t ivalue;
  uint8_t raw[256];        // the record's bytes as found (code first)
  char text[kWsMaxText + 1];
  int16_t textlen;
};

// The skipped-kinds list of the reader (foreign record codes met).
struct zwsskipped {
  int16_t code;
  int16_t count;
  char name[42];
};
struct zwsskiplist {
  int16_t count;
  zwsskipped entries[kWsMaxSkipped];
  int16_t tableversion;    // the file's name-table version (16-bit at its start)
  int16_t failingcode;     // the code of a "NICODW" failure
  uint8_t warning;         // foreign records were skipped (pending "NICODW")
};
extern zwsskiplist gwsskipped;

// The read cursor: one for the core, for the workspace file being read.
struct zwscursor {
  uint8_t filecode;
  int32_t position;        // block * 1024 + offset
  int32_t block;
  int16_t offset;          // 0..1023
  int16_t page;            // cache page of the block, 0 = not loaded
};
extern zwscursor gwscursor;

struct zwsstate;

// Big-endian helpers over a byte pointer.
inline int16_t wsget16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
inline int32_t wsget32(const uint8_t* p) {
  return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 8) | p[3]);
}
inline float wsgetreal(const uint8_t* p) {
  const uint32_t u = static_cast<uint32_t>(wsget32(p));
  float f;
  __builtin_memcpy(&f, &u, 4);
  return f;
}
inline void wsput16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>((v >> 8) & 0xFF);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}
inline void wsput32(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> 24) & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 16) & 0xFF);
  p[2] = static_cast<uint8_t>((v >> 8) & 0xFF);
  p[3] = static_cast<uint8_t>(v & 0xFF);
}
// A real of magnitude below 1e-10 is stored as four zero bytes.
void wsputreal(uint8_t* p, float v);

// Places the read cursor at a position of the file (loads its block).
// False with the message code on a read failure.
bool setwscursor(uint8_t filecode, int32_t position);
// Moves the cursor to offset 0 of the next block and loads it.
bool nextwsblock();

// Finds a key in the 10-byte TOC at tocpos (searched from its first entry;
// "ATABLE" at an entry whose key is 0, negative or above 32). start and end
// are 0 when not found.
bool findwstockey(uint8_t filecode, int32_t tocpos, int16_t key, int32_t* start, int32_t* end);

// wsrecordlength (the length of a record from its code and the byte after
// it) is the block store's, beside the I-code lengths.

// Decodes the record at the read cursor into the state's current record and
// advances past it. 0 when the cursor moved to a new block on the way (a 0
// code byte) or the block ended after the record, else nonzero; failures
// leave the message code (and return 0).
int readwsrecord(zwsstate* state);

// Skips one record whose code this reader does not know, using the file's
// record-type name table; *length its length (0 when not skipped: "NICODW"
// with gwsskipped.failingcode set). offset is the record's offset in the
// block of the cursor; record is the record in hand (its code).
void skipforeignrecord(uint8_t filecode, int offset, zwsrecord* record, int* length);
// Clears the skipped-kinds list.
void clearwsskipped();
