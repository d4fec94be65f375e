/*
 * Converts the rule types of the sections below layer L1 into their output types, with offsets
 * taken from the pointage. walksection goes down the tree building a path of section names, decide
 * looks up path and type in a table of rows, and convertsection carries the row out on the
 * section's items. A row without width changes type codes in place, while one with width sends
 * connected runs through convertchain and swaps the result into the tree. Success is judged by the
 * shared message state, so it must be clear before a conversion. In bridge mode, variables are
 * then moved by the point values met on the walk.
 */
#include "core/mfg/layerconvert.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/chainconvert.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/restorehelpers.h"

namespace {

// Drops the line's use of its shared bridge record.
void releasebridge(zlineitem* line) {
  // The line lets go of the pointer first, so it cannot reach a record that other lines may still
  // use or that is freed here with its last use.
  zbridgedata* b = line->bridge;
  line->bridge = nullptr;
  if (b != nullptr && --b->refcount <= 0) {
    b->refcount = 0;
    freebridgedata(b);
  }
}

constexpr float kPointWidth = 0.1778f;   // millimetres per point value

// One row's outcome: items of type from become type to. A width of 0 means a change of code in
// place, any other value an offset of the chain in millimetres.
struct zdecision {
  int from = -1;          // -1: the section is passed over
  int to = 0;
  float width = 0.0f;
  bool roundholes = false;
};

// Items of other types are passed over in the walk, so they never decide the row of a section.
bool eligible(int t) {
  return t == 0 || t == 1 || t == 12 || t == 18 || t == 21 || t == 84 || (t >= 92 && t <= 95) || t == 171 ||
         t >= 207;
}

bool prefix(const std::string& path, const char* p) {
  return isprefixof(path.c_str(), static_cast<int>(path.size()), p);
}

// The row of the conversion table for a rule item of type t in the section
// at path (upper case, from ":L1"); false when no row applies. A/B receive
// the point values the stripping variables move by.
bool decide(const std::string& path, int t, int code, int pointage, zdecision* d, int* a, int* b) {
  const float w = static_cast<float>(pointage) * kPointWidth;
  auto set = [&](int from, int to, float width, bool round = false) {
    d->from = from;
    d->to = to;
    d->width = width;
    d->roundholes = round;
    return true;
  };
  if (prefix(path, ":DIE:FIXED")) {
    if (t == 12) return set(12, 170, -w);
  } else if (prefix(path, ":DIE:BAL")) {
    return set(t, 218, 0);
  } else if (prefix(path, ":DIE:RHOLE")) {
    return t == 12 ? set(12, 217, w, true) : set(171, 217, 0, true);
  }
  if (prefix(path, ":FSTRIP:STRIPOUT:DIE:FIXED")) {
    *b = pointage;
    // The source type is fixed at 95 whatever type was asked about: the asking item supplies the
    // pointage, but only items of type 95 are converted.
    return set(95, 175, -w);
  }
  if (prefix(path, ":FSTRIP:STRIPOUT:DIE:HAN")) return set(95, 177, -w);
  if (prefix(path, ":FSTRIP:STRIPOUT:DIE:NAM")) return set(t, 178, 0);
  if (prefix(path, ":FSTRIP:STRIPIN:H")) {
    if (t == 18) return set(18, 178, 0);
    *a = pointage;
    return set(95, 176, w);
  }
  if (prefix(path, ":FSTRIP:STRIPOUT:MOUNT")) {
    *a = pointage;
    // Changes no codes; the row exists to record the point value for A.
    return set(0, 0, 0);
  }
  if (prefix(path, ":FSTRIP:STRIPOUT:MH")) return set(t, 177, w);
  if (prefix(path, ":FSTRIP")) {
    if (t == 18) return set(18, 178, 0);
    if (t == 94) return set(94, 179, 0);
    return set(95, 176, w);
  }
  if (prefix(path, ":MSTRIP:STRIPOUT:AH")) return t == 92 ? set(92, 192, w) : set(95, 177, w);
  if (prefix(path, ":MSTRIP:STRIPOUT:DIE:FIXED")) return set(92, 183, -w);
  if (prefix(path, ":MSTRIP:STRIPOUT:DIE:NAM")) return set(t, 193, 0);
  if (prefix(path, ":MSTRIP:STRIPOUT:DIE:HAN")) return set(t, 192, w);
  if (prefix(path, ":MSTRIP:AIRH")) return set(92, 191, w);
  if (prefix(path, ":MSTRIP")) {
    // Answers true with from = -1, which ends the search for a row and leaves the section
    // unconverted; false would let the next item be tried.
    if (path.find("GEOM") != std::string::npos) {
      d->from = -1;
      return true;
    }
    if (t == 18) return set(18, 193, 0);
    if (t == 84) return set(84, 190, 0);
    if (t == 0 && code == 952) return set(0, 189, 0);
    // Type 92 is settled here whatever its section code. Types without a line in this block, such
    // as 93, fall through to the longer :MSTRIP rows below.
    if (t == 92) return code == 950 ? set(92, 184, -w) : set(92, code == 952 ? 187 : 190, w);
  }
  if (prefix(path, ":MSTRIP:STRIPIN") && t == 93) return set(93, 186, 0);
  if (prefix(path, ":MSTRIP:STRIPOUT:GUL") || prefix(path, ":MSTRIP:STRIPIN:H")) return set(0, 189, 0);
  if (prefix(path, ":MSTRIP:STRIPIN:NH")) return set(92, 187, w);
  if (prefix(path, ":MSTRIP:AH") || prefix(path, ":MSTRIP:STRIPIN") || prefix(path, ":MSTRIP:STRIPOUT"))
    return set(92, 192, w);
  if (prefix(path, ":GUILL:UPPER:DIE:FIXED") || prefix(path, ":GUILL:LOWER:DIE:FIXED")) return set(95, 195, -w);
  if (prefix(path, ":GUILL:UPPER:NAM") || prefix(path, ":GUILL:LOWER:NAM")) return set(t, 197, 0);
  if (prefix(path, ":GUILL")) return t == 18 ? set(18, 197, 0) : set(95, 196, w);
  if (prefix(path, ":FINGERS")) return set(t, 219, 0);
  return false;
}

bool ruleitem(const zitem* item) { return item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER); }

