// Sorting items by overlay and mapping paste buffer groups onto overlays.
#include "core/cmds/pastedistribution.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/pastebuffer.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/style/rulekinds.h"

namespace {

// Answers two questions about spreading items over overlays, writing into records the caller owns.
// The selection side turns each reference's path into an overlay number and copies the reference
// into one of three kinds of list. The paste side reads overlay and class numbers out of the
// section names in the last buffer entry, then looks for overlays of the design with the same
// class. Both first ask overlayincompatible(), which compares what each item may lie on with the
// class of the target overlay. Neither moves an item; they only report where things would go.
constexpr int kMaxOverlayNumber = kOverlaySlots - 1;

// Direct children of a section in number order: leaves, sub-sections and
// includes.
bool groupclass(int c) { return c >= 1001 && c <= 1999; }

// Lines below such a section are judged by the wide class set in itemclasses() instead of by their
// own rule type. A code from 1000 to 1999 counts only with a positive stroke; 991 counts without
// one.
bool specialsection(const zsechead* h) {
  return h->classcode == 991 || (h->classcode >= 1000 && h->classcode <= 1999 && h->stroke > 0);
}

// The shift is defined only for c from 0 to 31, so a class code taken from a section header must
// be range checked before it comes here.
uint32_t bit(int c) { return 1u << c; }

// The layer classes an item may go on, as bits.
uint32_t itemclasses(const zitem* item, bool group, bool special) {
  // A result of 0 means the item has no class demand at all, and overlayincompatible() lets it
  // pass on every overlay. It does not mean that no class fits.
  switch (item->type) {
    case ITEM_SECEND:
    case ITEM_SECTION:
    case ITEM_CONLINE:
    case ITEM_FILEWIN:
      return 0;
    case ITEM_TEXT:
      // Text inside a group may also follow the group onto classes 8 and 17; loose text is held to
      // class 5.
      return group ? bit(5) | bit(8) | bit(17) : bit(5);
    case ITEM_ARROW:
      return bit(5);
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      return bit(3) | bit(4);
    case ITEM_IMAGE:
      return bit(8) | bit(17) | bit(20) | bit(21);
    default:
      break;
  }
  // Lines, Beziers and masks: a mask goes where its rule type may go.
  if (group || special) return bit(8) | bit(17) | bit(20) | bit(21);
  // From here the rule type alone decides, and the first matching test wins, so special codes must
  // stay ahead of the general test by rule kind at the end.
  const int c = static_cast<const zitemhdr*>(item)->typecode;
  if (c == 0 || c == 14 || c == 23 || c == 24 || (c >= 31 && c <= 38)) return bit(5);
  if (c == 10) return bit(6) | bit(19) | bit(20);
  if (c == 11) return bit(7);
  if (c == 12 || c == 17 || c == 18 || c == 93 || c == 94 || (c >= 96 && c <= 98) || (c >= 170 && c <= 204) ||
      (c >= 216 && c <= 219))
    return bit(0) | bit(1);
  if (c == 20) return bit(5) | bit(3) | bit(4);
  if (c == 85) return bit(10) | bit(15) | bit(16);
  if (c >= 100 && c <= 111) return bit(9);
  if (c == 212) return bit(16);
  if (c == 213) return bit(18);
  if (c >= 41 && c <= 79) return bit(0) | bit(1) | bit(2);
  // Has to precede the getrulekind() test, which could at best give classes 0 to 2 and would lose
  // class 19.
  if (c == 1) return bit(0) | bit(1) | bit(2) | bit(19);
  // The range check comes first so that getrulekind() is asked only about codes 0 to 272. A code
  // that matches nothing falls through to 0 and is accepted anywhere.
  if (c >= 0 && c <= 272 && getrulekind(c) == 1) return bit(0) | bit(1) | bit(2);
  return 0;
}

// Walks the items below a section with the group and special markers.
template <typename F>
void walkitems(zitemtree* section, bool group, bool special, F& fn) {
  // The markers are inherited: once a section on the way down is a group or special, everything
  // deeper is treated so. The starting section's own header is not looked at, so the caller must
  // pass its markers in. Included sections are not entered. The callback goes down by reference,
  // which lets it gather state over the whole walk.
  foreachsectionentry(section, [&](zitemtree* c) {
    if (c->kind == TREE_LEAF) {
      if (c->item != nullptr) fn(c->item, group, special);
    } else if (c->kind != TREE_INCLUDE && c->header != nullptr) {
      walkitems(c, group || groupclass(c->header->classcode), special || specialsection(c->header), fn);
    }
  });
}

// What an overlay already holds, for the "alike item" acceptance.
struct zoverlaykinds {
  std::set<int> rulecodes;
  bool text = false, arrow = false, dim = false;
};

// Lines and Beziers are remembered by rule code, the other kinds only as present or absent. Kinds
// that fall to the default, such as images, leave no trace, so alike() can never accept them.
void collectkinds(zitemtree* section, zoverlaykinds* out) {
  auto fn = [&](const zitem* item, bool, bool) {
    switch (item->type) {
      case ITEM_LINE:
      case ITEM_BEZIER:
        out->rulecodes.insert(static_cast<const zitemhdr*>(item)->typecode);
        break;
      case ITEM_TEXT: out->text = true; break;
      case ITEM_ARROW: out->arrow = true; break;
      case ITEM_DIM1:
      case ITEM_DIM2:
      case ITEM_DIM3:
      case ITEM_DIM4: out->dim = true; break;
      default: break;
    }
  };
  walkitems(section, false, false, fn);
}

// Lines and Beziers share one set of codes, so a Bezier is accepted when the overlay holds a line
// of the same code. The four dimension types stand for each other in the same way.
bool alike(const zitem* item, const zoverlaykinds& k) {
  switch (item->type) {
    case ITEM_LINE:
    case ITEM_BEZIER: return k.rulecodes.count(static_cast<const zitemhdr*>(item)->typecode) != 0;
    case ITEM_TEXT: return k.text;
    case ITEM_ARROW: return k.arrow;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: return k.dim;
    default: return false;
  }
}

// Both ends of a range count as inside, and an empty list contains no number.
bool inrange(const zitemrangenode* r, int n) {
  for (; r != nullptr; r = r->next)
    if (n >= r->from && n <= r->to) return true;
  return false;
}

// Succeeds only if the whole name has the form; the outputs are untouched otherwise. "LYR3C5"
// padded with four blanks gives overlay 3 and class 5, while "LYR3" or "LYR3C5X" is refused. A
// sign is accepted by strtol, so callers must still bring the numbers into range.
bool groupname(const zsechead* h, int* overlay, int* classcode) {
  char name[11];
  std::memcpy(name, h->name, 10);
  name[10] = '\0';
  // The header's name field is ten characters with no room for a terminator. Trailing blanks must
  // go, or the final check for the end of the string would refuse every short name.
  for (int i = 9; i >= 0 && name[i] == ' '; --i) name[i] = '\0';
  if (std::strncmp(name, "LYR", 3) != 0) return false;
  char* end = nullptr;
  const long o = std::strtol(name + 3, &end, 10);
  if (end == name + 3 || *end != 'C') return false;
  char* end2 = nullptr;
  const long k = std::strtol(end + 1, &end2, 10);
  if (end2 == end + 1 || *end2 != '\0') return false;
  *overlay = static_cast<int>(o);
  *classcode = static_cast<int>(k);
  return true;
}

// An overlay number outside the lock table counts as unlocked.
uint8_t lockof(const zdoc_tag* doc, int overlay) {
  if (overlay < 0 || overlay >= static_cast<int>(sizeof doc->overlaylocks)) return 0;
  return doc->overlaylocks[overlay];
}

int znol(zdoc_tag* doc) {
  int n = getoverlaycount(doc);
  clearmsg();
  if (n < 0) n = 0;
  // The cap keeps the loop over 0..n, both ends included, within arrays of kOverlaySlots entries.
  return n > kMaxOverlayNumber ? kMaxOverlayNumber : n;
}

}  // namespace

