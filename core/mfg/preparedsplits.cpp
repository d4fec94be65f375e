// Saw types of a tooling record and the output of a die whose splits were
// prepared beforehand: every saw chain starts at a start hole, the edge and
// hole chains go into sections of their own, the die chains into groups.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/reportpages.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

bool fullcircle(const zitem* i) {
  return isline(i) && asline(i)->geom.radius > 0 && std::fabs(asline(i)->geom.sweep) > 6.2831755f;
}

float kerneldist(zcoord_tag a, zcoord_tag b) {
  const float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
  if (dx < 1e-6f * (dy + 0.005f)) return dy;
  if (dy < 1e-6f * (dx + 0.005f)) return dx;
  return std::sqrt(dx * dx + dy * dy);
}

bool holeholds(const zitem* hole, zcoord_tag p, float minsize) {
  if (!fullcircle(hole)) return false;
  const zgeomline& g = asline(hole)->geom;
  const float d = 2 * g.radius;
  return d >= minsize - 0.005f && kerneldist(p, {g.centrex, g.centrey}) < d * 0.1f;
}

template <typename F>
void foreachleaf(zitemtree* n, F&& fn) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr) fn(n->item);
    return;
  }
  if (n->kind == TREE_INCLUDE) return;
  foreachleaf(n->left, fn);
  foreachleaf(n->right, fn);
}

bool boxmeets(const zsize_tag& a, const zsize_tag& b, float tol) {
  return a.xmin <= b.xmax + tol && b.xmin <= a.xmax + tol && a.ymin <= b.ymax + tol && b.ymin <= a.ymax + tol;
}

zitemtree* addchild(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  return n;
}

struct zedgeentry {
  zitem* chain;
  int number;
};

int edgebit(int e) {
  switch (e) {
    case 1: return 4;
    case 3: return 8;
    case 4: return 1;
    default: return 2;
  }
}

// Sections of the node are numbered in steps of 100 up to 29,900: entries
// past that go under a further node of their own rather than being lost.
void writeedgesections(zdoc_tag* doc, std::vector<zedgeentry>& entries, const char* name, const char* prefix,
                       int number, zitemtree* parent, bool classflag, bool all, int mask) {
  zitemtree* node = newnamedtreenode(name);
  addsectionnode(node, name, number, parent);
  zitemtree* target = node;
  int next = 100;
  int block = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    zedgeentry& e = entries[k];
    if (!all && e.number != 0 && (mask & edgebit(e.number)) == 0) {
      freechain(&e.chain);
      continue;
    }
    if (next > 29900) {
      char more[16];
      std::snprintf(more, sizeof more, "%s%d", prefix, ++block);
      target = addchild(node, more, 29900 + block > 29990 ? 29990 : 29900 + block);
      next = 100;
    }
    char sname[32];
    std::snprintf(sname, sizeof sname, "%s%dE%d", prefix, static_cast<int>(k + 1), e.number);
    zitemtree* s = addchild(target, sname, next);
    if (classflag) s->header->classcode = static_cast<int16_t>(e.number);
    addnumbereditems(doc, s, e.chain);
    e.chain = nullptr;
    next += 100;
  }
  entries.clear();
}

}  // namespace

int toolfiltervalue(const zoutputtooling* tooling, int code) {
  if (tooling == nullptr || code < 140 || code > 169 || tooling->filters == nullptr) return 0;
  for (int f = 0; f < tooling->filtercount; ++f) {
    const zoutputfilter& flt = tooling->filters[f];
    const int n = flt.paircount < 0 ? 0 : flt.paircount > kMaxToolPairs ? kMaxToolPairs : flt.paircount;
    for (int p = 0; p < n; ++p)
      if (flt.pairs[p].tool + 139 == code) return flt.pairs[p].value;
  }
  return 0;
}

int makesawtypes(const zoutputtooling* tooling, zsawtype* types, int max) {
  if (tooling == nullptr || types == nullptr) return 0;
  int n = 0;
  for (int e = 0; e < kToolEntries && n < max; ++e) {
    const ztoolentry& t = tooling->tools[e];
    if (t.kind != 6) continue;
    zsawtype s{};
    s.sawcode = static_cast<int16_t>(140 + e);
    s.sawvalue = t.value;
    s.sawextra = t.sawextra;
    if (t.linked >= 1 && t.linked <= kToolEntries) {
      s.holecode = static_cast<int16_t>(139 + t.linked);
      const ztoolentry& h = tooling->tools[t.linked - 1];
      if (h.kind == 2) std::memcpy(&s.minholesize, &h.value, sizeof s.minholesize);
    }
    types[n++] = s;
  }
  for (int k = 0; k < n; ++k) types[k].holefilter = static_cast<int16_t>(toolfiltervalue(tooling, types[k].holecode));
  return n;
}