// Call only for items that pass ruleitem, since anything that is not a line is read as a bezier.
int pointageof(const zitem* item) {
  return item->type == ITEM_LINE ? static_cast<const zlineitem*>(item)->pointage
                                 : static_cast<const zbezieritem*>(item)->pointage;
}

void setpointage(zitem* item, int16_t v) {
  if (item->type == ITEM_LINE) asline(item)->pointage = v;
  else asbezier(item)->pointage = v;
}

// The direct items of a section in number order (sub-sections as nodes).
std::vector<zitemtree*> members(zitemtree* section) {
  std::vector<zitemtree*> out;
  int n = 1;
  while (n <= kMaxItemNumber) {
    const int found = nextitemnum(section, n, nullptr);
    if (found < 1 || found > kMaxItemNumber) break;
    zitemtree* node = nullptr;
    finditembynum(section, found, &node);
    if (node != nullptr) out.push_back(node);
    n = found + 1;
  }
  return out;
}

// Keeps the centre, sweep and end angles and moves both ends outward. A quarter arc of radius 1
// grown by 0.3556 gets radius 1.3556, and its length goes from 1.571 to 2.129.
void growarc(zgeomline* g, float by) {
  // Straight lines carry radius -1; a near-zero radius has no direction to grow along.
  if (g->radius <= 0.005f) return;
  const double a0 = std::atan2(static_cast<double>(g->starty) - g->centrey, static_cast<double>(g->startx) - g->centrex);
  const double a1 = std::atan2(static_cast<double>(g->endy) - g->centrey, static_cast<double>(g->endx) - g->centrex);
  const double r = static_cast<double>(g->radius) + by;
  g->radius = static_cast<float>(r);
  g->startx = static_cast<float>(g->centrex + r * std::cos(a0));
  g->starty = static_cast<float>(g->centrey + r * std::sin(a0));
  g->endx = static_cast<float>(g->centrex + r * std::cos(a1));
  g->endy = static_cast<float>(g->centrey + r * std::sin(a1));
  g->length = static_cast<float>(std::fabs(static_cast<double>(g->sweep)) * r);
}

