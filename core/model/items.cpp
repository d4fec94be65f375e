#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lang/longstr.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"
#include "core/model/recordslabs.h"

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
  // Most lines share no bridge: their record is read, never written.
  if (!b) return;
  line->bridge = nullptr;
  if (--b->refcount <= 0) {
    b->refcount = 0;
    freebridgedata(b);
  }
}

// Items come from free lists, one per record size, fed from slabs: a restore
// makes millions of them and a heap call per item was a fifth of its time.
// Under the address sanitizer every item is its own heap block, so that a
// use after delete or an overrun is still caught.
constexpr bool kPoolItems = !kAddressSanitizer;

// Slabs grow with their class: the first holds 256 records, each next one
// twice as many up to 64Ki records, so that a small design keeps little
// memory and a big restore carves long runs of neighbouring records. From a
// megabyte on a slab lies on huge pages (recordslabs.h) and its rounded-up
// size is carved whole.
constexpr size_t kFirstSlabItems = 256;
constexpr size_t kMaxSlabItems = 65536;

// Each class hands out its lowest free record (recordslabs.h), so that the
// items of a design made after any history lie together in memory order.
struct sizeclass {
  size_t size = 0;
  zrecordpool pool;
};

// One class per item kind (kinds of equal size share a class). The classes
// live in a fixed table, so a kind's class is one load away. The table is
// ready before any other initialiser runs and is never torn down at exit:
// an item released by another object's destructor then still finds its
// pool (core shutdown gives the slabs back through freeitempools).
constexpr int kKinds = ITEM_FILEWIN + 1;
union zclasstable {
  sizeclass at[kKinds];
  constexpr zclasstable() : at() {}
  ~zclasstable() {}
};
constinit zclasstable classtable;
sizeclass* const classes = classtable.at;
int classcount = 0;
sizeclass* kindclass[kKinds] = {};

sizeclass& newclass(int32_t type, size_t size) {
  sizeclass* found = nullptr;
  for (int c = 0; c < classcount; ++c) {
    if (classes[c].size == size) found = &classes[c];
  }
  if (found == nullptr) {
    found = &classes[classcount++];
    found->size = size;
    found->pool.setup(size, kFirstSlabItems, kMaxSlabItems);
  }
  kindclass[type] = found;
  return *found;
}

inline sizeclass& classof(int32_t type, size_t size) {
  sizeclass* c = kindclass[type];
  return c != nullptr ? *c : newclass(type, size);
}

inline void* takeitemblock(int32_t type, size_t size) {
  return classof(type, size).pool.take();
}

inline void giveitemblock(void* block, int32_t type, size_t size) {
  classof(type, size).pool.give(block);
}

}  // namespace

// The whole record is zero-filled, whatever its kind: every field a caller
// forgets reads as zero / none rather than as stale heap contents.
void allocitem(zitem** slot, int32_t type) {
  const size_t size = itemsize(type);
  if (size == 0) return;
  zitem* item;
  if (kPoolItems) {
    item = static_cast<zitem*>(takeitemblock(type, size));
    // Lines are most of every design: their clear is a few stores.
    if (type == ITEM_LINE) std::memset(static_cast<void*>(item), 0, sizeof(zlineitem));
    else std::memset(static_cast<void*>(item), 0, size);
  } else {
    item = static_cast<zitem*>(std::calloc(1, size));
    if (!item) std::abort();
  }
  item->next = nullptr;
  item->type = type;
  *slot = item;
}

zlineitem* takelinerecord() {
  void* block;
  if (kPoolItems) {
    block = takeitemblock(ITEM_LINE, sizeof(zlineitem));
  } else {
    block = std::calloc(1, sizeof(zlineitem));
    if (!block) std::abort();
  }
  return static_cast<zlineitem*>(block);
}

zrecordpool* linerecordpool() { return kPoolItems ? &classof(ITEM_LINE, sizeof(zlineitem)).pool : nullptr; }

void reserveitems(int32_t type, size_t count) {
  const size_t size = itemsize(type);
  if (!kPoolItems || size == 0) return;
  (void)classof(type, size).pool.reserve(count);
}

size_t itemroom(int32_t type) {
  const size_t size = itemsize(type);
  if (!kPoolItems || size == 0) return 0;
  const zrecordpool& pool = classof(type, size).pool;
  return pool.capacity() - pool.held();
}

namespace {

// A record of the item's kind filled from the item: written once, not
// cleared first and then copied over.
zitem* copyrecord(const zitem* item) {
  const int32_t type = item->type;
  const size_t size = itemsize(type);
  if (size == 0) return nullptr;
  if (type == ITEM_SECEND) {
    zitem* copy = nullptr;
    allocitem(&copy, type);
    return copy;
  }
  void* block;
  if (kPoolItems) {
    block = takeitemblock(type, size);
  } else {
    block = std::malloc(size);
    if (!block) std::abort();
  }
  if (type == ITEM_LINE) std::memcpy(block, item, sizeof(zlineitem));
  else std::memcpy(block, item, size);
  return static_cast<zitem*>(block);
}

}  // namespace

void freeitempools() {
  // Items still held somewhere keep their slabs: freeing those would leave
  // the holders pointing into freed memory. (Counted here rather than per
  // item: lines are taken inline by the readers that make millions.)
  for (int c = 0; c < classcount; ++c) {
    if (classes[c].pool.held() != 0) return;
  }
  for (int c = 0; c < classcount; ++c) {
    classes[c].pool.clear();
    classes[c].size = 0;
  }
  classcount = 0;
  for (sizeclass*& k : kindclass) k = nullptr;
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
  if (!kPoolItems) {
    std::free(item);
  } else if (const size_t size = itemsize(item->type); size != 0) {
    giveitemblock(item, item->type, size);
  }
  // A record whose type word was overwritten names no pool: its size is
  // unknown, so it is dropped rather than handed to the wrong free list.
  *slot = nullptr;
}

zitem* icopyitem_impl(const zitem* item) {
  if (!item) return nullptr;
  zitem* copy = copyrecord(item);
  if (!copy) return nullptr;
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
