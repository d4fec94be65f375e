// The outline tracer hands VECTORise the outlines of the bright regions of
// a one-bit image through the image output's region tracer
// (nextimageruns): rows are fed from the image's current row until a batch
// of regions is complete, so an outline comes out as soon as the rows below
// it no longer touch it. Each region arrives as a section of straight edges
// between pixel positions (column, -row), open from its last vertex back to
// its first; the tracer adds that closing edge so every chain is closed.
// Pixels touching at an edge or a corner belong to one outline, and outlines
// with a perimeter under 5 pixels are dropped by the region tracer.
#include "core/graphics/tracer.h"

#include <cmath>

#include "core/geom/primitives.h"
#include "core/graphics/images.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// The image the current run traces; nextimageruns keeps its own row.
const zimageitem* gtracing = nullptr;

void closechain(zitem** head, zitem** tail) {
  if (*head == nullptr) return;
  const zgeomline& a = asline(*head)->geom;
  const zgeomline& z = asline(*tail)->geom;
  if (a.startx == z.endx && a.starty == z.endy) return;
  zitem* last = newlinexy(z.endx, z.endy, a.startx, a.starty);
  if (last != nullptr) appenditemtail(last, head, tail);
}

}  // namespace

void resettracer() {
  nextimageruns(nullptr, nullptr);
  gtracing = nullptr;
}

void freetracer() { resettracer(); }

void traceoutlines(const zimageitem* bitimage, std::vector<zitem*>* chains) {
  chains->clear();
  if (bitimage == nullptr || bitimage->width <= 0 || bitimage->height <= 0) return;
  if (gtracing != bitimage) {
    // A new run starts at the image's first row.
    nextimageruns(nullptr, nullptr);
    gtracing = bitimage;
  }
  void* regions = nullptr;
  nextimageruns(const_cast<zimageitem*>(bitimage), &regions);
  zitem* list = static_cast<zitem*>(regions);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  while (list != nullptr) {
    zitem* item = list;
    list = list->next;
    item->next = nullptr;
    if (item->type == ITEM_LINE) {
      appenditemtail(item, &head, &tail);
      continue;
    }
    if (item->type == ITEM_SECEND && head != nullptr) {
      closechain(&head, &tail);
      chains->push_back(head);
      head = tail = nullptr;
    }
    ideleteitem_impl(&item);
  }
  if (head != nullptr) {
    closechain(&head, &tail);
    chains->push_back(head);
  }
}