// The point values a and b start at 2, so without a section that sets them the variables move by 2
// * 0.1778 = 0.3556 mm. If several sections set one, the last visited counts.
struct zwalk {
  zdoc_tag* doc;
  int a = 2;
  int b = 2;
  bool changed = false;
};

void walksection(zwalk* w, zitemtree* section, const std::string& path) {
  zdecision decision;
  bool pending = false;
  for (zitemtree* node : members(section)) {
    if (node->header != nullptr) {
      // Included sections are not entered; their content is not converted from here.
      if (node->kind == TREE_INCLUDE) continue;
      // The name is a field of 10 characters padded with blanks. For an all-blank name the search
      // gives npos, and npos + 1 wraps to 0, so the whole string is erased.
      std::string name(node->header->name, 10);
      name.erase(name.find_last_not_of(' ') + 1);
      // The cast is needed because toupper is undefined for negative char values.
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      walksection(w, node, path + ":" + name);
      continue;
    }
    zitem* item = node->item;
    if (!ruleitem(item) || !eligible(ashdr(item)->typecode)) continue;
    if (decide(path, ashdr(item)->typecode, section->header != nullptr ? section->header->classcode : 0,
               pointageof(item), &decision, &w->a, &w->b)) {
      // One item decides for the whole section, its pointage giving the width for every run there.
      pending = true;
      break;
    }
  }
  // Converting waits until the loop is over, because it can delete and insert nodes of the list
  // being walked.
  if (pending && decision.from >= 0) {
    if (convertsection(w->doc, section, decision.from, decision.to, decision.width, decision.roundholes))
      w->changed = true;
  }
}

void movevar(zdoc_tag* doc, const char* name, float by) {
  float v = 0.0f;
  // A variable that cannot be read is left alone rather than created.
  if (getrealvarbyname(doc, name, &v) == 1) setrealvarbyname(doc, name, v + by);
}

}  // namespace

