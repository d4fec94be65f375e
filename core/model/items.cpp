#include <cstdlib>
#include <cstring>
#include <vector>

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

// Items come from free lists, one per record size, fed from slabs: a restore
// makes millions of them and a heap call per item was a fifth of its time.
// Under the address sanitizer every item is its own heap block, so that a
// use after delete or an overrun is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolItems = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolItems = false;
#else
constexpr bool kPoolItems = true;
#endif
#else
constexpr bool kPoolItems = true;
#endif

constexpr size_t kSlabItems = 256;

struct freeitem {
  freeitem* next;
};

struct sizeclass {
  size_t size = 0;
  freeitem* free = nullptr;
  std::vector<void*> slabs;
};

std::vector<sizeclass> classes;
long liveitems = 0;

sizeclass& classof(size_t size) {
  for (sizeclass& c : classes) {
    if (c.size == size) return c;
  }
  classes.push_back(sizeclass{});
  classes.back().size = size;
  return classes.back();
}

void* takeitemblock(size_t size) {
  sizeclass& c = classof(size);
  if (c.free == nullptr) {
    char* slab = static_cast<char*>(std::malloc(size * kSlabItems));
    if (!slab) std::abort();
    c.slabs.push_back(slab);
    for (size_t k = kSlabItems; k-- > 0;) {
      freeitem* f = reinterpret_cast<freeitem*>(slab + k * size);
      f->next = c.free;
      c.free = f;
    }
  }
  freeitem* f = c.free;
  c.free = f->next;
  ++liveitems;
  return f;
}

void giveitemblock(void* block, size_t size) {
  sizeclass& c = classof(size);
  freeitem* f = static_cast<freeitem*>(block);
  f->next = c.free;
  c.free = f;
  --liveitems;
}

}  // namespace

// The whole record is zero-filled, whatever its kind: every field a caller
// forgets reads as zero / none rather than as stale heap contents.
void allocitem(zitem** slot, int32_t type) {
  const size_t size = itemsize(type);
  if (size == 0) return;
  zitem* item;
  if (kPoolItems) {
    item = static_cast<zitem*>(takeitemblock(size));
    std::memset(static_cast<void*>(item), 0, size);
  } else {
    item = static_cast<zitem*>(std::calloc(1, size));
    if (!item) std::abort();
  }
  item->next = nullptr;
  item->type = type;
  *slot = item;
}

void freeitempools() {
  // Items still held somewhere keep their slabs: freeing those would leave
  // the holders pointing into freed memory.
  if (liveitems != 0) return;
  for (sizeclass& c : classes) {
    for (void* slab : c.slabs) std::free(slab);
  }
  classes.clear();
  classes.shrink_to_fit();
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
  if (kPoolItems) giveitemblock(item, itemsize(item->type));
  else std::free(item);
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
