/*
 * Copies line, arc and Bezier items out of a list, either appended to one list or cut into a chain
 * per section, and formats a local time as a 19-character stamp. Both list functions clear a
 * copy's link before chaining it, so a result never runs on into the source list.
 */
#include "core/geom/linechains.h"

#include <cstdio>

#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool islinework(const zitem* it) { return it->type == ITEM_LINE || it->type == ITEM_BEZIER; }

zitem* copyone(const zitem* it) {
  zitem* c = icopyitem_impl(it);
  c->next = nullptr;
  return c;
}

}  // namespace

void copylinework(const zitem* list, zitem** out) {
  // Copies go after whatever the caller already holds, so *out must be null or a valid list on
  // entry.
  zitem* tail = *out;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (!islinework(it)) continue;
    zitem* c = copyone(it);
    if (tail == nullptr) {
      *out = c;
    } else {
      tail->next = c;
    }
    tail = c;
  }
}

void splitchains(const zitem* list, zitem** chains, int16_t* codes, int* count) {
  *count = 0;
  if (list == nullptr) return;
  int depth = 0;
  int16_t code = 0;
  zitem* open = nullptr;
  zitem* tail = nullptr;
  auto close = [&]() {
    if (open == nullptr) return;
    chains[*count] = open;
    codes[*count] = code;
    ++*count;
    open = tail = nullptr;
  };
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type == ITEM_SECTION) {
      // Items in nested sections keep the outermost code, and so do items after that section's end
      // until the next one opens at depth 0.
      if (depth == 0) code = static_cast<const zitemhdr*>(it)->typecode;
      ++depth;
    } else if (islinework(it)) {
      zitem* c = copyone(it);
      if (open == nullptr) {
        open = c;
      } else {
        tail->next = c;
      }
      tail = c;
    } else if (it->type == ITEM_SECEND) {
      --depth;
      // A section without linework adds no chain, since close does nothing while open is null.
      close();
    }
  }
  close();
}

void timestamptextat(std::time_t when, ztimestamp* out) {
  std::tm t{};
  localtime_r(&when, &t);
  const int year = t.tm_year + 1900;
  // The year is printed as two pairs: 1999 gives 19 and 99, 2024 gives 20 and 24.
  const int century = year < 2000 ? 19 : 20;
  const int yy = year < 2000 ? year - 1900 : year - 2000;
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d%02d-%02d:%02d:%02d", (t.tm_mon + 1) % 100, t.tm_mday % 100,
                century, yy % 100, t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  for (int i = 0; i < 19; ++i) out->text[i] = text[i];
  out->text[19] = '\0';
  out->length = 19;
}

void timestamptext(ztimestamp* out) { timestamptextat(std::time(nullptr), out); }
