/*
 * Maps a rule item to a class number by its type code or, for codes 41 to 79, by the document's
 * rule type record. Null items, section ends, unlisted codes and special codes without a record
 * give 24.
 */
#include "core/mfg/rubberclasses.h"

#include "core/model/item.h"
#include "core/style/ruletypes.h"

namespace {

constexpr int kOtherClass = 24;

int classofcode(int code) {
  switch (code) {
    case 1: return 0;
    case 93: return 2;
    case 94:
    case 96: return 3;
    case 218: return 4;
    case 4: return 5;
    case 2:
    case 223:
    case 224: return 6;
    case 3:
    case 251: return 7;
    case 6:
    case 253: return 8;
    case 7: return 9;
    case 5:
    case 254: return 10;
    case 15:
    case 255: return 11;
    case 19: return 12;
    default: return kOtherClass;
  }
}

// Perforation-like kinds keep the class of their generic type's cut family.
int classofgeneric(int generic) {
  switch (generic) {
    case 4: return 5;
    case 5: return 10;
    case 6: return 8;
    case 7: return 9;
    case 15: return 11;
    default: return 7;
  }
}

}  // namespace

int rubberruleclass(zdoc_tag* doc, const zitem* item) {
  if (item == nullptr || item->type == ITEM_SECEND) return kOtherClass;
  const int code = static_cast<const zitemhdr*>(item)->typecode;
  if (code < 41 || code > 79) return classofcode(code);
  const zruletype* r = doc != nullptr ? findruletype(doc, code) : nullptr;
  if (r == nullptr) return kOtherClass;
  switch (r->kind) {
    case 0:
    case 10:
    case 11:
    case 15: return kOtherClass;
    case 1:
    // Code 45 with a record of kind 1 and generic type 5 gives class 10. Generic type 2 gives 7
    // here, though classofcode(2) is 6.
    case 2: return classofgeneric(r->gentype);
    case 3: return 18;
    case 4:
    case 5: return 17;
    case 6: return 14;
    case 7: return 16;
    case 8: return 13;
    case 9: return 15;
    case 12: return 12;
    case 16: return 0;
    // The generic type is not looked up again: one within 41 to 79 ends as 24.
    default: return classofcode(r->gentype);
  }
}
