#include <cstdlib>
#include <cstring>

#include "core/lang/longstr.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"

namespace {

size_t itemsize(int32_t type) {
  switch (type) {
    case ITEM_SECEND: return sizeof(zsecenditem);
    case ITEM_LINE: return sizeof(zlineitem);
    case ITEM_SECTION: return sizeof(zsectionitem);
    case ITEM_TEXT: return sizeof(ztextitem);
    case ITEM_ARROW: return sizeof(zarrowitem);
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: return sizeof(zdimitem);
    case ITEM_CONLINE: return sizeof(zconitem);
    case ITEM_MASK: return sizeof(zmaskitem);
    case ITEM_BEZIER: return sizeof(zbezieritem);
    case ITEM_IMAGE: return sizeof(zimageitem);
    case ITEM_FILEWIN: return sizeof(zfilewinitem);
    default: return 0;
  }
}

// Drops one use of a shared bridge record; the last use pools it.
void releasebridge(zlineitem* line) {
  zbridgedata* b = line->bridge;
  line->bridge = nullptr;
  if (!b) return;
  if (--b->refcount <= 0) {
    b->refcount = 0;
    freebridgedata(b);
  }
}

}  // namespace

// The whole record is zero-filled, whatever its kind: every field a caller
// forgets reads as zero / none rather than as stale heap contents.
void allocitem(zitem** slot, int32_t type) {
  const size_t size = itemsize(type);
  if (size == 0) return;
  zitem* item = static_cast<zitem*>(std::calloc(1, size));
  if (!item) std::abort();
  item->next = nullptr;
  item->type = type;
  *slot = item;
}

void ideleteitem_impl(zitem** slot) {
  if (!slot || !*slot) return;
  zitem* item = *slot;
  switch (item->type) {
    case ITEM_LINE:
      releasebridge(asline(item));
      break;
    case ITEM_TEXT: {
      ztextitem* t = astext(item);
      freelongstr(&t->text);
      freelongstr(&t->calctext);
      freelongstr(&t->desc);
      break;
    }
    case ITEM_IMAGE:
      freelongstr(&asimage(item)->name);
      break;
    case ITEM_FILEWIN:
      freelongstr(&asfilewin(item)->filename);
      break;
    default:
      break;
  }
  std::free(item);
  *slot = nullptr;
}

zitem* icopyitem_impl(const zitem* item) {
  if (!item) return nullptr;
  zitem* copy = nullptr;
  allocitem(&copy, item->type);
  if (!copy) return nullptr;
  if (item->type != ITEM_SECEND) std::memcpy(copy, item, itemsize(item->type));
  copy->next = nullptr;
  switch (copy->type) {
    case ITEM_LINE: {
      zlineitem* l = asline(copy);
      if (l->bridge) ++l->bridge->refcount;
      break;
    }
    case ITEM_TEXT: {
      ztextitem* t = astext(copy);
      t->text = copylongstr(t->text);
      t->calctext = copylongstr(t->calctext);
      t->desc = copylongstr(t->desc);
      break;
    }
    case ITEM_IMAGE: {
      zimageitem* im = asimage(copy);
      im->name = copylongstr(im->name);
      break;
    }
    case ITEM_FILEWIN: {
      zfilewinitem* w = asfilewin(copy);
      w->filename = copylongstr(w->filename);
      break;
    }
    default:
      break;
  }
  return copy;
}

zitem* newsectionitem() {
  zitem* item = nullptr;
  allocitem(&item, ITEM_SECTION);
  zsectionitem* s = assection(item);
  s->itemnum = 0;
  s->typecode = 0;
  s->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  std::memset(s->name, ' ', sizeof s->name);
  s->include = 0;
  s->u.sub.strokecode = 0;
  s->u.sub.strokewidth = 0.0f;
  return item;
}

int getitemnumber(const zitem* item) {
  if (!item || item->type < ITEM_LINE || item->type > ITEM_FILEWIN) return 0;
  return static_cast<const zitemhdr*>(item)->itemnum;
}
