// Pallet loads written by palletising programs: how the shipping packs of a
// 3D design are stacked on a pallet and of which wooden parts the pallet is
// made, read from either of the two XML formats.
#pragma once

#include <cstdint>

struct XmlNode;

struct zpalletpart {
  float min[3];          // the part's corner
  float max[3];          // set by finishpalletload
  int32_t type;          // 1-based index into the file's part types
  int32_t orientation;
};

struct zpalletload {
  int32_t packcount;
  int32_t partcount;
  int32_t units;         // 1 inches, anything else millimetres
  float packlength, packwidth, packheight;  // one pack's outside sizes, millimetres
  float* packs;          // packcount transforms of 12 floats: the matrix by columns, then the translation
  zpalletpart* parts;    // partcount parts
};

// 1 read, 0 when the file is no XML or lacks a value the palletload format
// needs; a display-format file gives readpalletloaddisplay's result. The
// record is cleared first; its tables are the caller's (freepalletload),
// also after a failure.
int readpalletload(const char* file, zpalletload* load);
// 0 without the display root, 2 when a value it needs is missing, 1 read.
int readpalletloaddisplay(XmlNode* document, zpalletload* load);
// One box element into slot of the packs (kind 0) or parts (kind 1); the
// part's type is read from the child named typename. A slot outside its
// table is left alone.
void readpalletbox(XmlNode* element, zpalletload* load, int kind, int slot, float factor, const char* typename_);
// Parts get their far corners from their types (types[3 * (type - 1)]:
// length, width, height; a type outside the table gives no extent), packs
// their translations moved to the lowest corner of the turned pack.
void finishpalletload(zpalletload* load, const float* types, int ntypes);
void freepalletload(zpalletload* load);
