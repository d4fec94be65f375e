/*
 * Puts the line and curve records of an item array in rising addresses by trading contents among
 * the records themselves, so no item is allocated or freed. inaddressorder sorts the array
 * positions by kind, and inrisingrecords then handles one kind at a time, because the records it
 * trades must have the same size.
 */
#include "core/geom/recordorder.h"

#include <cstring>

#include "core/geom/pointcells.h"
#include "core/geom/scratchalloc.h"
#include "core/model/item.h"

namespace {

// With records at addresses 300, 100, 200 in array order, the content of 300 moves to 100, that of
// 100 to 200 and that of 200 to 300. The bytes moved include the next pointer, so the list has to
// be linked after this, not before.
template <typename T>
void inrisingrecords(zitem** items, const zscratchvec<size_t>& at) {
  if (at.size() < 2) return;
  // Copies made one after another mostly come from the pool in rising
  // addresses already: then there is nothing to move.
  bool rising = true;
  for (size_t m = 1; m < at.size() && rising; ++m) rising = reinterpret_cast<uintptr_t>(items[at[m - 1]]) < reinterpret_cast<uintptr_t>(items[at[m]]);
  if (rising) return;
  zscratchvec<zitem*> records(at.size());
  for (size_t m = 0; m < at.size(); ++m) records[m] = items[at[m]];
  zpointcells::sortbykey(&records, [](const zitem* r) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r)); });
  // All contents are staged first: a record written early may hold what a later position still
  // needs.
  const zscratcharray<unsigned char> moved(at.size() * sizeof(T));
  for (size_t m = 0; m < at.size(); ++m) {
    if (m + 8 < at.size()) {
      // Both lines a record can span.
      const char* next = reinterpret_cast<const char*>(items[at[m + 8]]);
      __builtin_prefetch(next);
      __builtin_prefetch(next + sizeof(T) - 1);
    }
    std::memcpy(moved.get() + m * sizeof(T), items[at[m]], sizeof(T));
  }
  for (size_t m = 0; m < at.size(); ++m) {
    std::memcpy(static_cast<void*>(records[m]), moved.get() + m * sizeof(T), sizeof(T));
    items[at[m]] = records[m];
  }
}

}  // namespace

void inaddressorder(zitem** items, size_t count, const uint8_t* kinds) {
  zscratchvec<size_t> lines, curves;
  lines.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    int kind;
    if (kinds != nullptr) {
      kind = kinds[k];
    } else {
      if (k + 8 < count) __builtin_prefetch(items[k + 8]);
      const int32_t type = items[k]->type;
      kind = type == ITEM_LINE ? 0 : type == ITEM_BEZIER ? 1 : 2;
    }
    if (kind == 0) lines.push_back(k);
    else if (kind == 1) curves.push_back(k);
  }
  inrisingrecords<zlineitem>(items, lines);
  inrisingrecords<zbezieritem>(items, curves);
}