bool convertsection(zdoc_tag* doc, zitemtree* section, int fromtype, int totype, float width, bool roundholes) {
  bool changed = false;
  const std::vector<zitemtree*> items = members(section);
  // Also taken when a row with width met pointage 0, as -0.0f compares equal to 0.0f.
  if (width == 0.0f) {
    for (zitemtree* node : items) {
      zitem* item = node->header == nullptr ? node->item : nullptr;
      if (!ruleitem(item)) continue;
      const int t = ashdr(item)->typecode;
      int to = -1;
      if (t == fromtype) to = totype;
      // This pair converts more than type 0: in the same section 92 becomes 187, 95 becomes 185
      // and 84 becomes 190. The first two also lose their pointage, and their arcs grow by 0.3556,
      // two point values.
      if (fromtype == 0 && totype == 189) {
        if (t == 92 || t == 95) {
          to = t == 92 ? 187 : 185;
          setpointage(item, 0);
          if (item->type == ITEM_LINE) growarc(&asline(item)->geom, 0.3556f);
        } else if (t == 84) {
          to = 190;
        }
      }
      if (to >= 0) {
        ashdr(item)->typecode = static_cast<int16_t>(to);
        changed = true;
      }
    }
    return changed;
  }
  // Runs of items of one kind and type that join end to start. A run that
  // is replaced reshapes the section's tree, so its nodes are found again by
  // number: a node taken before may since have been given back or reused.
  std::vector<int> numbers;
  numbers.reserve(items.size());
  for (const zitemtree* node : items) numbers.push_back(node->firstnum);
  auto nodeat = [&](size_t k) {
    zitemtree* node = nullptr;
    finditembynum(section, numbers[k], &node);
    return node;
  };
  // Null for a sub-section or a number no longer present, which ruleitem turns down, so either one
  // ends a run.
  auto itemat = [&](size_t k) -> zitem* {
    const zitemtree* node = nodeat(k);
    return node != nullptr && node->header == nullptr ? node->item : nullptr;
  };
  size_t i = 0;
  while (i < numbers.size()) {
    zitem* first = itemat(i);
    if (!ruleitem(first)) {
      ++i;
      continue;
    }
    // The run is the range from i up to but not including j. Each step compares with the end of
    // the item before, so a gap over 0.005 in x or y starts a new run.
    size_t j = i + 1;
    zcoord_tag end{};
    itemendpt(first, &end);
    while (j < numbers.size()) {
      zitem* next = itemat(j);
      if (!ruleitem(next) || next->type != first->type || ashdr(next)->typecode != ashdr(first)->typecode) break;
      zcoord_tag start{};
      itemstartpt(next, &start);
      if (std::fabs(start.x - end.x) > 0.005f || std::fabs(start.y - end.y) > 0.005f) break;
      itemendpt(next, &end);
      ++j;
    }
    const int t = ashdr(first)->typecode;
    // Type 18 becomes 178 whatever the row asked for, without offset, pointage or bridges.
    if (t == 18) {
      for (size_t k = i; k < j; ++k) {
        zitem* item = itemat(k);
        ashdr(item)->typecode = 178;
        setpointage(item, 0);
        if (item->type == ITEM_LINE) {
          releasebridge(asline(item));
          asline(item)->bridgeset = 0;
          asline(item)->bridgekind = 0;
        }
      }
      changed = true;
    } else if (t == fromtype) {
      // The run converted as a chain of copies; the section takes the
      // result in place of the run only when the conversion succeeded.
      zitem* chain = nullptr;
      // Pointing at the last next field keeps the copies in run order, which makes them a
      // connected chain for convertchain.
      zitem** tail = &chain;
      for (size_t k = i; k < j; ++k) {
        zitem* copy = icopyitem_impl(itemat(k));
        copy->next = nullptr;
        // Guillotine rules take no short bridges: those bridges would be
        // laid out again on the offset chain at the wrong places.
        if (totype == 196 && copy->type == ITEM_LINE) {
          zlineitem* line = asline(copy);
          // Counts of 1 to 14 are dropped; a record of 15 or more stays on the copy and goes into
          // the conversion.
          if (line->bridge != nullptr && line->bridge->count > 0 && line->bridge->count < 15) {
            releasebridge(line);
            line->bridgeset = 0;
            line->bridgekind = 0;
          }
        }
        *tail = copy;
        tail = &copy->next;
      }
      // The first item's pointage stands for the whole run, though the run is matched on type and
      // not on pointage.
      convertchain(&chain, fromtype, totype, width, static_cast<int16_t>(pointageof(first)));
      // Both are needed: a conversion may report a failure or leave no items, and in either case
      // the section must not lose its run.
      if (msgok() && chain != nullptr) {
        // The run as it was read, put back when its replacement finds no
        // numbers in the section.
        zitem* originals = nullptr;
        zitem** otail = &originals;
        for (size_t k = i; k < j; ++k) {
          zitem* copy = icopyitem_impl(itemat(k));
          copy->next = nullptr;
          *otail = copy;
          otail = &copy->next;
        }
        // Comes after the copies above, since the run's own items are gone from the section once
        // their numbers are deleted.
        for (size_t k = i; k < j; ++k) deleteitembynum(section, numbers[k]);
        zitem* list = chain;
        // Each converted item gets a sub-section of its own: H1 at number 100, H2 at 110, H3 at
        // 120, with the item numbered 100 inside.
        if (roundholes) {
          int n = 100;
          int hole = 1;
          while (list != nullptr) {
            // Read before the item is cut loose and handed to the tree, after which its next field
            // no longer leads along the chain.
            zitem* next = list->next;
            list->next = nullptr;
            char name[16];
            std::snprintf(name, sizeof name, "H%d", hole++);
            zitemtree* sub = newnamedtreenode(name);
            sub->firstnum = sub->lastnum = static_cast<int16_t>(n);
            sub->header->classcode = 1000;
            ijointree_impl(sub, section);
            ashdr(list)->itemnum = 100;
            additemnode(doc, list, sub, nullptr);
            n += 10;
            list = next;
          }
        } else {
          // Takes the chain as a whole and may find no room for it, unlike the hole sections,
          // which are joined one at a time.
          insertitems(doc, chain, section, kMaxChainItems);
          if (!msgok()) {
            // Nothing was inserted: the run stays as it was read.
            clearmsg();
            idelitemlist_impl(&chain);
            while (originals != nullptr) {
              zitem* next = originals->next;
              // Unlinked first so that one item at a time goes back into the section.
              originals->next = nullptr;
              additemnode(doc, originals, section, nullptr);
              originals = next;
            }
            // The originals now belong to the section, so the release below must be skipped.
            i = j;
            continue;
          }
        }
        idelitemlist_impl(&originals);
        changed = msgok();
      } else {
        // Without the chain conversion the run stays as it was read.
        clearmsg();
        while (chain != nullptr) {
          zitem* next = chain->next;
          ideleteitem_impl(&chain);
          chain = next;
        }
      }
    }
    i = j;
  }
  return changed;
}