// ":O12:C:R" gives 12 with cutcrease set, ":O12:U" gives 12 without it, and ":O12X" gives 0
// because the number must be followed by a colon or the end.
int pathoverlay(const char* path, bool* cutcrease) {
  *cutcrease = false;
  if (std::strncmp(path, ":S", 2) == 0) {
    *cutcrease = std::strncmp(path, ":S:U:C", 6) == 0;
    return 0;
  }
  if (std::strncmp(path, ":O", 2) == 0 && path[2] >= '0' && path[2] <= '9') {
    char* end = nullptr;
    const long n = std::strtol(path + 2, &end, 10);
    if (*end != '\0' && *end != ':') return 0;
    *cutcrease = end[0] == ':' && end[1] == 'C';
    // The limit lets callers store the result in an int16_t; strtol's saturated result for an
    // overlong number ends here too.
    return n > 30000 ? 30000 : static_cast<int>(n);
  }
  return 0;
}

zitemtree* toplevelsection(zitemtree* node) {
  // Climbs as long as the parent has a parent of its own, so it stops at the node whose parent is
  // the root. The root itself, or a node without a header, fails the check after the loop and
  // gives null.
  while (node != nullptr && node->header != nullptr && node->header->parentnode != nullptr &&
         node->header->parentnode->header != nullptr && node->header->parentnode->header->parentnode != nullptr)
    node = node->header->parentnode;
  if (node == nullptr || node->header == nullptr || node->header->parentnode == nullptr) return nullptr;
  return node;
}

