// The extent of an output section as the output front end measures it:
// mode 1 the graphics groups and images, mode 2 everything else, mode 0 the
// lot. Placed designs and rubber fills count by their stored extents.
#include <cmath>
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/mfgoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

constexpr int kSheetLayoutKind = 6;
const ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};

// Boxes that are inverted or hold NaN or infinity are dropped here. That covers the 1e11/-1e11
// start box of an item that yields no extent, which would otherwise reach the union.
void widen(const zsize_tag& box, zsize_tag* dest) {
  if (!std::isfinite(box.xmin) || !std::isfinite(box.xmax) || !std::isfinite(box.ymin) ||
      !std::isfinite(box.ymax) || box.xmin > box.xmax || box.ymin > box.ymax)
    return;
  unionextent(&box, dest);
}

}  // namespace

int getsectionextent(int mode, const char* path, zsize_tag* box) {
  if (box == nullptr) return 0;
  *box = {1e11f, -1e11f, 1e11f, -1e11f};
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr || path == nullptr) return 0;
  zenviron from = doc->workenv;
  if (from.node == nullptr) initenviron(doc, doc->rootsection, &from);
  zenviron found{};
  char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  lookupsection(static_cast<int>(std::strlen(path)), path, &from, &found, code);
  // A path counts as found when the code stays blank and a node came back. Otherwise the box keeps
  // its inverted start values and the result is 0.
  if (code[0] != ' ' || found.node == nullptr) {
    clearmsg();
    return 0;
  }
  zseldata filter{};
  iinitseldata_impl(&filter);
  for (uint8_t& f : filter.kindflags) f = 1;
  if (mode == 2) {
    filter.kindflags[SELF_FILL] = filter.kindflags[SELF_STROKE] = 0;
    filter.kindflags[SELF_IMAGE] = filter.kindflags[SELF_GRAPHICS] = 0;
  }
  filter.graphicsmode = static_cast<int16_t>(mode == 1 ? 0 : mode);
  const bool sheet = doc->docmode == kSheetLayoutKind;
  zsearch* state = nullptr;
  startnearsearch(&found, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &state);
  clearmsg();
  int result = 0;
  // The measured section itself comes first: inside it is depth 1. Its own
  // class and name say nothing about its contents.
  const zsechead* own = found.node->header;
  bool first = true;
  int depth = 1;
  // Both marks store the depth at which a section was entered and are cleared when its end item
  // arrives at that same depth. A group opened from depth 1 sets 2, a section nested in it goes to
  // 3 and ends without effect, and the end at 2 clears the mark before depth drops to 1.
  int groupdepth = 0;   // the depth of the group the walk is in, 0 none
  int includedepth = 0; // the depth of the placed design the walk is in
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    // The name is compared for the first item alone, so a nested section that happens to share the
    // name is still handled as an ordinary section.
    const bool itself = first && item->type == ITEM_SECTION && own != nullptr &&
                        std::memcmp(assection(item)->name, own->name, sizeof own->name) == 0;
    first = false;
    if (itself) {
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_SECTION) {
      ++depth;
      const zsectionitem* s = assection(item);
      const int klass = s->typecode;
      bool skip = false;
      if (groupdepth == 0 && klass >= 991 && klass <= 1999 && s->include == 0) {
        if (klass == 992) {
          groupdepth = depth;
          // Mode 2 passes over the whole group without measuring it, while modes 0 and 1 take its
          // stored extent in place of its items.
          if (mode != 2) {
            widen(s->extent, box);
            result = 1;
          }
          skip = true;
        } else if (s->u.sub.strokecode >= 1 && s->u.sub.strokecode <= 19) {
          groupdepth = depth;
        }
      } else if (s->include != 0 && !sheet) {
        widen(s->extent, box);
        result = 1;
        skip = true;
      } else if (depth == 2 && std::strncmp(s->name, "RUBFILL ", 8) == 0) {
        widen(s->extent, box);
        skip = true;
      }
      if (s->include != 0 && includedepth == 0) includedepth = depth;
      if (skip && state != nullptr) skipsearchnode(state);
    } else if (item->type == ITEM_SECEND) {
      if (depth == groupdepth) groupdepth = 0;
      if (depth == includedepth) includedepth = 0;
      if (depth > 0) --depth;
    } else {
      const bool image = item->type == ITEM_IMAGE;
      bool measure = mode == 1 ? (groupdepth != 0 || image) : mode == 2 ? (groupdepth == 0 && !image) : true;
      // In a sheet layout placed designs are walked item by item instead of counting by their
      // extent, and mode 0 then accepts from inside them just the items from ITEM_LINE up with
      // type codes 100 to 111.
      if (measure && mode == 0 && sheet && includedepth != 0) {
        const int c = ashdr(item)->typecode;
        measure = item->type >= ITEM_LINE && c >= 100 && c <= 111;
      }
      if (measure) {
        zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
        iitemextent_impl(item, &e);
        widen(e, box);
        result = 1;
      }
    }
    ideleteitem_impl(&item);
  }
  // A handle that is still set means the loop stopped on a missing item, so the search has to be
  // closed here.
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
  clearmsg();
  return result;
}