int iCreateSawTypeData_impl(const zoutputtooling* tooling, zsawtype* types, int max) {
  return makesawtypes(tooling, types, max);
}

int holeatpoint(zcoord_tag point, zitemtree* holes, float minsize) {
  int found = 0;
  const zsize_tag box{point.x, point.x, point.y, point.y};
  foreachleaf(holes, [&](zitem* i) {
    if (found == 0 && isline(i)) {
      zsize_tag e{};
      const zgeomline& g = asline(i)->geom;
      e = {g.centrex - g.radius, g.centrex + g.radius, g.centrey - g.radius, g.centrey + g.radius};
      if (boxmeets(e, box, 0.005f) && holeholds(i, point, minsize)) found = 1;
    }
  });
  return found;
}

int holeonchain(const zitem* chain, zitemtree* holes, float minsize, zcoord_tag* point) {
  if (chain == nullptr) return 0;
  zsize_tag ce{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(chain, &ce);
  int found = 0;
  foreachleaf(holes, [&](zitem* h) {
    if (!fullcircle(h)) return;
    const zgeomline& g = asline(h)->geom;
    const zsize_tag he{g.centrex - g.radius, g.centrex + g.radius, g.centrey - g.radius, g.centrey + g.radius};
    if (!boxmeets(he, ce, 0.005f)) return;
    const zcoord_tag c{g.centrex, g.centrey};
    zcoord_tag best{};
    float bestd = 1e30f;
    for (const zitem* i = chain; i != nullptr; i = i->next) {
      zcoord_tag n{};
      float pos = 0, d = 0;
      if (!projpointitemdist(i, c, &n, &pos, &d)) continue;
      const float dd = kerneldist(n, c);
      if (dd < bestd) {
        bestd = dd;
        best = n;
      }
    }
    if (bestd < 1e30f && holeholds(h, best, minsize)) {
      found = 1;
      if (point != nullptr) *point = c;
    }
  });
  return found;
}

int startsawchainathole(zitem** chain, zitemtree* holes, float minsize, uint8_t* bothends) {
  if (bothends != nullptr) *bothends = 0;
  if (chain == nullptr || *chain == nullptr) return -1;
  zcoord_tag at{};
  if (holeatpoint(chainstart(*chain), holes, minsize)) {
    if (bothends != nullptr) *bothends = holeatpoint(chainend(*chain), holes, minsize) ? 1 : 0;
    return 0;
  }
  if (holeatpoint(chainend(*chain), holes, minsize)) {
    reverseitemlist(chain);
    return 1;
  }
  if (holeonchain(*chain, holes, minsize, &at)) {
    zitem* second = cutchainintwo(chain, at);
    reverseitemlist(chain);
    append(chain, second);
    return 2;
  }
  return -1;
}

int edgesectionnumber(const char* name, const char* word) {
  if (name == nullptr || word == nullptr) return -1;
  const size_t w = std::strlen(word);
  if (std::strncmp(name, word, w) != 0) return -1;
  const size_t n = strnlen(name, 10);
  int last = -1;
  for (size_t k = w + 1; k < n; ++k)
    if (name[k] == 'E') last = static_cast<int>(k);
  if (last < 0) return -1;
  int value = 0;
  bool digits = false;
  for (size_t k = static_cast<size_t>(last) + 1; k < n && name[k] >= '0' && name[k] <= '9'; ++k) {
    value = value * 10 + (name[k] - '0');
    digits = true;
  }
  return digits ? value : -1;
}

zitemtree* outputpreparedsplits(const char* path, const zoutputtooling* tooling, int final, int mask,
                                zlaserprocesserrors* errors) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr || path == nullptr) return nullptr;
  zenviron from = doc->workenv;
  if (from.node == nullptr) initenviron(doc, doc->rootsection, &from);
  zenviron splitenv{};
  char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  lookupsection(static_cast<int>(strnlen(path, 16)), path, &from, &splitenv, code);
  if (code[0] != ' ' || splitenv.node == nullptr) {
    clearmsg();
    return nullptr;
  }
  const bool splits = findsubsection(splitenv.node, "SPLIT1") != nullptr;
  clearmsg();
  zsawtype types[kMaxSawTypes] = {};
  const int ntypes = makesawtypes(tooling, types, kMaxSawTypes);
  zitemtree* parent = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
  zitemtree* out = newnamedtreenode("TEMPOUTPUT");
  addsectionnode(out, "TEMPOUTPUT", kTempOutputNumber, parent);
  out->header->classcode = kTempOutputClass;
  zseldata all{};
  iinitseldata_impl(&all);
  for (int index = 1;; ++index) {
    zitemtree* piece = splitenv.node;
    char piecename[16] = "DIE";
    int piecenumber = 100;
    if (splits) {
      std::snprintf(piecename, sizeof piecename, "SPLIT%d", index);
      piece = findsubsection(splitenv.node, piecename);
      clearmsg();
      if (piece == nullptr || index * 100 > 29900) break;
      piecenumber = 100 * index;
    }
    // The start holes of the piece.
    zitem* holeitems = nullptr;
    zitem* holetail = nullptr;
    foreachleaf(piece, [&](zitem* i) {
      if (!isline(i)) return;
      for (int k = 0; k < ntypes; ++k)
        if (types[k].holecode != 0 && codeof(i) == types[k].holecode) {
          zitem* c = icopyitem_impl(i);
          c->next = nullptr;
          appenditemtail(c, &holeitems, &holetail);
          break;
        }
    });
    zitemtree* holes = nullptr;
    if (holeitems != nullptr) treeadditems(doc, holeitems, 1, &holes);
    clearmsg();
    zpathnode* diechains = nullptr;
    std::vector<zedgeentry> edges, holelist;
    int edge = -1;
    bool edgelist = false;
    zitem* pending = nullptr;
    zitem* pendingtail = nullptr;
    auto place = [&] {
      if (pending == nullptr) return;
      zitem* chain = pending;
      pending = pendingtail = nullptr;
      const int pen = isline(chain) ? asline(chain)->bridgeset : 0;
      const int t = codeof(chain);
      const bool nowidth = isline(chain) && asline(chain)->pointage == 0;
      for (zitem* i = chain; i != nullptr; i = i->next)
        if (isline(i)) {
          asline(i)->pointage = 0;
          asline(i)->bridgeset = 0;
        }
      int key = pen;
      uint8_t bothends = 0;
      const zsawtype* saw = nullptr;
      bool hole = false;
      for (int k = 0; k < ntypes; ++k) {
        if (types[k].sawcode == t) saw = &types[k];
        if (types[k].holecode != 0 && types[k].holecode == t) hole = true;
      }
      if (saw != nullptr) {
        if (startsawchainathole(&chain, holes, saw->minholesize, &bothends) < 0 && errors != nullptr)
          addlaserprocesserror(11, copychain(chain), errors);
      } else if (hole) {
        key = toolfiltervalue(tooling, t);
      }
      if (edge < 0) {
        zpathnode* p = newpathnode(chain);
        p->groupkey = key;
        p->orderflag = 1;
        p->reversible = bothends;
        p->nowidth = nowidth ? 1 : 0;
        appendpathlist(&diechains, p);
      } else if (edgelist) {
        edges.push_back({chain, edge});
      } else {
        holelist.push_back({chain, edge});
      }
    };
    zenviron pieceenv = splitenv;
    pieceenv.node = piece;
    zsearch* state = nullptr;
    startsearch(&pieceenv, &all, nullptr, 0, &identitytrans, nullptr, 0, &state);
    clearmsg();
    zitem* item = nullptr;
    while (state != nullptr) {
      nextsearchitem(&state, &item);
      if (item == nullptr) break;
      item->next = nullptr;
      if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) {
        place();
        if (item->type == ITEM_SECTION) {
          char name[11] = {};
          std::memcpy(name, assection(item)->name, 10);
          edge = edgesectionnumber(name, "EDGE");
          edgelist = true;
          if (edge == -1) {
            edge = edgesectionnumber(name, "HOLE");
            edgelist = false;
          }
        }
        ideleteitem_impl(&item);
        continue;
      }
      if (isline(item)) appenditemtail(item, &pending, &pendingtail);
      else ideleteitem_impl(&item);
    }
    if (state != nullptr) endsearch(&state);
    place();
    if (holes != nullptr) ideletetree_impl(&holes);
    zitemtree* node = newnamedtreenode(piecename);
    addsectionnode(node, piecename, piecenumber, out);
    writeoutputgroups(&diechains, node, 4);
    if (!edges.empty())
      writeedgesections(doc, edges, "DIEEDGE", "EDGE", lastitemnum(node) + 10, node, final != 0, splits, mask);
    if (!holelist.empty()) writeedgesections(doc, holelist, "EDGEHOLES", "HOLE", 90, node, final != 0, splits, mask);
    if (!splits) break;
  }
  idelseldata_impl(&all);
  clearmsg();
  return out;
}