int overlayincompatible(zdoc_tag* doc, int t, zitemtree* section, const zselitemref* selection) {
  // No overlay asked for, or one that does not exist yet, raises no objection.
  if (t < 0 || doc == nullptr) return 0;
  zitemtree* layer = findoverlaysec(doc, t);
  if (layer == nullptr || layer->header == nullptr) return 0;
  const int c = layer->header->classcode;
  // A class outside 0..31 leaves no bit set; then only items without a class demand, or with
  // something alike on the overlay, can pass.
  const uint32_t want = c >= 0 && c < 32 ? bit(c) : 0;
  bool havekinds = false;
  zoverlaykinds kinds;
  int bad = 0;
  // Example: a loose line of rule type 12 may go on classes 0 and 1. On an overlay of class 5 it
  // fails that test and passes only if the overlay already holds a line or Bezier of type 12. The
  // contents of the overlay are collected at the first such failure and reused afterwards.
  auto check = [&](const zitem* item, bool group, bool special) {
    if (bad != 0) return;
    const uint32_t classes = itemclasses(item, group, special);
    if (classes == 0 || (classes & want) != 0) return;
    if (!havekinds) {
      collectkinds(layer, &kinds);
      havekinds = true;
    }
    if (!alike(item, kinds)) bad = 1;
  };
  if (selection != nullptr) {
    for (const zselitemref* r = selection; r != nullptr && bad == 0; r = r->next) {
      foreachsectionentry(r->env.node, [&](zitemtree* n) {
        // A reference names entries by number within its section, so the ranges are tested on
        // direct children only; a section that matches is taken with everything below it.
        if (!inrange(r->ranges, n->firstnum)) return;
        if (n->kind == TREE_LEAF) {
          if (n->item != nullptr) check(n->item, false, false);
        } else if (n->kind != TREE_INCLUDE && n->header != nullptr) {
          // walkitems() skips the header of its starting section, hence the markers are worked out
          // here.
          walkitems(n, groupclass(n->header->classcode), specialsection(n->header), check);
        }
      });
    }
  } else {
    walkitems(section != nullptr ? section : doc->rootsection, false, false, check);
  }
  return bad;
}