bool convertmfglayers(zdoc_tag* doc, int mode) {
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  zitemtree* layer = findsection(doc, doc->rootsection, ":L1");
  if (layer == nullptr) {
    clearmsg();
    return false;
  }
  zwalk w{doc};
  // Starts with an empty path, so the rows of the table begin with the section below L1.
  walksection(&w, layer, "");
  if (mode == kLayerConvertBridges) {
    char units[8] = {0};
    gettextvarbyname(doc, "UNI$", units, 7);
    // Point values are in millimetres; dividing by u brings them to the unit of the variables,
    // 25.4 for inches.
    const float u = units[0] == 'I' || units[0] == 'i' ? 25.4f : 1.0f;
    float ioff = 0.0f;
    if (getrealvarbyname(doc, "FSTR.IOFF", &ioff) == 1) {
      // With a = 2 the variable grows by 0.3556 mm, or 0.014 in inches. The local ioff keeps the
      // value from before the move, and the blank offset below is worked out from that one.
      setrealvarbyname(doc, "FSTR.IOFF", ioff + static_cast<float>(w.a) * kPointWidth / u);
      float blk = 0.0f;
      if (getrealvarbyname(doc, "MSTRP.AUTO.BLK.OFF", &blk) == 1)
        setrealvarbyname(doc, "MSTRP.AUTO.BLK.OFF", blk - ioff + 0.3556f / u);
    }
    float off = 0.0f;
    if (getrealvarbyname(doc, "FSTR.OFF", &off) == 1) {
      setrealvarbyname(doc, "FSTR.OFF", off + static_cast<float>(w.b) * kPointWidth / u);
      // Receives the offset as it was before b was added.
      setrealvarbyname(doc, "MSTRP.GLOFF", off);
    }
    for (int n = 1; n <= 5; ++n) {
      for (const char* pattern : {"MSTRP.AUTO.PINS.PIN%d.MALE", "MSTRP.AUTO.BPIN.PIN%d.MALE",
                                  "MSTRP.AUTO.PINS.PIN%d.FMALE", "MSTRP.AUTO.BPIN.PIN%d.FMALE"}) {
        char name[40];
        std::snprintf(name, sizeof name, pattern, n);
        // 0.7112 mm is four point values, 0.028 in inches; pins whose variable cannot be read are
        // passed over.
        movevar(doc, name, 0.7112f / u);
      }
    }
  }
  // The caller learns the outcome from the return value, so no message from the lookups is left
  // standing.
  clearmsg();
  return w.changed;
}
