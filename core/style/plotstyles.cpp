#include "core/style/plotstyles.h"

#include <cstring>

#include "core/model/work.h"

namespace {

zplotstyle* gstylepool = nullptr;
zstyleentry* gentrypool = nullptr;

}  // namespace

void newstyle(zplotstyle** style) {
  zplotstyle* s = gstylepool;
  if (s != nullptr) {
    gstylepool = s->next;
  } else {
    s = new zplotstyle;
  }
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  *style = s;
}

void refreshstyle(zplotstyle* style) {
  if (style == nullptr) return;
  for (int i = 0; i < kStyleCacheSlots; ++i) {
    style->cache[i] = nullptr;
    style->cachekeys[i] = 0;
  }
  style->cachepos = 0;
}

zstyleentry* newstyleentry() {
  zstyleentry* e = gentrypool;
  if (e != nullptr) {
    gentrypool = e->next;
  } else {
    e = new zstyleentry;
  }
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  iinitseldata_impl(&e->filter);
  e->tool = kNoTool;
  return e;
}

void freestyle(zplotstyle** style) {
  zplotstyle* s = *style;
  if (s == nullptr) return;
  zstyleentry* e = s->entries;
  while (e != nullptr) {
    zstyleentry* next = e->next;
    idelseldata_impl(&e->filter);
    e->next = gentrypool;
    gentrypool = e;
    e = next;
  }
  s->entries = nullptr;
  s->next = gstylepool;
  gstylepool = s;
  *style = nullptr;
}

void freeplotstyles() {
  if (gwork != nullptr) {
    zplotstyle* s = gwork->plotstylelist;
    while (s != nullptr) {
      zplotstyle* next = s->next;
      freestyle(&s);
      s = next;
    }
    gwork->plotstylelist = nullptr;
    gwork->defaultstyle = nullptr;
  }
  while (gstylepool != nullptr) {
    zplotstyle* next = gstylepool->next;
    delete gstylepool;
    gstylepool = next;
  }
  while (gentrypool != nullptr) {
    zstyleentry* next = gentrypool->next;
    delete gentrypool;
    gentrypool = next;
  }
}
