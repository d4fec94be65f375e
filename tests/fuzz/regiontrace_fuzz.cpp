// Random rows through the region tracer: the first byte picks the pixel
// width and the row length, the rest are the rows. Every region is a head,
// edges inside the image and an end marker.
#include <cstddef>
#include <cstdint>

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "plot/regiontrace.h"

static void appendchain(zitem** list, zitem** tail, zitem* chain) {
  if (chain == nullptr) return;
  if (*tail == nullptr) *list = chain;
  else (*tail)->next = chain;
  for (*tail = chain; (*tail)->next != nullptr;) *tail = (*tail)->next;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int kBits[4] = {1, 2, 4, 8};
  const int bits = kBits[data[0] & 3];
  const int32_t rowbytes = 1 + (data[0] >> 2);
  const int32_t width = rowbytes * 8 / bits - (data[1] % 3);
  data += 2;
  size -= 2;
  zregiontracer t;
  int32_t rows = 0;
  zitem* all = nullptr;
  zitem* tail = nullptr;
  for (size_t at = 0; at + rowbytes <= size; at += rowbytes, ++rows) {
    t.addrow(data + at, width, rowbytes, bits);
    appendchain(&all, &tail, t.takeregions());
  }
  t.finish();
  appendchain(&all, &tail, t.takeregions());
  int depth = 0;
  for (const zitem* i = all; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECTION) {
      if (depth != 0) __builtin_trap();
      ++depth;
    } else if (i->type == ITEM_SECEND) {
      if (depth != 1) __builtin_trap();
      --depth;
    } else if (i->type == ITEM_LINE) {
      const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
      for (float x : {g.startx, g.endx})
        if (!(x >= 0 && x < width + 1)) __builtin_trap();
      for (float y : {g.starty, g.endy})
        if (!(y <= 0 && y > -(rows + 1))) __builtin_trap();
    } else {
      __builtin_trap();
    }
  }
  if (depth != 0) __builtin_trap();
  idelitemlist_impl(&all);
  return 0;
}