// Returns 1 when the caller has something to decide: several groups, or an incompatible item in a
// distributed entry. Returns 2 when the entry is not distributed but holds an incompatible item,
// and 0 otherwise. The record is cleared before the early returns, so it can be read after any
// answer.
int iGetPasteDistribution_impl(zdoc_tag* doc, int remap, int overlay, const int* usable,
                               zpastedistribution* out) {
  if (out == nullptr) return 0;
  std::memset(out, 0, sizeof *out);
  if (doc == nullptr) return 0;
  const int e = igetlastpasteitem_impl(doc);
  clearmsg();
  zitemtree* entry = e > 0 ? getpastesection(doc, e) : nullptr;
  if (entry == nullptr || entry->kind == TREE_LEAF) return 0;
  out->incompatible = overlayincompatible(doc, overlay, entry, nullptr);
  // One child that is not a section with a group name makes the whole entry undistributed, and so
  // does an entry without children.
  bool distributed = true;
  bool first = true;
  foreachsectionentry(entry, [&](zitemtree* n) {
    if (!distributed) return;
    int o = 0, k = 0;
    if (n->kind != TREE_SECTION || n->header == nullptr || !groupname(n->header, &o, &k)) {
      distributed = false;
      return;
    }
    first = false;
    // Groups past the record's room stay unmapped: a design has no more
    // overlays than the record has entries.
    if (out->count >= kMaxDistGroups) return;
    zpastegroup& g = out->groups[out->count++];
    std::snprintf(g.name, sizeof g.name, "LYR%dC%d", o, k);
    // Clamped because the record keeps 16-bit numbers; a negative overlay becomes 0.
    g.overlay = static_cast<int16_t>(o < 0 ? 0 : o > 30000 ? 30000 : o);
    g.classcode = static_cast<int16_t>(k < -30000 ? -30000 : k > 30000 ? 30000 : k);
  });
  if (first) distributed = false;
  if (!distributed) {
    out->count = 0;
    return out->incompatible != 0 ? 2 : 0;
  }
  if (remap == 0) {
    // The stored overlay numbers are kept only if every one of them exists here with the same
    // class. A single mismatch sends all groups through the remapping.
    for (int i = 0; i < out->count && remap == 0; ++i) {
      zitemtree* s = findoverlaysec(doc, out->groups[i].overlay);
      if (s == nullptr || s->header == nullptr || s->header->classcode != out->groups[i].classcode) remap = 1;
    }
  }
  if (remap != 0) {
    const int nol = znol(doc);
    struct zlisted {
      int overlay;
      int classcode;
      bool used;
    };
    zlisted listed[kOverlaySlots];
    int nlisted = 0;
    for (int i = 0; i <= nol; ++i) {
      // The usable array is indexed up to nol, so it needs nol + 1 entries.
      if (usable != nullptr && usable[i] == 0) continue;
      zitemtree* s = findoverlaysec(doc, i);
      if (s == nullptr || s->header == nullptr) continue;
      listed[nlisted++] = {i, s->header->classcode, false};
    }
    int fresh = 0;
    for (int i = 0; i < out->count; ++i) {
      zpastegroup& g = out->groups[i];
      int pick = -1;
      // The search runs downwards and each overlay is given out once. With overlays 1, 2 and 3 of
      // classes 5, 5 and 8, no other of class 5 and nol 3, three groups of class 5 get overlay 2,
      // overlay 1 and a new overlay 4.
      for (int j = nlisted - 1; j >= 0; --j)
        if (!listed[j].used && listed[j].classcode == g.classcode) {
          pick = j;
          break;
        }
      if (pick >= 0) {
        listed[pick].used = true;
        g.overlay = static_cast<int16_t>(listed[pick].overlay);
        g.newoverlay = 0;
        g.lock = lockof(doc, g.overlay);
      } else {
        g.newoverlay = 1;
        g.overlay = static_cast<int16_t>(nol + ++fresh);
        g.lock = 0;
        ++out->newoverlays;
      }
      if (g.lock != 0) ++out->locked;
    }
  } else {
    for (int i = 0; i < out->count; ++i) {
      zpastegroup& g = out->groups[i];
      g.lock = lockof(doc, g.overlay);
      if (g.lock != 0) ++out->locked;
    }
  }
  return out->count > 1 || out->incompatible != 0 ? 1 : 0;
}

int iDistributeSelection_impl(zdoc_tag* doc, int overlay, int regroup, const zselitemref* selection,
                              zseldistribution* out) {
  if (out == nullptr) return 0;
  std::memset(out, 0, sizeof *out);
  out->incompatible = doc != nullptr ? overlayincompatible(doc, overlay, nullptr, selection) : 0;
  for (const zselitemref* r = selection; r != nullptr; r = r->next) {
    char path[256];
    getenvironpath(&r->env, path, sizeof path);
    char full[258];
    // pathoverlay() expects a leading colon. The buffer has two bytes more than path, enough for
    // that colon.
    std::snprintf(full, sizeof full, "%s%s", path[0] == ':' ? "" : ":", path);
    bool cc = false;
    const int o = pathoverlay(full, &cc);
    zselitemref* copy = nullptr;
    allocselitemref(&copy);
    copyselitemref(r, copy);
    // The copy joins another list, so it must not keep a link into the caller's selection.
    copy->next = nullptr;
    if (cc) {
      appendselitemref(copy, &out->cutcrease);
      continue;
    }
    // With overlay 2 and regroup set, references on overlays 2, 3, 5 and 3 leave the first in
    // sameplace, two in a group for 3 and one in a group for 5; the result is 2. Without regroup
    // they would all land in sameplace. Cut-and-crease references have been taken out before this
    // point.
    if (o != overlay && regroup != 0) {
      int g = -1;
      for (int i = out->count - 1; i >= 0; --i)
        if (out->groups[i].overlay == o) {
          g = i;
          break;
        }
      if (g < 0 && out->count < kMaxDistGroups) {
        g = out->count++;
        out->groups[g].overlay = static_cast<int16_t>(o);
      }
      if (g >= 0) {
        appendselitemref(copy, &out->groups[g].refs);
        continue;
      }
    }
    appendselitemref(copy, &out->sameplace);
  }
  return out->count;
}

void freeseldistribution(zseldistribution* rec) {
  if (rec == nullptr) return;
  idelselitemlst_impl(&rec->sameplace);
  idelselitemlst_impl(&rec->cutcrease);
  // Goes over all slots, not just count of them, so the record must have been zeroed or filled by
  // iDistributeSelection_impl() beforehand.
  for (int i = 0; i < kMaxDistGroups; ++i) idelselitemlst_impl(&rec->groups[i].refs);
  rec->count = 0;
}
