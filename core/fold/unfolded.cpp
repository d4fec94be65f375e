// Adding a flat design to a 3D document: the design's cut and crease items
// are gathered, its closed outlines split it into pieces, and every piece
// becomes one 3D design whose folds are its creases and whose faces are the
// areas between its cut and fold lines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "core/fold/creasegaps.h"
#include "core/fold/designextent.h"
#include "core/fold/designmoves.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/extragroups.h"
#include "core/fold/tearfinder.h"
#include "core/fold/extraitems.h"
#include "core/fold/extralines.h"
#include "core/fold/facefills.h"
#include "core/fold/facelines.h"
#include "core/fold/foldorder.h"
#include "core/fold/facegraphics.h"
#include "core/fold/faceholes.h"
#include "core/fold/foldgaps.h"
#include "core/fold/foldnames.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsplit.h"
#include "core/fold/foldvars.h"
#include "core/fold/longitems.h"
#include "core/fold/matelabels.h"
#include "core/fold/notches.h"
#include "core/fold/outlinetree.h"
#include "core/fold/pairgroups.h"
#include "core/fold/rangefault.h"
#include "core/fold/render3d.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/tapes.h"
#include "core/fold/unfolded.h"
#include "core/fold/unfoldedpieces.h"
#include "core/fold/unfoldedsteps.h"
#include "core/fold/undo3d.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "core/style/typetables.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kMaxCutItems = 29900;
// The class of lines set aside by the gathering: drawn, never folded.
constexpr int16_t kClassSetAside = 257;
constexpr int kMaxFaceItems = 16000;

// ---------------------------------------------------------------- gathering

struct zgathered {
  std::vector<zitem*> cuts;
  std::vector<zitem*> creases;
  std::vector<std::string> names;  // identity of each crease
  int otherrules = 0;              // lines of other rule types met
  int classed = 0;                 // fold lines taken elsewhere by their class
  zdoc_tag* design = nullptr;
  zitem* specials = nullptr;       // special rules to expand, in order
  zitem* specialtail = nullptr;
  zitem* sprules = nullptr;        // special lines: knock-down, break, drawn rules
  zitem* sprulestail = nullptr;
  zitemtree* spsection = nullptr;  // the special lines kept for the faces
  zitem* classlist = nullptr;      // copies of the lines that make extra groups
  zitem* classtail = nullptr;
  zitemgroup* extragroups = nullptr;
  zitemgroup* pairgroups = nullptr;  // cut lines with bridges over folds
  zitemgroup* vtears = nullptr;      // creases drawn by V tear rules
  // Print arrows, tear tapes and the extra copies of recompense rules, and
  // the rule type picking the window design (0 none).
  zitem* printarrows = nullptr;
  zitem* printarrowtail = nullptr;
  zitem* tapes = nullptr;
  zitem* tapetail = nullptr;
  zitem* extracopies = nullptr;
  zitem* extratail = nullptr;
  zitem* creaseguides = nullptr;   // copies of the notch rules' lines
  zitem* guidetail = nullptr;
  int windowrule = 0;
  zitemtree* parrows = nullptr;   // the print arrows drawn, for the faces
  zitemtree* tapesection = nullptr;  // the tear tapes laid on the board
  zitem* windowitems = nullptr;   // the window design's items and colour
  int32_t windowcolour = 0;
  // With folds recorded: the saved fold names, and the fold lines met.
  bool recordfolds = false;
  std::vector<zfoldname> saved;
  zfoldlinetable foldlines;
  ~zgathered() {
    ideletetree_impl(&parrows);
    ideletetree_impl(&tapesection);
    idelitemlist_impl(&windowitems);
    idelitemlist_impl(&printarrows);
    idelitemlist_impl(&tapes);
    idelitemlist_impl(&extracopies);
    idelitemlist_impl(&creaseguides);
    idelitemlist_impl(&classlist);
    freeitemgroups(extragroups);
    freeitemgroups(pairgroups);
    freeitemgroups(vtears);
    for (zitem* i : cuts) idelitemlist_impl(&i);
    for (zitem* i : creases) idelitemlist_impl(&i);
    idelitemlist_impl(&specials);
    idelitemlist_impl(&sprules);
    ideletetree_impl(&spsection);
  }
};

bool cutrule(int code) { return code == 1 || code == 261; }
bool foldrule(int code) { return isfoldtype(code) != 0 || code == 108 || code == 109; }

std::string sectionname(const zsechead* h) {
  std::string n(h->name, sizeof h->name);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  return n;
}

bool readreal(zdoc_tag* d, const char* name, float* v);
std::string readtext(zdoc_tag* d, const char* name);

// The word of a fold-line class in the design's variables.
const char* foldclassword(int k) {
  static const char* const words[] = {"", "KNOCK", "BREAK", "TEAR", "TEARF", "NORMC", "TEARV"};
  return k >= 1 && k <= 6 ? words[k] : "";
}

// The fold-line classes a design lists its lines in, by line name or in
// the class's stored selection; the first class listing a line wins.
struct zfoldclasses {
  std::unordered_map<std::string, int> byname;
  std::map<std::pair<const zitemtree*, int>, int> selected;
  int of(const std::string& path, const std::string& name, const zitemtree* section = nullptr,
         int number = -1) const {
    // Names of such long paths are not listed: the line has no class.
    if (path.size() >= 256) return 0;
    int cls = 0;
    if (!byname.empty()) {
      auto it = byname.find(name);
      if (it != byname.end()) cls = it->second;
    }
    if (section != nullptr && !selected.empty()) {
      auto it = selected.find({section, number});
      if (it != selected.end() && (cls == 0 || it->second < cls)) cls = it->second;
    }
    return cls;
  }
};

zfoldclasses readfoldclasses(zdoc_tag* design) {
  zfoldclasses c;
  for (int k = 1; k <= 6; ++k) {
    const std::string word = foldclassword(k);
    float n = 0.0f;
    if (readreal(design, ("FOLDA.N" + word).c_str(), &n) && n > 0.0f) {
      const int count = static_cast<int>(std::min(n, 100000.0f) + 0.1f);
      for (int i = 1; i <= count; ++i) {
        const std::string name = readtext(design, ("FOLDA." + word + ".I" + std::to_string(i) + "$").c_str());
        if (!name.empty()) c.byname.emplace(name, k);
      }
    }
    // The class's stored selection names its lines by section and number.
    const std::string stored = readtext(design, ("FOLDA." + word + ".S1$").c_str());
    if (stored.empty()) continue;
    zselection sel{};
    initselection(1, &sel);
    parseseltext(design, stored.c_str(), &sel, 0);
    foreachrefnode(sel.refs, [&](const zselitemref&, zitemtree* section, int number, zitemtree*) {
      c.selected.emplace(std::make_pair(static_cast<const zitemtree*>(section), number), k);
    });
    idelselitemlst_impl(&sel.refs);
    clearmsg();
  }
  return c;
}

// A copy of the line, marked with its class, for the extra groups.
void addtoclasslist(const zitem* i, int code, int cls, zgathered* g) {
  zitem* copy = icopyitem_impl(i);
  copy->next = nullptr;
  ashdr(copy)->typecode = static_cast<int16_t>(code);
  setextraclass(copy, cls);
  appenditemtail(copy, &g->classlist, &g->classtail);
}

// Knock-down and break lines, and the drawn rules of special rules that
// neither cut nor fold, are kept aside as special lines: a break line
// parts the faces of its piece but makes no outline of one.
void addspecialline(const zitem* i, int code, zgathered* g) {
  zitem* copy = icopyitem_impl(i);
  copy->next = nullptr;
  ashdr(copy)->typecode = static_cast<int16_t>(code);
  if (copy->type == ITEM_LINE) clearlistbridges(copy);
  appenditemtail(copy, &g->sprules, &g->sprulestail);
}

// Whether a special rule of the class is expanded into the rules it
// draws: perforations and patterned cuts when not listed (or listed as
// break lines), and, listed as tear lines, the kinds that do not tear in
// line (scallops; waves and zigzags without a second land); every other
// kind only as a V tear line.
bool expandsspecial(const zruletype* r, int cls) {
  const int kind = r->kind;
  if (kind >= RKIND_ZIPPER && kind <= RKIND_SCALOP) {
    bool outside = kind == RKIND_SCALOP;
    if ((kind == RKIND_WAVE || kind == RKIND_ZIGZAG) && !(std::fabs(ruleland2(r)) >= 0.005f)) outside = true;
    return cls == 0 || cls == 2 || (cls >= 3 && outside);
  }
  return cls == 6;
}

// Print-arrow sections: their arrows are print arrows, their lines draw
// them and neither cut nor fold.
bool arrowsection(int code) { return code == 908 || code == 909; }

void gathersection(zitemtree* section, const std::string& path, const zfoldclasses& classes, bool skipped,
                   zgathered* g, bool arrows = false) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) return;
    if (n->kind != TREE_LEAF) {
      if (n->header == nullptr) return;
      const std::string name = sectionname(n->header);
      const int cc = n->header->classcode;
      gathersection(n, path.empty() ? name : path + ":" + name, classes,
                    skipped || skippedsection(cc) || printsection(cc), g, arrows || arrowsection(cc));
      return;
    }
    const zitem* i = n->item;
    if (i != nullptr && i->type == ITEM_ARROW && arrows && !skipped) {
      zitem* copy = icopyitem_impl(i);
      copy->next = nullptr;
      appenditemtail(copy, &g->printarrows, &g->printarrowtail);
      return;
    }
    if (i == nullptr || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) return;
    if (skipped || arrows) return;
    int code = static_cast<const zitemhdr*>(i)->typecode;
    // Lines marked to be dropped from working copies still cut here.
    if (code == 99) code = 1;
    if (i->type == ITEM_LINE && !(asline(i)->geom.length >= 0.005f)) return;
    if (code == 205) {
      // Lines joining the ends of strips are only extra lines.
      addtoclasslist(i, code, 0, g);
      return;
    }
    if (!cutrule(code) && !foldrule(code) && !isspecialcode(code)) {
      ++g->otherrules;
      return;
    }
    const std::string name = foldidentity(path.c_str(), static_cast<const zitemhdr*>(i)->itemnum);
    // A cut over a fold line with bridges folds across them when its class
    // says so.
    if (code == 1 && i->type == ITEM_LINE && isongroupline(g->pairgroups, i) &&
        classes.of(path, name, section, static_cast<const zitemhdr*>(i)->itemnum) >= 1)
      code = 3;
    if (isspecialcode(code) && i->type == ITEM_LINE) {
      // Special rules are drawn by their rule type: expanded after the
      // walk into the plain rules that cut and fold. Listed in a class they
      // are knock-down, break or tear lines like any fold line.
      const int cls = classes.of(path, name, section, static_cast<const zitemhdr*>(i)->itemnum);
      const zruletype* r = findruletype(g->design, code);
      clearmsg();
      if (cls == 1 || cls == 2) {
        addspecialline(i, cls == 1 ? 14 : 1, g);
        ++g->classed;
        return;
      }
      if (r == nullptr) {
        ++g->classed;
        return;
      }
      zitem* copy = icopyitem_impl(i);
      if (r->kind == RKIND_SIDBEV) {
        // A side bevel cuts along its line.
        ashdr(copy)->typecode = 1;
        g->cuts.push_back(copy);
      } else if (r->kind == RKIND_EDGEBD) {
        // An edge band cuts as a window's edge and picks the window design.
        ashdr(copy)->typecode = 261;
        g->cuts.push_back(copy);
        g->windowrule = code - 40;
      } else if (r->kind == RKIND_TEARTP) {
        copy->next = nullptr;
        appenditemtail(copy, &g->tapes, &g->tapetail);
      } else if (r->kind == RKIND_RECOMP) {
        // A recompense folds along its line; a copy is kept as an extra.
        zitem* extra = icopyitem_impl(i);
        extra->next = nullptr;
        appenditemtail(extra, &g->extracopies, &g->extratail);
        // Its side flag folds it the other way.
        ashdr(copy)->typecode = static_cast<int16_t>(notchvside(r) ? 109 : 108);
        clearlistbridges(copy);
        if (g->recordfolds && (cls == 0 || cls == 4 || cls == 5)) g->foldlines.record(name, i, g->saved);
        g->creases.push_back(copy);
        g->names.push_back(name);
      } else if (r->kind == RKIND_NOTCH || expandsspecial(r, cls)) {
        if (r->kind == RKIND_NOTCH && cls != 6) {
          // A notch rule's line also guides the folds along it.
          zitem* guide = icopyitem_impl(i);
          guide->next = nullptr;
          guidepass(guide);
          clearmsg();
          appenditemtail(guide, &g->creaseguides, &g->guidetail);
        }
        // A rule listed as a V tear line is drawn, not folded: what it
        // draws carries the set-aside class through the expansion.
        if (copy->type == ITEM_LINE) asline(copy)->pointage = static_cast<int16_t>(cls == 6 ? kClassSetAside : 0);
        appenditemtail(copy, &g->specials, &g->specialtail);
      } else {
        // Not expanded: the line stands for its generic rule, or a listed
        // tear line leaves the drawing for the extra groups.
        const bool drawn = r->gentype >= 1 && r->gentype <= 255 && r->gentype != kNoGenericType;
        if (drawn) addtoclasslist(i, code, cls, g);
        int base = r->kind == RKIND_MPERF ? 3 : r->gentype;
        if (cls == 4 || cls == 5) base = 3;
        const bool active = base >= 1 && base <= 255 && base != kNoGenericType;
        if (cls == 3 || cls == 6 || !active || !(cutrule(base) || foldrule(base))) {
          idelitemlist_impl(&copy);
          ++g->classed;
          return;
        }
        ashdr(copy)->typecode = static_cast<int16_t>(base);
        if (cutrule(base)) {
          g->cuts.push_back(copy);
        } else {
          clearlistbridges(copy);
          if (g->recordfolds) g->foldlines.record(name, i, g->saved);
          g->creases.push_back(copy);
          g->names.push_back(name);
        }
      }
      return;
    }
    int foldcls = 0;
    if (foldrule(code)) {
      int cls = classes.of(path, name, section, static_cast<const zitemhdr*>(i)->itemnum);
      // An arc listed as a tear fold tears.
      if (cls == 4 && i->type == ITEM_LINE && asline(i)->geom.radius > 0) cls = 3;
      if (cls == 3 || cls == 4 || cls == 6) addtoclasslist(i, code, cls, g);
      foldcls = cls;
      switch (cls) {
        case 1:  // knock-down line: drawn, never folded
        case 2:  // a break line parts the faces, not the piece
          addspecialline(i, cls == 1 ? 14 : 1, g);
          ++g->classed;
          return;
        case 3:  // tear lines leave the folds
        case 6:
          ++g->classed;
          return;
        default:
          break;
      }
    }
    if (g->recordfolds && !cutrule(code) && (foldcls == 0 || foldcls == 4 || foldcls == 5))
      g->foldlines.record(name, i, g->saved);
    // Curves are taken as the lines through points on them.
    zitem* copy = nullptr;
    if (i->type == ITEM_BEZIER) {
      zitem* one = icopyitem_impl(i);
      copy = segmentcopy(one, 0.0f, 0.5f);
      idelitemlist_impl(&one);
    } else {
      copy = icopyitem_impl(i);
      // A tiny or nearly straight arc is a straight line.
      flattenarc(copy);
    }
    // A cut keeps no bridges, but for one lying on a fold line (a pair
    // line), which keeps what marks it.
    const bool pairline = cutrule(code) && i->type == ITEM_LINE && isongroupline(g->pairgroups, i);
    while (copy != nullptr) {
      zitem* next = copy->next;
      copy->next = nullptr;
      ashdr(copy)->typecode = static_cast<int16_t>(code);
      if (cutrule(code)) {
        if (copy->type == ITEM_LINE && !pairline) clearlistbridges(copy);
        g->cuts.push_back(copy);
      } else {
        g->creases.push_back(copy);
        g->names.push_back(name);
      }
      copy = next;
    }
  });
}

void transformall(std::vector<zitem*>* items, const ztransform_tag& t) {
  for (zitem* i : *items) itranspitem_impl(&t, i);
}

void transformgroups(zitemgroup* groups, const ztransform_tag& t) {
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    for (zitem* i = g->items; i != nullptr; i = i->next) itranspitem_impl(&t, i);
    setgroupextent(g);
  }
}

// ---------------------------------------------------------------- polygons

std::vector<zcoord_tag> polygonof(const zitem* chain) {
  std::vector<zcoord_tag> p;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    if (g.radius > 0 && std::fabs(g.sweep) > 1e-4f) {
      const int n = 16;
      for (int k = 0; k < n; ++k) {
        zcoord_tag q{};
        ipointonline_impl(&g, g.length * static_cast<float>(k) / n, &q);
        p.push_back(q);
      }
    } else {
      p.push_back({g.startx, g.starty});
    }
  }
  return p;
}

bool insidepolygon(const std::vector<zcoord_tag>& poly, zcoord_tag q) {
  bool in = false;
  const size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const zcoord_tag a = poly[i], b = poly[j];
    if ((a.y > q.y) != (b.y > q.y)) {
      const float x = (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x;
      if (q.x < x) in = !in;
    }
  }
  return in;
}

zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  const zgeomline& g = asline(i)->geom;
  ipointonline_impl(&g, g.length * 0.5f, &m);
  return m;
}

zlineitem* marker(zcoord_tag at, float diameter, int rule) { return newcircle(&at, diameter, rule); }

// ---------------------------------------------------------------- pieces

struct zpiece {
  std::vector<zitem*> cuts;    // owned
  std::vector<zitem*> joins;   // the lines closing its outline's gaps, owned
  zitem* outline = nullptr;    // counter-clockwise, owned
  std::vector<zcoord_tag> polygon;
  float area = 0.0f;
  int16_t piecenum = 0;        // the saved 3D design it continues, 0 none
  ~zpiece() {
    for (zitem* i : cuts) idelitemlist_impl(&i);
    for (zitem* i : joins) idelitemlist_impl(&i);
    idelitemlist_impl(&outline);
  }
  // The cuts with the lines that close their gaps.
  std::vector<zitem*> allcuts() const {
    std::vector<zitem*> all = cuts;
    all.insert(all.end(), joins.begin(), joins.end());
    return all;
  }
};


// Break lines are cut lines of the piece they lie in; the other special
// lines are kept as the section "SPRULES" for the faces.
void givebreaklines(zdoc_tag* doc3d, const std::vector<zpiece*>& pieces, zfoldface* shapes, zgathered* g) {
  zitem* rest = nullptr;
  zitem* tail = nullptr;
  // With several pieces each takes the parts of a break line that lie on
  // it, cut at its outline.
  std::vector<zitem*> shared;
  for (zitem* i = g->sprules; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (i->type == ITEM_LINE && cutrule(ashdr(i)->typecode) && asline(i)->geom.length >= 0.005f) {
      if (shapes != nullptr) {
        shared.push_back(i);
        i = next;
        continue;
      }
      const zcoord_tag m = midof(i);
      zpiece* holder = nullptr;
      for (zpiece* p : pieces)
        if (holder == nullptr && insidepolygon(p->polygon, m)) holder = p;
      if (holder != nullptr) {
        holder->cuts.push_back(i);
        i = next;
        continue;
      }
    }
    appenditemtail(i, &rest, &tail);
    i = next;
  }
  g->sprules = g->sprulestail = nullptr;
  if (!shared.empty()) {
    std::vector<std::vector<zpieceline>> given = givepiecelines(doc3d, shapes, &shared, false);
    for (size_t p = 0; p < given.size() && p < pieces.size(); ++p)
      for (const zpieceline& l : given[p]) pieces[p]->cuts.push_back(l.item);
  }
  if (rest == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, rest, 0, &tree);
  if (tree != nullptr) addsectionnode(tree, "SPRULES", 10, nullptr);
  g->spsection = tree;
}

void listextent(const std::vector<zitem*>& items, zsize_tag* box) {
  *box = {1e10f, -1e10f, 1e10f, -1e10f};
  for (const zitem* i : items) {
    zsize_tag b{};
    itemlistextent(i, &b);
    box->xmin = std::min(box->xmin, b.xmin);
    box->xmax = std::max(box->xmax, b.xmax);
    box->ymin = std::min(box->ymin, b.ymin);
    box->ymax = std::max(box->ymax, b.ymax);
  }
}

// The lobes of a walk that passes through one of the crossing nodes more
// than once: each return to such a node closes a lobe, and what is left
// when the walk ends is the last.
std::vector<std::vector<int>> walklobes(const zplanargraph& g, const std::vector<int>& walk,
                                        const std::vector<char>& crossing) {
  std::vector<std::vector<int>> lobes;
  std::vector<int> cur;
  std::unordered_map<int, size_t> at;  // node: the place in cur of the half-edge leaving it
  for (int h : walk) {
    const int n = g.halffrom(h);
    auto it = at.find(n);
    if (crossing[n] && it != at.end()) {
      const size_t p = it->second;
      std::vector<int> lobe(cur.begin() + static_cast<std::ptrdiff_t>(p), cur.end());
      for (int x : lobe) at.erase(g.halffrom(x));
      cur.resize(p);
      lobes.push_back(std::move(lobe));
    }
    at[n] = cur.size();
    cur.push_back(h);
  }
  lobes.push_back(std::move(cur));
  return lobes;
}

// Nodes where cut lines cross without an end of one of them there.
std::vector<char> crossingnodes(const zplanargraph& g, const std::vector<zcoord_tag>& drawnends) {
  constexpr float kCell = 0.01f;
  std::unordered_set<int64_t, zcellhash> ends;
  auto key = [](float x, float y) {
    return (static_cast<int64_t>(std::floor(x / kCell)) << 32) ^
           static_cast<int64_t>(static_cast<uint32_t>(static_cast<int32_t>(std::floor(y / kCell))));
  };
  for (const zcoord_tag& e : drawnends) ends.insert(key(e.x, e.y));
  std::vector<char> crossing(g.nodes.size(), 0);
  for (size_t n = 0; n < g.nodes.size(); ++n) {
    if (g.degree(static_cast<int>(n)) < 4) continue;
    bool drawnend = false;
    for (int dx = -1; dx <= 1 && !drawnend; ++dx)
      for (int dy = -1; dy <= 1 && !drawnend; ++dy)
        drawnend = ends.count(key(g.nodes[n].x + dx * kCell, g.nodes[n].y + dy * kCell)) != 0;
    crossing[n] = drawnend ? 0 : 1;
  }
  return crossing;
}

// A sweep beyond this is a whole circle.
constexpr float kFullSweep = 6.28317547f;

// The cut is one whole circle (the gathering may have split it into arcs
// of one centre and radius).
bool singlecirclecut(const std::vector<zitem*>& cuts) {
  if (cuts.empty()) return false;
  float sweep = 0.0f;
  const zgeomline* first = nullptr;
  for (const zitem* c : cuts)
    for (const zitem* i = c; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) return false;
      const zgeomline& g = asline(i)->geom;
      if (!(g.radius > 0.0f)) return false;
      if (first == nullptr) first = &g;
      if (!(std::fabs(g.radius - first->radius) < 0.005f && std::fabs(g.centrex - first->centrex) < 0.005f &&
            std::fabs(g.centrey - first->centrey) < 0.005f))
        return false;
      sweep += std::fabs(g.sweep);
    }
  return sweep > kFullSweep;
}

// A cut end that meets nothing (no other end and no cut within the graph's
// 0.005) and has no other cut end within the fixing gap to be paired with,
// but stops within 0.01 of the inside of another cut, is taken onto that
// cut: the graph then splits the cut there and the end is connected. A point
// within 0.01 of the other cut's free end is no junction; near a joint of
// that cut's chain the end goes onto the joint.
void takeendsontocuts(std::vector<zitem*>* cuts, float fixgap) {
  constexpr float kNode = 0.005f;
  constexpr float kReach = 0.01f;
  auto sof = [](const zitem* i) { return zcoord_tag{asline(i)->geom.startx, asline(i)->geom.starty}; };
  auto eof = [](const zitem* i) { return zcoord_tag{asline(i)->geom.endx, asline(i)->geom.endy}; };
  std::vector<zitem*> items;
  for (zitem* c : *cuts)
    if (c != nullptr && c->type == ITEM_LINE && std::isfinite(asline(c)->geom.startx) &&
        std::isfinite(asline(c)->geom.starty) && std::isfinite(asline(c)->geom.endx) &&
        std::isfinite(asline(c)->geom.endy) && std::fabs(asline(c)->geom.startx) < 1e7f &&
        std::fabs(asline(c)->geom.starty) < 1e7f && std::fabs(asline(c)->geom.endx) < 1e7f &&
        std::fabs(asline(c)->geom.endy) < 1e7f && asline(c)->geom.length > kNode)
      items.push_back(c);
  const size_t n = items.size();
  if (n < 2) return;
  struct zend {
    zcoord_tag p;
    size_t item;
  };
  std::vector<zend> ends;
  ends.reserve(2 * n);
  for (size_t k = 0; k < n; ++k) {
    ends.push_back({sof(items[k]), k});
    ends.push_back({eof(items[k]), k});
  }
  std::sort(ends.begin(), ends.end(), [](const zend& a, const zend& b) { return a.p.x < b.p.x; });
  // Ends of other items closer than r to p; with chainends only those that
  // end a chain (not a plain joint of two items).
  std::function<int(zcoord_tag, size_t, float, bool)> endsnear = [&](zcoord_tag p, size_t self, float r,
                                                                      bool chainends) {
    int hits = 0;
    auto it = std::lower_bound(ends.begin(), ends.end(), p.x - r, [](const zend& a, float x) { return a.p.x < x; });
    for (; it != ends.end() && it->p.x <= p.x + r; ++it)
      if (it->item != self && pointdistance(it->p, p) < r &&
          (!chainends || endsnear(it->p, it->item, kNode, false) != 1))
        ++hits;
    return hits;
  };
  std::vector<zsize_tag> box(n);
  for (size_t k = 0; k < n; ++k) iitemextent_impl(items[k], &box[k]);
  // The items by cells of their extents widened by the reach.
  constexpr float kCell = 16.0f;
  std::unordered_map<int64_t, std::vector<size_t>, zcellhash> grid;
  auto key = [](int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); };
  auto cell = [](float v) { return static_cast<int64_t>(std::floor(v / kCell)); };
  for (size_t k = 0; k < n; ++k) {
    const int64_t x0 = cell(box[k].xmin - kReach), x1 = cell(box[k].xmax + kReach);
    const int64_t y0 = cell(box[k].ymin - kReach), y1 = cell(box[k].ymax + kReach);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) continue;
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) grid[key(x, y)].push_back(k);
  }
  std::vector<size_t> huge;
  for (size_t k = 0; k < n; ++k)
    if ((cell(box[k].xmax + kReach) - cell(box[k].xmin - kReach) + 1) *
            (cell(box[k].ymax + kReach) - cell(box[k].ymin - kReach) + 1) >
        4096)
      huge.push_back(k);
  std::vector<std::pair<size_t, int>> moves;  // item, 1 end / 2 start
  std::vector<zcoord_tag> targets;
  for (size_t k = 0; k < n; ++k)
    for (int side = 1; side <= 2; ++side) {
      const zcoord_tag p = side == 1 ? eof(items[k]) : sof(items[k]);
      if (endsnear(p, k, kNode, false) > 0) continue;
      if (endsnear(p, k, fixgap, true) > 0) continue;
      std::vector<size_t> near;
      auto it = grid.find(key(cell(p.x), cell(p.y)));
      if (it != grid.end()) near = it->second;
      near.insert(near.end(), huge.begin(), huge.end());
      float bestd = kReach;
      size_t best = n;
      zcoord_tag bestq{};
      bool touches = false;
      for (size_t h : near) {
        if (h == k) continue;
        zcoord_tag q{};
        float pos = 0.0f, dist = 1e10f;
        if (!projpointitem(p, items[h], &q, &pos, &dist)) continue;
        dist = std::fabs(dist);
        if (dist < kNode) touches = true;
        if (dist < bestd) {
          bestd = dist;
          best = h;
          bestq = q;
        }
      }
      if (touches || best == n) continue;
      zcoord_tag target = bestq;
      bool free = false;
      for (zcoord_tag e : {sof(items[best]), eof(items[best])}) {
        if (!(pointdistance(e, bestq) <= kReach)) continue;
        if (endsnear(e, best, kNode, false) == 0) free = true;
        target = e;
      }
      if (free) continue;
      moves.push_back({k, side});
      targets.push_back(target);
    }
  for (size_t m = 0; m < moves.size(); ++m)
    setgeomlineend(moves[m].second, &targets[m], &asline(items[moves[m].first])->geom);
}

// A flood of separate cut chains is thinned before the outlines are
// traced: while more than 20 chains are left, the smallest closed chains
// (their width plus height within 3 % of the smallest, under 1000) go, in
// the order they were drawn, and again while more than 1000 are left.
// True when there were more than 1400 chains.
bool thinoutclosedchains(std::vector<zitem*>* cuts) {
  constexpr size_t kManyChains = 1400;
  // Each chain holds at least one item.
  if (cuts->size() <= kManyChains) return false;
  std::vector<zitem*> copies;
  std::vector<int> tags;
  for (size_t k = 0; k < cuts->size(); ++k) {
    copies.push_back(icopyitem_impl((*cuts)[k]));
    tags.push_back(static_cast<int>(k));
  }
  zplanargraph g;
  g.build(copies, tags);
  int nparts = 0;
  const std::vector<int> part = g.nodeparts(&nparts);
  if (static_cast<size_t>(nparts) <= kManyChains) return false;
  struct zchain {
    bool closed = true;
    zsize_tag box{1e10f, -1e10f, 1e10f, -1e10f};
    size_t first = SIZE_MAX;  // the first drawn item of the chain
    bool gone = false;
  };
  std::vector<zchain> chains(nparts);
  for (size_t n = 0; n < g.nodes.size(); ++n)
    if (g.degree(static_cast<int>(n)) != 2) chains[part[n]].closed = false;
  std::vector<int> partofcut(cuts->size(), -1);
  for (const zplanargraph::edge& e : g.edges) {
    zchain& c = chains[part[e.from]];
    zsize_tag b{};
    iitemextent_impl(e.item, &b);
    c.box = {std::min(c.box.xmin, b.xmin), std::max(c.box.xmax, b.xmax), std::min(c.box.ymin, b.ymin),
             std::max(c.box.ymax, b.ymax)};
    if (e.fold >= 0 && static_cast<size_t>(e.fold) < cuts->size()) {
      partofcut[e.fold] = part[e.from];
      c.first = std::min(c.first, static_cast<size_t>(e.fold));
    }
  }
  std::vector<int> order;
  for (int c = 0; c < nparts; ++c)
    if (chains[c].first != SIZE_MAX) order.push_back(c);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return chains[a].first < chains[b].first; });
  size_t n = order.size();
  bool removed = true;
  while (removed) {
    removed = false;
    float smallest = 1e10f;
    for (int c : order)
      if (!chains[c].gone && chains[c].closed)
        smallest = std::min(smallest, (chains[c].box.xmax - chains[c].box.xmin) + (chains[c].box.ymax - chains[c].box.ymin));
    if (!(smallest < 1000.0f)) break;
    for (int c : order) {
      if (n <= 20) break;
      const zchain& z = chains[c];
      if (z.gone || !z.closed) continue;
      if ((z.box.xmax - z.box.xmin) + (z.box.ymax - z.box.ymin) < smallest * 1.03f + 0.005f) {
        chains[c].gone = true;
        --n;
        removed = true;
      }
    }
    if (n <= 1000) break;
  }
  std::vector<zitem*> kept;
  for (size_t k = 0; k < cuts->size(); ++k) {
    zitem* i = (*cuts)[k];
    if (partofcut[k] >= 0 && chains[partofcut[k]].gone) {
      idelitemlist_impl(&i);
    } else {
      kept.push_back(i);
    }
  }
  *cuts = std::move(kept);
  return true;
}

// The closed outlines of the cut items (consumed): small gaps joined, gaps
// that are too wide and cut lines off the outline reported. The pieces come
// largest first; cut loops inside a piece stay with it.
std::vector<zpiece*> findoutlinepieces(std::vector<zitem*>* cuts, const zconvsettings& set, int strict, int* code,
                                       zitem** errors) {
  std::vector<zpiece*> pieces;
  zitem* errtail = nullptr;
  if (*errors != nullptr) lastitem(*errors, &errtail);
  auto adderror = [&](zitem* e) { appenditemtail(e, errors, &errtail); };
  if (cuts->empty()) return pieces;
  const bool manychains = thinoutclosedchains(cuts);
  takeendsontocuts(cuts, set.fixgap);
  zsize_tag box{};
  listextent(*cuts, &box);
  const float w = box.xmax - box.xmin, h = box.ymax - box.ymin;
  const float d = static_cast<float>(static_cast<float>(std::max(w, h)) * 0.014f) * 2.0f;

  // Gaps between loose ends.
  std::vector<zitem*> joins;
  {
    zplanargraph g;
    std::vector<zitem*> copies;
    for (zitem* i : *cuts) copies.push_back(icopyitem_impl(i));
    g.build(copies, {});
    std::vector<int> loose;
    for (int n = 0; n < static_cast<int>(g.nodes.size()); ++n)
      if (g.degree(n) == 1) loose.push_back(n);
    std::vector<char> used(g.nodes.size(), 0);
    const float showgap = std::max(set.showgap, set.fixgap);
    bool open = false;
    for (int u : loose) {
      if (used[u]) continue;
      int best = -1;
      float bestd = 1e10f;
      for (int v : loose) {
        if (v == u || used[v]) continue;
        const float dist = pointdistance(g.nodes[u], g.nodes[v]);
        if (dist < bestd) {
          bestd = dist;
          best = v;
        }
      }
      if (best < 0) continue;
      const zcoord_tag a = g.nodes[u], b = g.nodes[best];
      const zcoord_tag mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
      // Ends are paired within the gap plus the search tolerance; a join
      // no shorter than the fixing gap is also one of the gaps to show.
      if (bestd <= set.fixgap + 0.005f) {
        zlineitem* j = newlineitem(&a, &b);
        j->typecode = 1;
        joins.push_back(j);
        adderror(marker(mid, d, 2));
        if (set.showgap > set.fixgap + 0.005f && bestd >= set.fixgap) adderror(marker(mid, d, 3));
        used[u] = used[best] = 1;
      } else if (bestd <= showgap + 0.005f) {
        // Gaps are shown only when the showing gap reaches past the fixing
        // gap; the outline stays open either way.
        if (set.showgap > set.fixgap + 0.005f) adderror(marker(mid, d, 3));
        used[u] = used[best] = 1;
        open = true;
      }
    }
    if (open && *code == 0) *code = kConvGap;
  }
  // The join lines are told from the cuts through the graph's edges.
  constexpr int kJoinEdge = -2;
  std::vector<int> edgetags(cuts->size(), -1);
  for (zitem* j : joins) {
    cuts->push_back(j);
    edgetags.push_back(kJoinEdge);
  }

  // The outer walks of the graph's parts are the outlines.
  zplanargraph g;
  std::vector<zcoord_tag> drawnends;
  for (const zitem* i : *cuts)
    if (i != nullptr && i->type == ITEM_LINE) {
      const zgeomline& l = asline(i)->geom;
      drawnends.push_back({l.startx, l.starty});
      drawnends.push_back({l.endx, l.endy});
    }
  g.build(*cuts, edgetags);
  cuts->clear();
  const std::vector<char> drawncrossing = crossingnodes(g, drawnends);
  std::vector<char> seen(2 * g.edges.size(), 0);
  struct zloop {
    std::vector<int> walk;
    float area;
  };
  std::vector<zloop> outer;
  // The faces inside the parts, and for every half-edge whether it runs
  // round the outside of its part.
  std::vector<zloop> interior;
  std::vector<char> outerhalf(seen.size(), 0);
  for (size_t hh = 0; hh < seen.size(); ++hh) {
    if (seen[hh]) continue;
    std::vector<int> walk = g.walkface(static_cast<int>(hh));
    if (walk.empty()) {
      seen[hh] = 1;
      continue;
    }
    for (int x : walk) seen[x] = 1;
    zitem* chain = g.facechain(walk);
    const float a = calcchainarea(chain);
    idelitemlist_impl(&chain);
    if (a < 0.0f) {
      for (int x : walk) outerhalf[x] = 1;
      outer.push_back({walk, a});
    } else if (a > 0.0f) {
      interior.push_back({walk, a});
    }
  }
  std::sort(outer.begin(), outer.end(), [](const zloop& x, const zloop& y) { return x.area < y.area; });
  // A cut drawn a little past the outline crosses it there, and the outline
  // walks out along the stub and back: where only such stubs make the
  // crossing, no outline runs over another.
  std::vector<char> crossing = drawncrossing;
  for (size_t n = 0; n < g.nodes.size(); ++n) {
    if (!crossing[n]) continue;
    int onoutline = 0;
    for (int o : g.out[n])
      if (!(outerhalf[o & ~1] != 0 && outerhalf[o | 1] != 0)) ++onoutline;
    if (onoutline < 4) crossing[n] = 0;
  }
  // Which edges belong to which part (connected through nodes).
  int nparts = 0;
  const std::vector<int> part = g.nodeparts(&nparts);
  // A cut running across a part from one side of its outline to another
  // parts it into pieces: the faces inside it that reach the outline. A
  // face that reaches it nowhere (a loop met at one point, a ring on a
  // stick) stays with the part's outline.
  std::vector<std::vector<size_t>> reaching(nparts);
  for (size_t k = 0; k < interior.size(); ++k) {
    bool reaches = false;
    for (int x : interior[k].walk) reaches = reaches || outerhalf[x ^ 1] != 0;
    if (reaches) reaching[part[g.halffrom(interior[k].walk.front())]].push_back(k);
  }
  for (std::vector<size_t>& r : reaching)
    std::sort(r.begin(), r.end(), [&](size_t x, size_t y) { return interior[x].area > interior[y].area; });
  // The pieces of the parts parted by cuts, for each edge.
  std::vector<std::vector<int>> pieceofedge(g.edges.size());
  std::vector<int> pieceofpart(nparts, -1);
  float outlinelength = 0.0f;
  zsize_tag spanned{1e10f, -1e10f, 1e10f, -1e10f};
  auto span = [&spanned](const zitem* chain) {
    zsize_tag b{};
    itemlistextent(chain, &b);
    spanned = {std::min(spanned.xmin, b.xmin), std::max(spanned.xmax, b.xmax), std::min(spanned.ymin, b.ymin),
               std::max(spanned.ymax, b.ymax)};
    return b;
  };
  // Outlines that run over themselves and cannot be repaired: their net
  // area, extent and length decide below whether they count.
  struct zoverlapped {
    float area;
    zsize_tag box;
    float length;
  };
  std::vector<zoverlapped> overlapped;
  constexpr int kOverlappedPart = -3;
  for (zloop& l : outer) {
    // An outline crossing itself: a small twist is cut out of it, a
    // figure eight (no lobe holding nearly all of its area) is no piece.
    std::vector<std::vector<int>> lobes = walklobes(g, l.walk, crossing);
    if (lobes.size() > 1) {
      float total = 0.0f, largest = 0.0f;
      size_t keep = 0;
      for (size_t k = 0; k < lobes.size(); ++k) {
        zitem* c = g.facechain(lobes[k]);
        const float a = -calcchainarea(c);
        idelitemlist_impl(&c);
        total += a;
        if (a > largest) {
          largest = a;
          keep = k;
        }
      }
      if (!(largest >= 0.95f * total)) {
        // As drawn, the outline goes round its other lobes the other way.
        zitem* c = g.facechain(l.walk);
        const zsize_tag b = span(c);
        overlapped.push_back({std::fabs(2.0f * largest - total), b, listlength(c)});
        idelitemlist_impl(&c);
        int& holder = pieceofpart[part[g.halffrom(l.walk.front())]];
        if (holder == -1) holder = kOverlappedPart;
        continue;
      }
      l.walk = lobes[keep];
      l.area = -largest;
    }
    zitem* chain = g.facechain(l.walk);
    reverseitemlist(&chain);
    removeretraces(&chain);
    if (chain == nullptr || std::fabs(calcchainarea(chain)) < 1e-6f) {
      idelitemlist_impl(&chain);
      continue;
    }
    const int p = part[g.halffrom(l.walk.front())];
    const std::vector<zcoord_tag> poly = polygonof(chain);
    // Inside a larger piece: a window of that piece.
    int holder = -1;
    for (size_t k = 0; k < pieces.size() && holder < 0; ++k)
      if (!poly.empty() && insidepolygon(pieces[k]->polygon, poly.front())) holder = static_cast<int>(k);
    if (holder >= 0) {
      pieceofpart[p] = holder;
      idelitemlist_impl(&chain);
      continue;
    }
    // Outlines drawn over each other cross on the part's outside: they are
    // not parted (one piece, as an outline over itself).
    bool crossesoutside = false;
    for (int x : l.walk) crossesoutside = crossesoutside || crossing[g.halffrom(x)] != 0;
    if (lobes.size() == 1 && !crossesoutside && reaching[p].size() > 1) {
      idelitemlist_impl(&chain);
      pieceofpart[p] = static_cast<int>(pieces.size());
      for (size_t f : reaching[p]) {
        zitem* c = g.facechain(interior[f].walk);
        removeretraces(&c);
        if (c == nullptr || std::fabs(calcchainarea(c)) < 1e-6f) {
          idelitemlist_impl(&c);
          continue;
        }
        zpiece* pc = new zpiece();
        pc->outline = c;
        pc->polygon = polygonof(c);
        pc->area = interior[f].area;
        outlinelength += listlength(c);
        span(c);
        for (int x : interior[f].walk) {
          std::vector<int>& on = pieceofedge[x >> 1];
          if (on.empty() || on.back() != static_cast<int>(pieces.size())) on.push_back(static_cast<int>(pieces.size()));
        }
        pieces.push_back(pc);
      }
      if (pieceofpart[p] >= static_cast<int>(pieces.size())) pieceofpart[p] = -1;
      continue;
    }
    zpiece* pc = new zpiece();
    pc->outline = chain;
    pc->polygon = poly;
    pc->area = -l.area;
    outlinelength += listlength(chain);
    span(chain);
    pieceofpart[p] = static_cast<int>(pieces.size());
    pieces.push_back(pc);
  }
  // Slivers: outlines very thin or tiny beside the others are no board (an
  // outline over itself is measured by its net area).
  std::vector<int> remap(pieces.size(), -1);
  bool onepiece = false;
  {
    double sum = 0.0, largest = 0.0;
    for (const zpiece* pc : pieces) {
      sum += pc->area;
      largest = std::max(largest, static_cast<double>(pc->area));
    }
    for (const zoverlapped& o : overlapped) {
      sum += o.area;
      largest = std::max(largest, static_cast<double>(o.area));
    }
    const size_t n = pieces.size() + overlapped.size();
    const double m = n == 0 ? 0.0 : std::min(largest, sum / static_cast<double>(n) * 2.5);
    const float c = static_cast<float>(std::min(std::sqrt(m) * 0.05, 6.0));
    auto board = [c](const zsize_tag& b, float area) {
      const float w = b.xmax - b.xmin, h = b.ymax - b.ymin;
      return w >= 2 * c && h >= 2 * c && (w + h) * c <= area;
    };
    std::vector<zpiece*> kept;
    float keptlength = 0.0f;
    for (size_t k = 0; k < pieces.size(); ++k) {
      zsize_tag b{};
      itemlistextent(pieces[k]->outline, &b);
      if (board(b, pieces[k]->area)) {
        remap[k] = static_cast<int>(kept.size());
        kept.push_back(pieces[k]);
        keptlength += listlength(pieces[k]->outline);
      } else {
        delete pieces[k];
      }
    }
    pieces = kept;
    for (int& p : pieceofpart)
      if (p >= 0) p = remap[p] >= 0 ? remap[p] : -2;
    for (std::vector<int>& on : pieceofedge) {
      std::vector<int> still;
      for (int p : on)
        if (remap[p] >= 0) still.push_back(remap[p]);
      on = std::move(still);
    }
    // Outlines over themselves that are board, long beside the sound ones:
    // the pieces are not told apart and the whole design is one piece.
    float removedlength = 0.0f;
    for (const zoverlapped& o : overlapped)
      if (board(o.box, o.area)) removedlength += o.length;
    onepiece = removedlength > 0.0f && removedlength >= keptlength * 0.2f && !pieces.empty();
  }
  // Cut lines that no outline goes round: strays when they are long.
  float straylength = 0.0f;
  std::vector<zitem*> strays;
  for (size_t k = 0; k < g.edges.size(); ++k) {
    zplanargraph::edge& e = g.edges[k];
    // An edge between two pieces of a part is a cut line of both.
    if (!onepiece && !pieceofedge[k].empty()) {
      for (size_t q = 0; q < pieceofedge[k].size(); ++q) {
        zitem* it = q + 1 == pieceofedge[k].size() ? e.item : icopyitem_impl(e.item);
        zpiece* holder = pieces[pieceofedge[k][q]];
        (e.fold == kJoinEdge ? holder->joins : holder->cuts).push_back(it);
      }
      e.item = nullptr;
      continue;
    }
    int p = pieceofpart[part[e.from]];
    if (p == -2) continue;  // a sliver's: freed with the graph
    if (p == kOverlappedPart) {
      if (!onepiece) continue;
      p = 0;
    }
    // A cut hanging off the outside of its outline (the outline's walk runs
    // out along it and back) is off the outline as well.
    const bool hangsoutside = outerhalf[2 * k] != 0 && outerhalf[2 * k + 1] != 0;
    if (p < 0 || hangsoutside) {
      straylength += asline(e.item)->geom.length;
      strays.push_back(e.item);
      e.item = nullptr;
      continue;
    }
    zpiece* holder = pieces[onepiece ? 0 : p];
    (e.fold == kJoinEdge ? holder->joins : holder->cuts).push_back(e.item);
    e.item = nullptr;
  }
  // No closed outline at all: the gaps are what stops the conversion, not
  // the cut lines that no outline goes round.
  if (outer.empty() && *code == 0) *code = kConvGap;
  if (!strays.empty() && straylength > 0.02f * outlinelength && *code == 0) {
    *code = kConvStray;
    // Ignored cut lines are only shown when they stop the conversion.
    for (zitem* s : strays) {
      if (strict == 0) break;
      zitem* c = icopyitem_impl(s);
      ashdr(c)->typecode = 1;
      adderror(c);
    }
  }
  // Off the outline they make no piece, but those inside a piece are still
  // its cut lines: a tab cut out of a panel is traced from its crease.
  for (zitem* s : strays) {
    const zcoord_tag m = midof(s);
    int holder = -1;
    for (size_t k = 0; k < pieces.size() && holder < 0; ++k)
      if (onepiece || insidepolygon(pieces[k]->polygon, m)) holder = static_cast<int>(k);
    if (holder >= 0) {
      pieces[holder]->cuts.push_back(s);
    } else {
      idelitemlist_impl(&s);
    }
  }
  // The whole design as one piece: the largest outline with every cut.
  if (onepiece) {
    for (size_t k = 1; k < pieces.size(); ++k) delete pieces[k];
    pieces.resize(1);
  }
  // Outlines that leave much of the drawn cut outside them miss part of
  // the design, however short the cut lines they leave out.
  if (*code == 0 && !pieces.empty() &&
      (w + h) * 0.97f - 0.005f > (spanned.xmax - spanned.xmin) + (spanned.ymax - spanned.ymin))
    *code = kConvStray;
  if (*code == kConvStray && strict == 0) *code = 0;
  if (pieces.empty() && *code == 0 && outer.empty()) *code = kConvGap;
  // Very many separate cut chains are more than a design a user folds.
  if (*code == 0 && manychains && strict == 1) *code = kConvLimits;
  return pieces;
}

bool readreal(zdoc_tag* d, const char* name, float* v);
std::string readtext(zdoc_tag* d, const char* name);

// ---------------------------------------------------------------- saved designs

// Every saved fold item (weight 3) and long item (weight 1) of the saved 3D
// designs votes for the piece it lies on; the heaviest votes give the
// pieces their design numbers, one design number to one piece. A piece may
// draw votes from any number of saved designs.
void assigndesignnumbers(zdoc_tag* design, std::vector<zpiece*>& pieces, const ztransform_tag& place) {
  int saved = 1;
  for (;;) {
    char v[64];
    std::snprintf(v, sizeof v, "FOLDA.D%d.NFOLDS", saved + 1);
    if (!varexists(design, v) || saved >= 32766) break;
    ++saved;
  }
  std::vector<std::map<int, int>> votes(pieces.size());
  for (int d = 1; d <= saved; ++d) {
    const std::string prefix = foldprefix(d);
    float nf = 0.0f, nl = 0.0f;
    readreal(design, (prefix + "NFOLDS").c_str(), &nf);
    readreal(design, (prefix + "NLONG").c_str(), &nl);
    const int counts[2] = {nf > 0 && nf < 32767 ? static_cast<int>(nf) : 0, nl > 0 && nl < 32767 ? static_cast<int>(nl) : 0};
    for (int pass = 0; pass < 2; ++pass)
      for (int m = 1; m <= counts[pass]; ++m) {
        char name[96];
        std::snprintf(name, sizeof name, pass == 0 ? "%sI%d$" : "%sLI%d$", prefix.c_str(), m);
        const std::string ref = readtext(design, name);
        if (ref.size() <= 1) continue;
        // A saved line, arc or Bezier; a Bezier's middle is at half its
        // parameter.
        zitem* item = anyitemfromidentity(design, ref.c_str());
        clearmsg();
        if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) continue;
        zcoord_tag mid{};
        if (item->type == ITEM_LINE) {
          igetmidpt_impl(static_cast<zlineitem*>(item), &mid);
        } else {
          const zcoord_tag* b = static_cast<const zbezieritem*>(item)->p;
          mid = {(b[0].x + 3.0f * b[1].x + 3.0f * b[2].x + b[3].x) * 0.125f,
                 (b[0].y + 3.0f * b[1].y + 3.0f * b[2].y + b[3].y) * 0.125f};
        }
        const zcoord_tag at{place.tx + place.m11 * mid.x + place.m12 * mid.y,
                            place.ty + place.m21 * mid.x + place.m22 * mid.y};
        for (size_t k = 0; k < pieces.size(); ++k)
          if (idistfromlines_impl(at, pieces[k]->outline) < 0.2f || insidepolygon(pieces[k]->polygon, at))
            votes[k][d] += pass == 0 ? 3 : 1;
      }
  }
  for (;;) {
    int best = 0, bestpiece = -1, bestdesign = 0;
    for (size_t k = 0; k < pieces.size(); ++k)
      for (const auto& slot : votes[k])
        if (slot.second > best) {
          best = slot.second;
          bestpiece = static_cast<int>(k);
          bestdesign = slot.first;
        }
    if (best <= 0) break;
    pieces[bestpiece]->piecenum = static_cast<int16_t>(bestdesign);
    for (auto& v : votes) {
      auto it = v.find(bestdesign);
      if (it != v.end()) it->second = 0;
    }
  }
}

// ---------------------------------------------------------------- folds

float chainlength(const std::vector<zitem*>& c) {
  float l = 0.0f;
  for (const zitem* i : c) l += asline(i)->geom.length;
  return l;
}

zcoord_tag startpt(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endpt(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }

zcoord_tag unit(zcoord_tag a, zcoord_tag b) {
  const float l = std::hypot(b.x - a.x, b.y - a.y);
  if (!(l >= 0.005f)) return {0, 0};
  return {(b.x - a.x) / l, (b.y - a.y) / l};
}

}  // namespace

void dropfoldhooks(zitem** chain) {
  if (chain == nullptr || *chain == nullptr || (*chain)->next == nullptr) return;
  float len = 0.0f;
  zitem* longest = nullptr;
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    len += asline(i)->geom.length;
    if (longest == nullptr || asline(i)->geom.length > asline(longest)->geom.length) longest = i;
  }
  zcoord_tag s{}, e{};
  chainends(*chain, &s, &e);
  const float c = pointdistance(s, e);
  if (!(len > c * 1.0001f + 0.02f && len < c + 1.5f)) return;
  zitem* last = *chain;
  while (last->next != nullptr) last = last->next;
  std::vector<zitem*> drop;
  float nearsum = 0.0f, farsum = 0.0f;
  for (zitem* end : {*chain, last}) {
    if (end == longest || (end == last && last == *chain)) continue;
    zcoord_tag m{}, q{};
    igetmidpt_impl(end, &m);
    float pos = 0, dist = 0;
    iprojpoint_impl(m, &asline(longest)->geom, &q, &pos, &dist);
    if (std::fabs(dist) < 0.2f) {
      drop.push_back(end);
      nearsum += asline(end)->geom.length;
    } else {
      farsum += asline(end)->geom.length;
    }
  }
  if (!(farsum < 0.1f && nearsum < 0.4f) || drop.empty()) return;
  for (zitem* x : drop) {
    zitem** slot = chain;
    while (*slot != nullptr && *slot != x) slot = &(*slot)->next;
    if (*slot != nullptr) delitemfromlist(chain, slot);
  }
}

void sharefoldangles(zfolddesign* d) {
  auto same = [](const zfold* f, const zfold* g) {
    return (g->firstface == f->firstface && g->secondface == f->secondface) ||
           (g->firstface == f->secondface && g->secondface == f->firstface);
  };
  // Grouped by their pair of faces so that a design of many folds is not
  // walked once per fold.
  std::map<std::pair<const zfoldface*, const zfoldface*>, std::vector<zfold*>> pairs;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface == nullptr || f->secondface == nullptr) continue;
    const zfoldface* a = std::min(f->firstface, f->secondface);
    const zfoldface* b = std::max(f->firstface, f->secondface);
    pairs[{a, b}].push_back(f);
  }
  for (auto& p : pairs) {
    std::vector<zfold*>& v = p.second;
    if (v.size() < 2) continue;
    for (zfold* f : v) {
      if (f->hidden != 0) continue;
      float a = f->angle;
      for (zfold* g : v)
        if (g->hidden == 0 && same(f, g) && std::fabs(g->angle - kPi) > 1e-5f) a = g->angle;
      for (zfold* g : v) g->angle = a;
    }
  }
}

int foldkindof(const zitem* chain) {
  if (chain == nullptr) return 0;
  int n = 0;
  float len = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    ++n;
    len += asline(i)->geom.length;
  }
  zcoord_tag s{}, e{};
  chainends(chain, &s, &e);
  const float chord = pointdistance(s, e);
  bool curved = len > 1.0001f * chord + 0.02f;
  if (!curved && n == 1) {
    const zgeomline& g = asline(chain)->geom;
    if (g.radius > 0) {
      zcoord_tag m{};
      ipointonline_impl(&g, g.length * 0.5f, &m);
      const zcoord_tag u = unit(s, e);
      const float off = std::fabs((m.x - s.x) * u.y - (m.y - s.y) * u.x);
      const float cross = std::fabs(std::sin(g.sweep));
      curved = cross > 0.0005f && off > 0.025f;
    }
  }
  if (curved) return 2;
  if (static_cast<const zitemhdr*>(chain)->typecode == 206) return 5;
  return n > 1 ? 1 : 0;
}

void shapefoldsbykind(zfolddesign* d) {
  if (d == nullptr) return;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->shape == 0 && f->foldkind == 5) f->shape = 5;
}

void setfoldreverse(zfold* f, const zfolddesign* d, int rule) {
  if (f == nullptr) return;
  if (rule == 206 || rule == 101) {
    f->reversedangle = 0;
    return;
  }
  bool reverse = rule == 8 || rule == 9;
  const bool flute = d != nullptr && d->fluteflag != 0;
  // A fluted board turns its cut-through creases the other way, and a bent
  // fold turns by the sign of its bend against the board's flute.
  const bool bent = std::fabs(f->cutangle) > 1e-5f && ((f->cutangle < 0.0f) == flute);
  if ((flute && (rule == 4 || rule == 9)) || bent) reverse = !reverse;
  f->reversedangle = reverse ? 1 : 0;
}

void makedefaultfold(const std::vector<zitem*>& items, zfolddesign* d) {
  if (d == nullptr) return;
  const zitem* best = nullptr;
  zcoord_tag far{-1e10f, 0.0f};
  zgeomline g{};
  for (const zitem* i : items) {
    if (i == nullptr || i->type != ITEM_LINE) continue;
    zcoord_tag p{};
    zgeomline ig{};
    rightmostpointofitem(i, &p, &ig);
    if (p.x > far.x) {
      far = p;
      g = ig;
      best = i;
    }
  }
  if (best == nullptr) return;
  zfold* f = newfold();
  d->foldlist = f;
  d->workingfolds = f;
  f->start[0] = g.startx;
  f->start[1] = g.starty;
  f->end[0] = g.endx;
  f->end[1] = g.endy;
  f->line[0] = g.startx;
  f->line[1] = g.starty;
  f->line[2] = g.endx;
  f->line[3] = g.endy;
  f->angle = kPi;
  f->hidden = 1;
  f->reversedangle = 0;
  zcoord_tag m{};
  ipointonline_impl(&g, g.length * 0.5f, &m);
  f->mid[0] = m.x;
  f->mid[1] = m.y;
  f->direction[0] = 0.0f;
  f->direction[1] = 1.0f;
  zlineitem* l = newlinexy(g.startx, g.starty, g.endx, g.endy);
  l->geom = g;
  l->typecode = 1;
  l->itemnum = 0;
  f->items = l;
  dropfoldhooks(&f->items);
  f->foldkind = static_cast<int16_t>(foldkindof(f->items));
}

void dropdefaultfold(zfolddesign* d) {
  if (d == nullptr) return;
  if (d->keepfolds == 0) {
    freefoldlist(&d->foldlist);
    d->workingfolds = nullptr;
    d->foldorder = nullptr;
    d->nfolds = 0;
    d->nofolds = 1;
  }
  d->basefacep = d->facelist;
  d->baseface = d->facelist != nullptr ? 1 : 0;
}

namespace {

struct zcreasechain {
  std::vector<zitem*> items;
  std::vector<size_t> members;  // indexes of the creases it holds
  int code = 0;
  bool ring = false;
};

// Unit tangent in the direction of travel at the item's start or end.
zcoord_tag traveltangent(const zitem* i, bool atend) {
  const zgeomline& g = asline(i)->geom;
  const zcoord_tag p = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  zcoord_tag t{};
  itangentvec_impl(&g, &p, &t);
  return t;
}

// Chains of crease that bend round with arcs of small radius (under 60) are
// followed from the tightest arc on through the chains continuing them
// (ends within 2.5, the straightest continuation first). Where they close,
// or run on longer than three times that radius, and no cut line ends on
// them (an end within 2.5, and for an open run not at its ends), they are a
// ring round a hole or a boss, not a fold line, and are marked as such.
void dropcreaserings(std::vector<zcreasechain>* chains, const std::vector<zitem*>& cuts) {
  constexpr float kReach = 2.5f;
  constexpr float kMaxRadius = 60.0f;
  std::vector<zcreasechain>& c = *chains;
  const size_t n = c.size();
  std::vector<char> open(n, 0);
  for (size_t k = 0; k < n; ++k) open[k] = foldrule(c[k].code) && !c[k].items.empty() ? 1 : 0;
  // Each chain's tightest radius, read once: every seed search looks at all
  // the chains still open.
  std::vector<float> tightest(n, 1e30f);
  for (size_t k = 0; k < n; ++k)
    for (const zitem* i : c[k].items) {
      const zgeomline& g = asline(i)->geom;
      if (g.radius > 0 && std::fabs(g.sweep) > 1e-6f && g.radius < tightest[k]) tightest[k] = g.radius;
    }
  std::vector<zcoord_tag> cutends;
  for (const zitem* i : cuts)
    if (i != nullptr && i->type == ITEM_LINE && static_cast<const zitemhdr*>(i)->typecode == 1) {
      cutends.push_back(startpt(i));
      cutends.push_back(endpt(i));
    }
  std::sort(cutends.begin(), cutends.end(), [](zcoord_tag a, zcoord_tag b) { return a.x < b.x; });
  for (int guard = 0; guard <= static_cast<int>(n); ++guard) {
    // The seed: the chain holding the tightest arc (the first of equals).
    size_t seed = n;
    float rmin = kMaxRadius;
    for (size_t k = 0; k < n; ++k) {
      if (!open[k]) continue;
      const float r = tightest[k];
      if (r < rmin) {
        rmin = r;
        seed = k;
      }
    }
    if (seed == n) return;
    open[seed] = 0;
    std::vector<size_t> run{seed};
    // Outer ends of the run and the outward tangents there.
    zcoord_tag pend = endpt(c[seed].items.back()), pstart = startpt(c[seed].items.front());
    zcoord_tag tend = traveltangent(c[seed].items.back(), true);
    zcoord_tag tstart = traveltangent(c[seed].items.front(), false);
    tstart = {-tstart.x, -tstart.y};
    bool closed = pointdistance(pstart, pend) < kReach;
    for (int side = 0; side < 2 && !closed; ++side) {
      for (bool grown = true; grown && !closed;) {
        grown = false;
        const zcoord_tag p = side == 0 ? pend : pstart;
        const zcoord_tag t = side == 0 ? tend : tstart;
        size_t best = n;
        bool beststart = false;
        float bestdot = -1.0f, bestdist = 1e10f;
        for (size_t k = 0; k < n; ++k) {
          if (!open[k]) continue;
          for (int e = 0; e < 2; ++e) {
            const zitem* i = e == 0 ? c[k].items.front() : c[k].items.back();
            const zcoord_tag q = e == 0 ? startpt(i) : endpt(i);
            const float dist = pointdistance(p, q);
            if (!(dist < kReach) || dist > bestdist + 0.2f) continue;
            zcoord_tag into = traveltangent(i, e == 1);
            if (e == 1) into = {-into.x, -into.y};
            const float dot = into.x * t.x + into.y * t.y;
            if (dot > bestdot) {
              bestdot = dot;
              bestdist = dist;
              best = k;
              beststart = e == 0;
            }
          }
        }
        if (best == n) break;
        open[best] = 0;
        run.push_back(best);
        grown = true;
        // The far end of the chain taken is the run's new outer end.
        const zitem* far = beststart ? c[best].items.back() : c[best].items.front();
        zcoord_tag q = beststart ? endpt(far) : startpt(far);
        zcoord_tag tq = traveltangent(far, beststart);
        if (!beststart) tq = {-tq.x, -tq.y};
        if (side == 0) {
          pend = q;
          tend = tq;
        } else {
          pstart = q;
          tstart = tq;
        }
        closed = pointdistance(pstart, pend) < kReach;
      }
    }
    float length = 0.0f;
    zsize_tag box{1e30f, -1e30f, 1e30f, -1e30f};
    for (size_t k : run)
      for (const zitem* i : c[k].items) {
        length += asline(i)->geom.length;
        zsize_tag b{};
        iitemextent_impl(i, &b);
        unionextent(&b, &box);
      }
    if (!closed && !(length > 3.0f * rmin)) continue;
    bool cutends_on = false;
    auto it = std::lower_bound(cutends.begin(), cutends.end(), box.xmin - kReach,
                               [](zcoord_tag a, float x) { return a.x < x; });
    for (; it != cutends.end() && it->x <= box.xmax + kReach && !cutends_on; ++it) {
      if (it->y < box.ymin - kReach || it->y > box.ymax + kReach) continue;
      float bestd = 1e30f;
      zcoord_tag nearest{};
      for (size_t k : run)
        for (const zitem* i : c[k].items) {
          zcoord_tag q{};
          float pos = 0.0f, dist = 1e30f;
          if (projpointitem(*it, i, &q, &pos, &dist) && std::fabs(dist) < bestd) {
            bestd = std::fabs(dist);
            nearest = q;
          }
        }
      if (!(bestd < kReach)) continue;
      cutends_on = closed || (pointdistance(nearest, pstart) > 0.005f && pointdistance(nearest, pend) > 0.005f);
    }
    if (!cutends_on)
      for (size_t k : run) c[k].ring = true;
  }
}

}  // namespace

zfold* buildfoldlist(std::vector<zitem*> creases, const std::vector<std::string>& names,
                     const std::vector<zitem*>* cuts, const std::vector<zfoldname>* saved,
                     const zfoldlinetable* table, int* found) {
  if (found != nullptr) *found = 0;
  if (table != nullptr && table->lines.empty()) table = nullptr;
  // Chains: items joined end to start when they run on within 15 degrees
  // and carry the same rule, but not where a cut ends within 0.25 or a third
  // crease meets them.
  const size_t n = creases.size();
  std::vector<zcoord_tag> stops;
  if (cuts != nullptr)
    for (const zitem* c : *cuts) {
      stops.push_back(startpt(c));
      stops.push_back(endpt(c));
    }
  std::sort(stops.begin(), stops.end(), [](zcoord_tag a, zcoord_tag b) { return a.x < b.x; });
  std::vector<zcoord_tag> ends;
  for (const zitem* c : creases)
    if (c != nullptr) {
      ends.push_back(startpt(c));
      ends.push_back(endpt(c));
    }
  std::sort(ends.begin(), ends.end(), [](zcoord_tag a, zcoord_tag b) { return a.x < b.x; });
  auto within = [](const std::vector<zcoord_tag>& v, zcoord_tag p, float r) {
    int hits = 0;
    auto it = std::lower_bound(v.begin(), v.end(), p.x - r, [](zcoord_tag a, float x) { return a.x < x; });
    for (; it != v.end() && it->x <= p.x + r; ++it)
      if (std::fabs(it->y - p.y) <= r && pointdistance(*it, p) <= r) ++hits;
    return hits;
  };
  auto joinable = [&](zcoord_tag p) { return within(stops, p, 0.25f) == 0 && within(ends, p, 0.005f) <= 2; };
  // The creases by the cells of their two ends.
  std::unordered_map<int64_t, std::vector<size_t>, zcellhash> cells;
  auto cellof = [](float x, float y) {
    return (static_cast<int64_t>(std::floor(x / 0.01f)) << 32) ^ (static_cast<int64_t>(std::floor(y / 0.01f)) & 0xffffffff);
  };
  for (size_t k = 0; k < n; ++k) {
    if (creases[k] == nullptr) continue;
    for (zcoord_tag p : {startpt(creases[k]), endpt(creases[k])}) {
      std::vector<size_t>& v = cells[cellof(p.x, p.y)];
      if (v.empty() || v.back() != k) v.push_back(k);
    }
  }
  auto endsnear = [&](zcoord_tag p) {
    std::vector<size_t> out;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        auto it = cells.find(cellof(p.x + dx * 0.01f, p.y + dy * 0.01f));
        if (it != cells.end()) out.insert(out.end(), it->second.begin(), it->second.end());
      }
    return out;
  };
  std::vector<char> used(n, 0);
  zfold* head = nullptr;
  zfold** slot = &head;
  const float cosmax = std::cos(0.2618f);
  std::vector<zcreasechain> chains;
  for (size_t k = 0; k < n; ++k) {
    if (used[k] || creases[k] == nullptr) continue;
    used[k] = 1;
    std::vector<zitem*> chain{creases[k]};
    const int code = ashdr(creases[k])->typecode;
    std::vector<size_t> members{k};
    for (bool grew = true; grew;) {
      grew = false;
      std::vector<size_t> near1 = endsnear(endpt(chain.back()));
      std::vector<size_t> near2 = endsnear(startpt(chain.front()));
      near1.insert(near1.end(), near2.begin(), near2.end());
      for (size_t j : near1) {
        if (grew) break;
        if (used[j] || creases[j] == nullptr || ashdr(creases[j])->typecode != code) continue;
        zitem* last = chain.back();
        zitem* first = chain.front();
        // Smooth where the directions of travel at the joint agree (an
        // arc's tangent, not its chord).
        const zcoord_tag ld = traveltangent(last, true), fd = traveltangent(first, false);
        zitem* c = creases[j];
        auto near = [](zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; };
        for (int turn = 0; turn < 2 && !grew; ++turn) {
          const zcoord_tag cs = traveltangent(c, false), ce = traveltangent(c, true);
          if (near(endpt(last), startpt(c)) && ld.x * cs.x + ld.y * cs.y > cosmax && joinable(startpt(c))) {
            chain.push_back(c);
            grew = true;
          } else if (near(endpt(c), startpt(first)) && fd.x * ce.x + fd.y * ce.y > cosmax && joinable(endpt(c))) {
            chain.insert(chain.begin(), c);
            grew = true;
          } else {
            reverseitem(c);  // tried both ways round: back as it was after the second
          }
        }
        if (grew) {
          used[j] = 1;
          members.push_back(j);
        }
      }
    }
    chains.push_back({std::move(chain), std::move(members), code, false});
  }
  // Rings of curved crease that no cut ends on are no fold lines.
  if (cuts != nullptr) dropcreaserings(&chains, *cuts);
  for (zcreasechain& ch : chains) {
    std::vector<zitem*>& chain = ch.items;
    const std::vector<size_t>& members = ch.members;
    const int code = ch.code;
    if (ch.ring) {
      for (size_t j : members) {
        idelitemlist_impl(&creases[j]);
        creases[j] = nullptr;
      }
      continue;
    }
    // The chain runs the way the flat design drew its longest item.
    if (table != nullptr) {
      const zitem* longest = chain.front();
      for (const zitem* i : chain)
        if (asline(i)->geom.length > asline(longest)->geom.length) longest = i;
      if (designitemreversed(*table, longest)) {
        std::reverse(chain.begin(), chain.end());
        for (zitem* i : chain) reverseitem(i);
      }
    }
    // The name the chain folds by (its items' names read before the chain
    // loses its short ends).
    const std::string* name = nullptr;
    std::string matched;
    if (table != nullptr) {
      // The first item on a recorded fold line that continues a saved fold
      // names the chain; else the first item (the second when the first is
      // a stub under 0.06). An item on no recorded line keeps its own name.
      const zitem* taken = nullptr;
      for (const zitem* i : chain) {
        const int k = matchfoldline(*table, i, nullptr);
        if (k >= 0 && table->names[static_cast<size_t>(k)].index > 0) {
          taken = i;
          break;
        }
      }
      if (taken == nullptr)
        taken = chain.size() > 1 && asline(chain.front())->geom.length < 0.06f ? chain[1] : chain.front();
      int second = -1;
      const int k = matchfoldline(*table, taken, &second);
      if (k >= 0) {
        matched = table->names[static_cast<size_t>(k)].name;
      } else {
        for (size_t j : members)
          if (creases[j] == taken && j < names.size()) matched = names[j];
      }
      if (!matched.empty() && saved != nullptr && !saved->empty()) {
        // A line drawn over another takes the other's saved fold when its
        // own name has none.
        if (findfoldname(matched, *saved) != nullptr) {
          if (found != nullptr) ++*found;
        } else if (second >= 0 && findfoldname(table->names[static_cast<size_t>(second)].name, *saved) != nullptr) {
          matched = table->names[static_cast<size_t>(second)].name;
          if (found != nullptr) ++*found;
        }
      }
      if (!matched.empty()) name = &matched;
    } else {
      auto nameof = [&](const zitem* i) -> const std::string* {
        for (size_t j : members)
          if (creases[j] == i) return j < names.size() && !names[j].empty() ? &names[j] : nullptr;
        return nullptr;
      };
      if (saved != nullptr && !saved->empty())
        for (const zitem* i : chain) {
          const std::string* t = nameof(i);
          if (t != nullptr && findfoldname(*t, *saved) != nullptr) {
            name = t;
            break;
          }
        }
      if (name == nullptr)
        name = nameof(chain.size() > 1 && asline(chain.front())->geom.length < 0.06f ? chain[1] : chain.front());
    }
    zitem* list = nullptr;
    zitem* tail = nullptr;
    for (zitem* i : chain) appenditemtail(i, &list, &tail);
    for (size_t j : members) creases[j] = nullptr;
    // A chain bending far round (chord under 0.853 of its length) is no
    // fold line.
    zcoord_tag cs{}, ce{};
    chainends(list, &cs, &ce);
    if (!(chainlength(chain) > 0.6f) || !foldrule(code) || chainlength(chain) * 0.853f > pointdistance(cs, ce)) {
      idelitemlist_impl(&list);
      continue;
    }
    dropfoldhooks(&list);
    zfold* f = newfold();
    f->items = list;
    f->angle = kPi;
    zcoord_tag s{}, e{};
    chainends(list, &s, &e);
    f->start[0] = s.x;
    f->start[1] = s.y;
    f->end[0] = e.x;
    f->end[1] = e.y;
    const zcoord_tag u = unit(s, e);
    f->direction[0] = u.x;
    f->direction[1] = u.y;
    f->line[0] = s.x;
    f->line[1] = s.y;
    f->line[2] = e.x;
    f->line[3] = e.y;
    // The middle, or a joint of the chain close to it.
    zcoord_tag m{};
    pointalongoffset(list, &m, listlength(list) * 0.5f, 0.0f);
    for (const zitem* i = list; i != nullptr; i = i->next)
      if (pointdistance(startpt(i), m) < 0.05f) m = startpt(i);
    f->mid[0] = m.x;
    f->mid[1] = m.y;
    f->foldkind = static_cast<int16_t>(foldkindof(list));
    f->sourceitem = list;
    if (name != nullptr) {
      // Kept whole, however long.
      f->name = static_cast<char*>(std::malloc(name->size() + 1));
      std::memcpy(f->name, name->c_str(), name->size() + 1);
    }
    *slot = f;
    slot = &f->masterlink;
  }
  for (zitem* i : creases) idelitemlist_impl(&i);
  return head;
}

namespace {

// ---------------------------------------------------------------- faces

// Appended through the slot after the last face (kept by the caller: a
// design of thousands of faces is not walked for each).
zfoldface* newface(zfoldface*** tail, zitem* outline, int16_t hole) {
  zfoldface* f = newfoldface();
  int num = 100;
  for (zitem* i = outline; i != nullptr; i = i->next) ashdr(i)->itemnum = static_cast<uint16_t>(num < 30000 ? num++ : num);
  f->outlineitems = outline;
  f->hole = hole;
  f->multiloop = 1;
  while (**tail != nullptr) *tail = &(**tail)->next;
  **tail = f;
  *tail = &f->next;
  return f;
}

// Holes of more than 500 in a face: with strict above 0 an error; at 0 the
// smallest are dropped pass by pass (all within 1.3 times the smallest
// area at once) while more than 501 remain; below 0 they stay.
constexpr int kMaxHoles = 500;

int limitholes(std::vector<zitem*>* holes, int strict) {
  if (static_cast<int>(holes->size()) <= kMaxHoles || strict < 0) return 0;
  if (strict > 0) return kConvLimits;
  while (static_cast<int>(holes->size()) > kMaxHoles + 1) {
    float smallest = 1e30f;
    for (zitem* h : *holes) smallest = std::min(smallest, std::fabs(calcchainarea(h)));
    std::vector<zitem*> kept;
    for (zitem* h : *holes) {
      if (std::fabs(calcchainarea(h)) <= smallest * 1.3f) {
        idelitemlist_impl(&h);
      } else {
        kept.push_back(h);
      }
    }
    *holes = kept;
  }
  return 0;
}

// The holes of each face held to the limit; then the fold limits: the items
// of each face (its holes are rings of its outline here) and the folds that
// meet one face.
int limitfaceloops(zfolddesign* d, int strict) {
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    if (f->multiloop != 2) continue;
    std::vector<zitem*> runs = outlineruns(&f->outlineitems);
    if (runs.empty()) continue;
    std::vector<zitem*> holes(runs.begin() + 1, runs.end());
    const int code = limitholes(&holes, strict);
    f->outlineitems = runs[0];
    for (zitem* h : holes) iappitemlist_impl(h, &f->outlineitems);
    if (code != 0) return code;
    if (holes.empty()) f->multiloop = 1;
  }
  // The holes are settled above by the strict setting; the faces hold no
  // loop records yet, so the check thins nothing here.
  return checkfoldlimits(strict > 0 ? 1 : 0, d);
}

// The piece's cut reaching farthest in x: it lies on the outline, so the
// face on its inner side is a panel even when no fold touches it.
const zitem* rightmostcut(const std::vector<zitem*>& cuts) {
  const zitem* best = nullptr;
  float bestx = -1e11f;
  for (const zitem* c : cuts) {
    if (c == nullptr || (c->type != ITEM_LINE && c->type != ITEM_BEZIER)) continue;
    if (!cutrule(static_cast<const zitemhdr*>(c)->typecode)) continue;
    zsize_tag box{};
    iitemextent_impl(c, &box);
    if (box.xmax > bestx) {
      bestx = box.xmax;
      best = c;
    }
  }
  return best;
}

// Whether the item's middle lies within 0.2 of some face's outline.
bool nearfaceoutline(const zfolddesign* d, const zitem* item) {
  const zcoord_tag m = midof(item);
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    zsize_tag box{};
    itemlistextent(f->outlineitems, &box);
    if (m.x < box.xmin - 0.205f || m.x > box.xmax + 0.205f || m.y < box.ymin - 0.205f || m.y > box.ymax + 0.205f)
      continue;
    zcoord_tag p{};
    float pos = 0.0f;
    if (nearestitem(f->outlineitems, m, &p, &pos) != nullptr && pointdistance(p, m) < 0.2f) return true;
  }
  return false;
}

int buildfaces(zdoc_tag* design, zfolddesign* d, zpiece* piece, std::vector<zitem*> creases,
               const std::vector<std::string>& names, const zconvsettings* settings, float density, int strict,
               zitem** curved, zfold** openfolds, const std::vector<zfoldname>* saved, const zitem* guidelist,
               const zfoldlinetable* foldlines) {
  const std::vector<zitem*> allcuts = piece->allcuts();
  // A fold with a face on one side only stays where a crease guide runs.
  std::vector<zitem*> guides;
  for (const zitem* i = guidelist; i != nullptr; i = i->next) guides.push_back(const_cast<zitem*>(i));
  // The saved folds a chain is named after are those of the 3D design the
  // piece continues.
  std::vector<zfoldname> ownsaved;
  if (saved != nullptr)
    for (const zfoldname& e : *saved)
      if (e.design == d->partnum) ownsaved.push_back(e);
  d->foldlist = buildfoldlist(std::move(creases), names, &allcuts, saved != nullptr ? &ownsaved : nullptr, foldlines);
  // The dimple percentage the flat design keeps for its folds.
  float dimple = 0.0f;
  if (readreal(design, "DIMPLE", &dimple) && std::fabs(dimple) < 32768.0f) d->dimple = static_cast<int16_t>(dimple);
  // Folds crossed by folds or cuts fold as separate pieces; the design's
  // saved folds are matched by the pieces' names.
  splitfoldsatcrossings(design, allcuts, d, settings);
  dropshortfolds(d);
  numberfoldnames(design, d);
  // Curved creases (rule 206) cannot be folded in 3D: they come back.
  if (zitem* bent = findcurvedcreases(d); bent != nullptr) {
    iappitemlist_impl(bent, curved);
    return kConvCurved;
  }
  // Curved folds that are nearly straight fold as straight ones (see unfoldedsteps.h).
  straightennearlystraightfolds(d);
  std::vector<zfold*> folds;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) folds.push_back(f);
  zplanargraph g;
  std::vector<zitem*> items;
  std::vector<int> tags;
  // The cuts come to the tracer through the piece's outline tree: a cut
  // drawn up to a fold end by eye meets it, and a fold stopping short of a
  // cut line by less than 2 is joined to it by a gap cut, so that the faces
  // on its two sides close.
  std::vector<zitem*> gaps;
  {
    zitem* cuts = nullptr;
    zitem* cuttail = nullptr;
    for (const zitem* c : piece->cuts) {
      zitem* copy = icopyitem_impl(c);
      copy->next = nullptr;
      appenditemtail(copy, &cuts, &cuttail);
    }
    zitem* foldends = nullptr;
    zitem* foldtail = nullptr;
    for (const zfold* f : folds)
      for (const zitem* i = f->items; i != nullptr; i = i->next)
        if (i->type == ITEM_LINE) {
          zitem* copy = icopyitem_impl(i);
          copy->next = nullptr;
          appenditemtail(copy, &foldends, &foldtail);
        }
    zitem* joins = nullptr;
    zitem* jointail = nullptr;
    for (const zitem* c : piece->joins) {
      zitem* copy = icopyitem_impl(c);
      copy->next = nullptr;
      appenditemtail(copy, &joins, &jointail);
    }
    zdoc_tag* owner = getcurdoc() != nullptr ? getcurdoc() : design;
    zitemtree* tree = outlinetreeof(owner, &cuts, foldends, &joins);
    idelitemlist_impl(&foldends);
    if (tree != nullptr) {
      const int drawn = tree->lastnum;
      if (!folds.empty()) closefoldgaps(owner, tree, d, settings != nullptr ? settings->fixgap : 1.5625f);
      zitem* head = gettreeitems(tree, nullptr);
      releasetree(&tree);
      while (head != nullptr) {
        zitem* i = head;
        head = head->next;
        i->next = nullptr;
        const bool gap = ashdr(i)->itemnum > drawn && i->type == ITEM_LINE && asline(i)->pointage == 29999;
        if (gap) {
          gaps.push_back(i);
        } else {
          items.push_back(i);
          tags.push_back(-1);
        }
      }
    }
  }
  for (size_t k = 0; k < folds.size(); ++k)
    for (const zitem* i = folds[k]->items; i != nullptr; i = i->next) {
      items.push_back(icopyitem_impl(i));
      tags.push_back(static_cast<int>(k));
    }
  for (zitem* c : gaps) {
    items.push_back(c);
    tags.push_back(-1);
  }
  // Creases are cut where cuts cross them; the pieces fold with their crease.
  {
    std::vector<zitem*> split;
    std::vector<size_t> source;
    splitcreasesatcuts(&items, &split, &source);
    for (size_t k = 0; k < split.size(); ++k) {
      items.push_back(split[k]);
      tags.push_back(source[k] < tags.size() ? tags[source[k]] : -1);
    }
  }
  g.build(items, tags);
  std::vector<std::vector<int>> edgesoffold(folds.size());
  for (size_t e = 0; e < g.edges.size(); ++e)
    if (g.edges[e].fold >= 0) edgesoffold[g.edges[e].fold].push_back(static_cast<int>(e));
  std::map<std::vector<int>, zfoldface*> known;
  zfoldface** facetail = &d->facelist;
  // A clockwise walk from a fold side longer than 1.5 that is not the
  // piece's own outline is a hole the fold borders: a face marked as one.
  auto faceleft = [&](int h, float sidelength) -> zfoldface* {
    std::vector<int> walk = g.walkface(h);
    if (walk.empty()) return nullptr;
    std::vector<int> key = walk;
    std::sort(key.begin(), key.end());
    auto it = known.find(key);
    if (it != known.end()) return it->second;
    zitem* chain = g.facechain(walk);
    removeretraces(&chain);
    const float a = chain != nullptr ? calcchainarea(chain) : 0.0f;
    int16_t hole = 0;
    if (!(a > 10.0f * 0.127f)) {
      const bool holeface = a < -10.0f * 0.127f && sidelength > 1.5f && -a < 0.999f * piece->area;
      if (!holeface) {
        idelitemlist_impl(&chain);
        known[key] = nullptr;
        return nullptr;
      }
      hole = 1;
    }
    zfoldface* f = newface(&facetail, chain, hole);
    known[key] = f;
    return f;
  };
  for (size_t k = 0; k < folds.size(); ++k) {
    zfold* f = folds[k];
    const zcoord_tag m{f->mid[0], f->mid[1]};
    int best = -1;
    float bestd = 1e10f;
    for (int e : edgesoffold[k]) {
      zcoord_tag q{};
      float pos = 0, dist = 0;
      const zgeomline& ge = asline(g.edges[e].item)->geom;
      iprojpoint_impl(m, &ge, &q, &pos, &dist);
      const float dd = pos < 0 ? pointdistance(m, {ge.startx, ge.starty})
                               : (pos > ge.length ? pointdistance(m, {ge.endx, ge.endy}) : std::fabs(dist));
      if (dd < bestd) {
        bestd = dd;
        best = static_cast<int>(e);
      }
    }
    if (best < 0) continue;
    const zgeomline& ge = asline(g.edges[best].item)->geom;
    const zcoord_tag ed = unit({ge.startx, ge.starty}, {ge.endx, ge.endy});
    const int fwd = (ed.x * f->direction[0] + ed.y * f->direction[1] >= 0) ? 2 * best : 2 * best + 1;
    // A hole is judged by the fold side's span from end to end.
    const float side = pointdistance({f->start[0], f->start[1]}, {f->end[0], f->end[1]});
    f->firstface = faceleft(fwd, side);
    f->secondface = faceleft(fwd ^ 1, side);
  }
  // Sides the traces left open take a face running along them; folds with
  // no face at all are kept apart for the tear regions.
  matchfoldfaces(d, openfolds);
  // A panel that no fold touches is traced from the outermost cut, from
  // whichever side of it walks round a face.
  if (d->foldlist != nullptr) {
    const zitem* right = rightmostcut(piece->cuts);
    if (right != nullptr && right->type == ITEM_LINE && !foldrule(static_cast<const zitemhdr*>(right)->typecode) &&
        !nearfaceoutline(d, right)) {
      const zcoord_tag m = midof(right);
      int best = -1;
      float bestd = 0.01f;
      for (size_t e = 0; e < g.edges.size(); ++e) {
        if (g.edges[e].fold >= 0) continue;
        const float dd = idistfromlines_impl(m, g.edges[e].item);
        if (dd < bestd) {
          bestd = dd;
          best = static_cast<int>(e);
        }
      }
      if (best >= 0 && faceleft(2 * best + 1, 0.0f) == nullptr) faceleft(2 * best, 0.0f);
    }
  }
  // Folds that do not part two faces, or fold only a sliver along a longer
  // crease of their faces, are no folds.
  dropstrayfolds(&guides, d);
  // Folds that wander go; hole faces join the face round them, and faces
  // that fold with nothing are purged.
  dropbadfolds(d, 1);
  dropstrayfolds(&guides, d);
  if (absorbholes(d)) dropstrayfolds(&guides, d);
  // Curved creases fold as straight ones or through tabs cut for them.
  curvedcreasetabs(d);
  if (d->foldlist == nullptr) {
    // One flat face: the piece's whole outline, the side of the default
    // fold along its rightmost cut. The fold goes once the face is there.
    freefacelist(&d->facelist);
    makedefaultfold(piece->allcuts(), d);
    zitem* tail = nullptr;
    zitem* outline = icopyitemlist_impl(piece->outline, &tail);
    zfoldface** only = &d->facelist;
    zfoldface* f = newface(&only, outline, 0);
    if (d->foldlist != nullptr) d->foldlist->firstface = f;
    d->nofolds = 1;
    dropdefaultfold(d);
  }
  // Cut loops inside the faces are their holes: the walks round them that
  // no face took, clockwise, given to the smallest face round them.
  {
    std::vector<char> visited(2 * g.edges.size(), 0);
    std::vector<char> facenode(g.nodes.size(), 0);
    for (const auto& k : known)
      for (int h : k.first) {
        visited[h] = 1;
        facenode[g.halffrom(h)] = 1;
      }
    std::vector<zfoldface*> faces;
    std::vector<std::vector<zcoord_tag>> polys;
    std::vector<float> areas;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      faces.push_back(f);
      polys.push_back(polygonof(f->outlineitems));
      areas.push_back(calcchainarea(f->outlineitems));
    }
    std::vector<std::vector<zitem*>> holes(faces.size());
    int code = 0;
    for (size_t h = 0; h < visited.size(); ++h) {
      if (visited[h]) continue;
      std::vector<int> walk = g.walkface(static_cast<int>(h));
      visited[h] = 1;
      if (walk.empty()) continue;
      bool onface = false;
      for (int x : walk) {
        visited[x] = 1;
        onface = onface || g.edges[x >> 1].fold >= 0 || facenode[g.halffrom(x)] != 0;
      }
      if (onface) continue;
      zitem* chain = g.facechain(walk);
      removeretraces(&chain);
      // The piece's own outline walked from outside is no hole.
      if (chain == nullptr || !(calcchainarea(chain) < 0.0f) ||
          std::fabs(calcchainarea(chain)) > 0.999f * piece->area) {
        idelitemlist_impl(&chain);
        continue;
      }
      const zcoord_tag at = startpt(chain);
      int best = -1;
      for (size_t k = 0; k < faces.size(); ++k)
        if (insidepolygon(polys[k], at) && (best < 0 || areas[k] < areas[best])) best = static_cast<int>(k);
      if (best < 0) {
        idelitemlist_impl(&chain);
        continue;
      }
      holes[best].push_back(chain);
    }
    for (size_t k = 0; k < faces.size(); ++k) {
      if (code == 0) code = limitholes(&holes[k], strict);
      zitem* tail = nullptr;
      lastitem(faces[k]->outlineitems, &tail);
      for (zitem* h : holes[k]) {
        if (tail == nullptr) {
          faces[k]->outlineitems = h;
        } else {
          tail->next = h;
        }
        lastitem(h, &tail);
      }
      if (!holes[k].empty()) faces[k]->multiloop = 2;
    }
    if (code != 0) return code;
  }
  // Strips too thin to fold go while their neighbours stay joined.
  if (d->foldlist != nullptr) dropthinfaces(d);
  // The solver and the renderer work on straight outlines.
  int nf = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    zitem* seg = segmentcopy(f->outlineitems, d->nofolds != 0 ? -1.0f : 0.0f, density);
    if (seg != nullptr) {
      idelitemlist_impl(&f->outlineitems);
      f->outlineitems = seg;
      int num = 100;
      for (zitem* i = seg; i != nullptr; i = i->next) ashdr(i)->itemnum = static_cast<uint16_t>(num < 30000 ? num++ : num);
    }
    ++nf;
    if (countlist(f->outlineitems) > kMaxFaceItems) return kConvLimits;
    if (f->multiloop == 0) f->multiloop = 1;
  }
  if (nf == 0) return kConvNoFace;
  std::unordered_map<const zfoldface*, int> place;
  int at = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) place[f] = ++at;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    f->face1 = static_cast<int16_t>(std::min(place[f->firstface], 32767));
    f->face2 = static_cast<int16_t>(std::min(place[f->secondface], 32767));
  }
  // Reverse creases and partial cuts turn the other way from the others.
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->items != nullptr) setfoldreverse(f, d, ashdr(f->items)->typecode);
  sharefoldangles(d);
  linkfolds(d);
  countfoldsfaces(d);
  return 0;
}

void copyname(char* to, size_t size, const std::string& from) {
  const size_t n = std::min(from.size(), size - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

bool readreal(zdoc_tag* d, const char* name, float* v) {
  if (!varexists(d, name)) return false;
  const bool ok = getrealvarbyname(d, name, v) != 0 && std::isfinite(*v);
  if (!ok) clearmsg();
  return ok;
}
std::string readtext(zdoc_tag* d, const char* name) {
  if (!varexists(d, name)) return "";
  char b[kVarTextSize + 1] = {};
  if (gettextvarbyname(d, name, b, kVarTextSize) == 0) {
    clearmsg();
    return "";
  }
  return b;
}

void turnfolddesigns(zfolddesign* first) {
  for (zfolddesign* d = first; d != nullptr; d = d->next) {
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (int c = 0; c < 4; ++c) {
        f->facetransform.m[3 * c] = -f->facetransform.m[3 * c];
        f->facetransform.m[3 * c + 2] = -f->facetransform.m[3 * c + 2];
      }
    if (d->basefacep != nullptr) d->transform = d->basefacep->facetransform;
  }
}

// Items of one rule number moved from the list to the end of another.
void moverule(zitem** from, int rule, zitem** to) {
  zitem* tail = nullptr;
  if (*to != nullptr) lastitem(*to, &tail);
  zitem** slot = from;
  while (*slot != nullptr) {
    zitem* i = *slot;
    const bool hit = i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN && ashdr(i)->typecode == rule;
    if (hit) {
      *slot = i->next;
      i->next = nullptr;
      appenditemtail(i, to, &tail);
    } else {
      slot = &i->next;
    }
  }
}

}  // namespace

void linkmasterdesigns(zdoc_tag* doc3d) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr) return;
  int n = 0;
  for (zfolddesign* d = doc3d->foldmodel->designlist; d != nullptr; d = d->next) {
    ++n;
    if (d->vertexdata != nullptr) continue;
    if (d->masterp == nullptr || (d->masterp->masterp != nullptr && d->masterp->masterp != d->masterp)) {
      d->masterp = d;
      d->designnumber = n;
    }
  }
}

void numberfolds(zdoc_tag* doc3d) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr) return;
  for (zfolddesign* d = doc3d->foldmodel->designlist; d != nullptr; d = d->next) {
    int largest = 0, count = 0;
    for (zfold* f = d->workingfolds; f != nullptr; f = f->working) {
      if (f->hidden != 0) continue;
      largest = std::max<int>(largest, f->number);
      ++count;
    }
    for (zfold* f = d->workingfolds; f != nullptr; f = f->working)
      if (f->hidden == 0 && f->number == 0) f->number = static_cast<int16_t>(std::min(++largest, 32767));
    std::vector<char> taken(static_cast<size_t>(std::max(largest, count)) + 50, 0);
    int free = 1;
    for (zfold* f = d->workingfolds; f != nullptr; f = f->working) {
      if (f->hidden != 0 || f->number <= 0) continue;
      const size_t o = static_cast<size_t>(f->number);
      if (o < taken.size() && !taken[o]) {
        taken[o] = 1;
        continue;
      }
      while (static_cast<size_t>(free) < taken.size() && taken[free]) ++free;
      if (static_cast<size_t>(free) >= taken.size()) taken.resize(free + 50, 0);
      taken[free] = 1;
      f->number = static_cast<int16_t>(std::min(free, 32767));
    }
  }
}

int solidkind(zdoc_tag* design) {
  if (design == nullptr || design->rootsection == nullptr) return 0;
  int kind = 0;
  foreachsectionentry(design->rootsection, [&](zitemtree* n) {
    if (n->header == nullptr || n->firstnum < 1 || n->firstnum > 10100) return;
    if (n->header->classcode == 21) kind = 2;
    else if ((n->header->classcode == 19 || n->header->classcode == 20) && kind == 0) kind = 1;
  });
  return kind;
}

// The undo step of a call into a document that already had designs: it
// takes the designs the call added, or goes when there are none, also when
// a limit fault leaves the call. A step is only opened when none is.
struct zaddundo {
  zdoc_tag* doc;
  z3dundostep* step = nullptr;
  zaddundo(zdoc_tag* d, bool haddesigns) : doc(d) {
    z3dstate* s = foldstate(d);
    if (haddesigns && s != nullptr && s->undoopen == 0) step = push3dundo(s, 1);
  }
  void keep(zfolddesign* first) {
    if (step == nullptr) return;
    for (zfolddesign* d = first; d != nullptr; d = d->next) recordaddeddesign(step, d);
    step = nullptr;
    trim3dundo(doc);
  }
  ~zaddundo() {
    if (step != nullptr) dropopenundo(doc);
  }
  zaddundo(const zaddundo&) = delete;
  zaddundo& operator=(const zaddundo&) = delete;
};

// New designs are set down beside those already in the scene, as designs
// brought in from another document are.
namespace {
void scenesidepoint(zdoc_tag* doc3d, const zview_tag* view, float point[3]) {
  alldesignssidepoint(doc3d, viewturnangle(view), point);
  clearmsg();
}

void placenewdesigns(zdoc_tag* doc3d, const zview_tag* view, zfolddesign* first, const float point[3]) {
  if (first == nullptr) return;
  findallfacesecs(doc3d, first);
  clearmsg();
  placedesignsbeside(doc3d, view, first, point);
}
}  // namespace

// The designs of a preview are discarded with the step that added them.
void droppreviewstep(z3dstate* s, const zfolddesign* pending) {
  if (s == nullptr || pending == nullptr || s->undoopen != 0 || s->undohead == nullptr) return;
  z3dundostep* step = s->undohead;
  if (std::find(step->added.begin(), step->added.end(), pending) == step->added.end()) return;
  s->undohead = step->next;
  delete step;
}

// Where the flat design's coordinates lie among the faces': its side
// turned, then the centring.
ztransform_tag designplacement(const ztransform_tag& side, const ztransform_tag& c) {
  return ztransform_tag{c.tx + c.m11 * side.tx + c.m12 * side.ty, c.ty + c.m21 * side.tx + c.m22 * side.ty,
                        c.m11 * side.m11 + c.m12 * side.m21,   c.m11 * side.m12 + c.m12 * side.m22,
                        c.m21 * side.m11 + c.m22 * side.m21,   c.m21 * side.m12 + c.m22 * side.m22};
}

// The items laid on the design's faces keep the rule types, colours and
// fonts of the flat design: the 3D document learns them under its own codes.
void mergedesigntypes(zdoc_tag* doc3d, zdoc_tag* design, zfolddesign* d) {
  zitemtree* sec = d->facesection;
  if (doc3d == design || sec == nullptr) return;
  zenviron env;
  initenviron(doc3d, sec, &env);
  mergeruletypes(design, 0, &env);
  clearmsg();
}

// The printed art of the flat design on the design's faces, in the faces'
// coordinates (the side turned, then the centring); 0 or a result code.
int laydesignfills(zdoc_tag* doc3d, zdoc_tag* design, const ztransform_tag& side, const ztransform_tag& centring,
                   zfolddesign* d, zitemtree* piecefills) {
  if (design->rootsection == nullptr) return 0;
  const ztransform_tag place = designplacement(side, centring);
  zfacefillresult r;
  try {
    // A piece of several takes the print already cut to it.
    addfacefills(doc3d, design, design->rootsection, &place, d, &r, piecefills);
  } catch (const zrangefault&) {
    return kConvLimits;
  }
  clearmsg();
  // A printed background is the colour of the board's surface; the colour
  // table is the flat design's, whose print it is.
  paintprintcolour(design, &d->outside, r.outsideclass);
  paintprintcolour(design, &d->inside, r.insideclass);
  d->printcolours[0] = static_cast<int16_t>(r.outsideclass > 0 ? r.outsideclass : 0);
  d->printcolours[1] = static_cast<int16_t>(r.insideclass > 0 ? r.insideclass : 0);
  clearmsg();
  return 0;
}

void splitruleerrors(zitem** errors, zitem** errors24, zitem** errors3) {
  moverule(errors, 2, errors24);
  moverule(errors, 4, errors24);
  if (errors3 != nullptr) moverule(errors, 3, errors3);
}

namespace {

// A view already looking at the scene is fitted to it with the new designs;
// one not placed yet (or placed absurdly far) is left for its first picture
// to fit. Any view change under way ends.
void fitviewtonewdesigns(zdoc_tag* doc3d, zview_tag* view3d) {
  if (view3d == nullptr) return;
  float& distance = view3d->camera.distance;
  if (distance > 0.0f && distance <= 1e10f) {
    zcurrentdoc current(doc3d);
    setcamera3d(doc3d, view3d, view3d->winwidth, view3d->winheight, 1, 0.3f);
    clearmsg();
  } else {
    distance = 0.0f;
  }
  view3d->drag.startx = -1;
  view3d->dollyzoom = 0;
}

}  // namespace

zfolddesign* iaddunfolded_impl(zdoc_tag* doc3d, zview_tag* view3d, zview_tag* view2d, int recordfolds, int strict,
                               zdoc_tag* design, int mode, int nofills, float solidvalue, void* settings, int* code,
                               zitem** errors, zitem** err24, zitem** err3, char* partflag, int* imageresult) {
  (void)view2d;
  (void)mode;
  int localcode = 0;
  if (code == nullptr) code = &localcode;
  zitem* localerrors = nullptr;
  if (errors == nullptr) errors = &localerrors;
  *code = 0;
  idelitemlist_impl(errors);
  if (partflag != nullptr) *partflag = 0;
  if (imageresult != nullptr) *imageresult = 1;
  if (doc3d == nullptr || design == nullptr) {
    *code = kConvNoOutline;
    return nullptr;
  }
  z3dstate* s = foldstate(doc3d);
  zfolddesign* pending = s != nullptr ? s->newdesigns : nullptr;
  discardnewdesigns(doc3d);
  droppreviewstep(s, pending);
  zconvsettings set;
  if (settings != nullptr) {
    const float* v = static_cast<const float*>(settings);
    set.fixgap = v[0];
    set.showgap = v[1];
    set.extcrease = v[2];
    set.tolerance = v[3];
  }
  if (!std::isfinite(set.fixgap) || set.fixgap < 0) set.fixgap = 1.5625f;
  if (!std::isfinite(set.showgap)) set.showgap = set.fixgap;
  // The tolerance is the density of the arc segmentation: a damaged one
  // takes the usual value rather than asking for endless segments.
  if (!std::isfinite(set.tolerance) || set.tolerance < 0.0f || set.tolerance > 100.0f) set.tolerance = 0.5f;
  if (set.fixgap > 1e6f) set.fixgap = 1e6f;

  // Board values.
  const float scale = design->unitscale > 0 ? design->unitscale : 1.0f;
  float cal = 0.0f, il = 0.0f, grain = 2.0f;
  const bool hascal = readreal(design, "CAL", &cal);
  float caliper = cal * scale;
  if (!(caliper >= 0.1f)) caliper = 0.1f;
  float insideloss = caliper * 0.5f;
  if (readreal(design, "IL", &il)) insideloss = std::min(il * scale, caliper);
  int16_t grainvalue = 2;
  if (readreal(design, "GRAIN", &grain) && std::fabs(grain) < 32768.0f) grainvalue = static_cast<int16_t>(grain);
  const std::string flute = readtext(design, "FLU$").substr(0, 19);
  const std::string board = readtext(design, "BDD$").substr(0, 59);
  zboardbuild build;
  readboardbuild(design, &build);
  if (hascal) setrealvarbyname(doc3d, "CAL", cal);
  ztransform_tag side{};
  const bool inside = getdesignside(design, &side);

  // Gathering, seen from the design's side.
  zgathered gathered;
  gathered.design = design;
  gathered.recordfolds = recordfolds != 0;
  if (gathered.recordfolds) gathered.saved = readfoldnames(design);
  gathered.pairgroups = buildpairgroups(design, design->rootsection, nullptr, nullptr);
  if (design->rootsection != nullptr) gathersection(design->rootsection, "", readfoldclasses(design), false, &gathered);
  if (gathered.specials != nullptr) {
    zitem* drawn = expandrulelist(design, false, gathered.specials);
    gathered.specials = gathered.specialtail = nullptr;
    clearmsg();
    // Creases the special rules draw as plain creases, knives or tear
    // creases lead the crease list, the last drawn first.
    std::vector<zitem*> leading;
    while (drawn != nullptr) {
      zitem* i = drawn;
      drawn = drawn->next;
      i->next = nullptr;
      const int code = i->type == ITEM_LINE || i->type == ITEM_BEZIER ? ashdr(i)->typecode : 0;
      const bool aside = i->type == ITEM_LINE && asline(i)->pointage == kClassSetAside;
      if (i->type == ITEM_LINE) asline(i)->pointage = 0;
      if (aside && foldrule(code) && asline(i)->geom.length >= 0.005f) {
        // The creases of a V tear line go with the extra item groups as
        // tear lines of the V kind.
        zitemgroup* grp = allocitemgroup();
        grp->items = i;
        setextraclass(i, 6);
        itemextent(nullptr, grp->items, 0, &grp->extent);
        grp->next = nullptr;
        zitemgroup** slot = &gathered.vtears;
        while (*slot != nullptr) slot = &(*slot)->next;
        *slot = grp;
        continue;
      }
      if (i->type == ITEM_LINE && cutrule(code)) {
        gathered.cuts.push_back(i);
      } else if (i->type == ITEM_LINE && foldrule(code) && asline(i)->geom.length >= 0.005f) {
        if (code == 2 || code == 8 || code == 223 || code == 224) {
          leading.push_back(i);
        } else {
          gathered.creases.push_back(i);
          gathered.names.push_back("");
        }
      } else if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) {
        // What the rule draws besides its cuts and creases stays a special
        // line; its rule 13 lines are drawn as rule 14.
        if (code == 13) ashdr(i)->typecode = 14;
        appenditemtail(i, &gathered.sprules, &gathered.sprulestail);
      } else {
        idelitemlist_impl(&i);
      }
    }
    gathered.creases.insert(gathered.creases.begin(), leading.rbegin(), leading.rend());
    gathered.names.insert(gathered.names.begin(), leading.size(), std::string());
  }
  if (gathered.windowrule > 0) {
    gathered.windowitems = loadedgebandprofile(design, gathered.windowrule, &gathered.windowcolour);
    clearmsg();
  }
  if (gathered.printarrows != nullptr) {
    gathered.printarrowtail = nullptr;
    gathered.parrows = makearrowsection(design, 0, &gathered.printarrows);
    clearmsg();
  }
  // The extra groups are built from the class lines over the gathered cuts
  // and creases, and kept for the faces through the build.
  if (gathered.classlist != nullptr) {
    gathered.classtail = nullptr;
    gathered.extragroups =
        buildextragroups(design, gathered.cuts, gathered.creases, gathered.pairgroups, &gathered.classlist);
    clearmsg();
  }
  if (gathered.vtears != nullptr) {
    zitemgroup** tail = &gathered.extragroups;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = gathered.vtears;
    gathered.vtears = nullptr;
  }
  freeitemgroups(gathered.pairgroups);
  gathered.pairgroups = nullptr;
  if (partflag != nullptr && !gathered.creases.empty()) *partflag = 1;
  if (static_cast<int>(gathered.cuts.size()) > kMaxCutItems) {
    *code = kConvNoOutline;
    return nullptr;
  }
  // Cuts drawn twice, or creases, would trace false faces and folds. A cut
  // and a crease drawn over each other are not compared here: the cut
  // goes when it ends free, and the cut-crease rules pair with their creases.
  dropoverlappedrules(&gathered.cuts);
  dropoverlappedrules(&gathered.creases, &gathered.names);
  // Cuts drawn over creases with a free end would split the faces.
  dropcutsoncreases(&gathered.cuts, gathered.creases);
  // Outline clean-up of the gathered cuts (see unfoldedsteps.h).
  prepareunfoldedcuts(&gathered.cuts);
  transformall(&gathered.cuts, side);
  transformall(&gathered.creases, side);
  transformall(&gathered.foldlines.lines, side);
  transformgroups(gathered.extragroups, side);
  // Far from the origin: moved to it.
  ztransform_tag centring{0, 0, 1, 0, 0, 1};
  {
    std::vector<zitem*> all = gathered.cuts;
    all.insert(all.end(), gathered.creases.begin(), gathered.creases.end());
    if (!all.empty()) {
      zsize_tag box{};
      listextent(all, &box);
      const float cx = -(box.xmin + box.xmax) * 0.5f, cy = -(box.ymin + box.ymax) * 0.5f;
      if ((cx > 5000 && cx > 2 * (box.xmax - box.xmin)) || (cy > 5000 && cy > 2 * (box.ymax - box.ymin))) {
        centring = ztransform_tag{cx, cy, 1, 0, 0, 1};
        transformall(&gathered.cuts, centring);
        transformall(&gathered.creases, centring);
        transformall(&gathered.foldlines.lines, centring);
        transformgroups(gathered.extragroups, centring);
      }
    }
  }
  // Notch rules fold, at the rule's angle (see unfoldedsteps.h).
  zunfoldednotches notches;
  addnotchcreases(design, centring, &gathered.cuts, &gathered.creases, &gathered.names, &notches);
  const bool haddesigns = s->designlist != nullptr;
  zaddundo undo(doc3d, haddesigns);
  // Creases drawn in pieces, short of the cuts or under cut-crease cuts are
  // made continuous for the faces.
  zitemgroup* dangling = nullptr;
  if (!gathered.creases.empty()) {
    float extension = 0.0f, fixing = 0.0f;
    if (settings != nullptr) {
      extension = set.extcrease;
      fixing = set.fixgap;
    } else {
      if (!readreal(design, "FOLDA.EXTCR", &extension) || extension == 0.0f) extension = 1.5875f;
      if (!readreal(design, "FOLDA.FIXGAP", &fixing)) fixing = 0.0f;
    }
    if (!haddesigns) s->extendcrease = extension;
    const float unit = markerunit(gathered.cuts);
    joincreasegaps(&gathered.cuts, &gathered.creases, fixing, unit, errors);
    extendcreases(&gathered.cuts, &gathered.creases, extension, unit, &dangling, errors, gathered.extragroups);
    marklinesalongcreases(gathered.creases, &gathered.cuts);
  }
  // Dangling creases go on with the extra item groups: drawn on their
  // faces as tear lines of the V kind, they fold nothing.
  if (dangling != nullptr) {
    zitemgroup** tail = &gathered.extragroups;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = dangling;
    dangling = nullptr;
  }
  if (!haddesigns) {
    // A new 3D document holds the rule types its designs bring along.
    deftypesrecord(doc3d);
    setfoldviewdefaults(doc3d);
  }
  clearmsg();

  const int solid = solidkind(design);
  if (solid != 0) {
    // Solids of revolution or extrusion are built by the renderer.
    zfolddesign* built = nullptr;
    if (partflag != nullptr && *partflag != 0) {
      *code = 7;
    } else {
      built = buildsolid(doc3d, design, view2d, solidvalue, code, errors);
    }
    if (built != nullptr) s->newdesigns = built;
    if (built != nullptr && *code == 0) {
      // The solid carries the board values of its design as any design does.
      built->reals3[1] = caliper;
      built->reals3[2] = insideloss;
      built->grain = grainvalue;
      copyname(built->flutecode, sizeof built->flutecode, flute);
      built->fluteflag = flute.empty() ? 0 : 1;
      copyname(built->boarddesc, sizeof built->boarddesc, board);
      built->board = build;
      {
        zcurrentdoc current(doc3d);
        const int loaded = loadboardpictures(doc3d, design, built);
        clearmsg();
        if (imageresult != nullptr) *imageresult = loaded;
      }
    }
    if (built != nullptr && *code == 0 && haddesigns) {
      // A solid is placed by the scene as it stands with the solid in it.
      float point[3];
      scenesidepoint(doc3d, view3d, point);
      placenewdesigns(doc3d, view3d, built, point);
    }
    if (built != nullptr && *code == 0) {
      linkmasterdesigns(doc3d);
      numberfolds(doc3d);
      int pos = 0;
      for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
        ++pos;
        if (d == built) d->designnumber = pos;
      }
      std::vector<const zdoc_tag*> docs;
      for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
        if (std::find(docs.begin(), docs.end(), d->sourcedoc) == docs.end()) docs.push_back(d->sourcedoc);
      s->nsourcedocs = static_cast<int32_t>(docs.size());
      // The first design of a document turns the view as the design's
      // saved angles ask; a view already placed is fitted to the scene.
      if (!haddesigns) {
        adoptdesignview3d(design, doc3d, view3d);
        clearmsg();
      }
      fitviewtonewdesigns(doc3d, view3d);
    }
    if (err24 == nullptr) idelitemlist_impl(errors);
    idelitemlist_impl(&localerrors);
    if (*code == 0) undo.keep(built);
    return *code == 0 ? built : nullptr;
  }
  for (zitem* list : {gathered.sprules, gathered.creaseguides, gathered.extracopies, gathered.tapes})
    for (zitem* i = list; i != nullptr; i = i->next) {
      itranspitem_impl(&side, i);
      itranspitem_impl(&centring, i);
    }
  // Tear tapes lie on the faces as coloured strips.
  if (gathered.tapes != nullptr) {
    gathered.tapetail = nullptr;
    gathered.tapesection = maketapessection(design, &gathered.tapes, nullptr);
    clearmsg();
  }
  // A cut of one whole circle is cut to its piece like a design of several:
  // what lies outside the circle is no part of it.
  const bool singlecircle = singlecirclecut(gathered.cuts);
  // The first design's fixing gap is the document's own from then on.
  if (!haddesigns && !gathered.cuts.empty()) s->fixgap = set.fixgap;
  std::vector<zpiece*> pieces = findoutlinepieces(&gathered.cuts, set, strict, code, errors);
  // Stray cuts a notch rule drew beside its guide are the notch's own.
  if (*code == kConvStray && *errors != nullptr && gathered.creaseguides != nullptr)
    dropnotchspanitems(design, gathered.creaseguides, code, errors);
  // A design of several pieces: its creases, break lines and print are
  // cut to the pieces at their cut lines, each piece taking the parts on it.
  zfoldface* shapes = nullptr;
  std::vector<zitemtree*> piecefills(pieces.size(), nullptr);
  if (*code == 0 && (pieces.size() > 1 || (singlecircle && !pieces.empty()))) {
    std::vector<const zitem*> outlines;
    for (const zpiece* p : pieces) outlines.push_back(p->outline);
    shapes = pieceshapes(outlines);
  }
  givebreaklines(doc3d, pieces, shapes, &gathered);
  // A design cut to its pieces, a lone circle among them, continues the
  // saved designs its pieces came from.
  if (pieces.size() > 1 || (singlecircle && !pieces.empty())) {
    const ztransform_tag place{side.tx * centring.m11 + centring.tx, side.ty + centring.ty, side.m11, side.m12,
                               side.m21, side.m22};
    assigndesignnumbers(design, pieces, place);
  }
  // Where the designs there before stand, taken before any new one joins.
  float scenepoint[3] = {0, 0, 0};
  if (haddesigns) scenesidepoint(doc3d, view3d, scenepoint);
  zfolddesign* first = nullptr;
  // The tear lists of the designs, for the piece finder.
  std::vector<std::pair<zfolddesign*, zitem*>> tearlists;
  if (*code == 0 && pieces.empty()) *code = kConvNoOutline;
  if (*code == 0) {
    std::vector<std::vector<zitem*>> creases(pieces.size());
    std::vector<std::vector<std::string>> names(pieces.size());
    if (shapes == nullptr) {
      for (size_t k = 0; k < gathered.creases.size(); ++k) {
        zitem* c = gathered.creases[k];
        if (c == nullptr) continue;
        creases[0].push_back(c);
        names[0].push_back(k < gathered.names.size() ? gathered.names[k] : "");
        gathered.creases[k] = nullptr;
      }
    } else {
      std::vector<std::vector<zpieceline>> given = givepiecelines(doc3d, shapes, &gathered.creases);
      for (size_t p = 0; p < given.size(); ++p)
        for (const zpieceline& l : given[p]) {
          creases[p].push_back(l.item);
          names[p].push_back(l.source < gathered.names.size() ? gathered.names[l.source] : "");
        }
      if (nofills == 0 && design->rootsection != nullptr) {
        try {
          cutpieceprint(doc3d, design, design->rootsection, designplacement(side, centring), shapes);
        } catch (const zrangefault&) {
          *code = kConvLimits;
        }
        clearmsg();
        size_t p = 0;
        for (zfoldface* f = shapes; f != nullptr && p < piecefills.size(); f = f->next, ++p)
          piecefills[p] = pieceprintsection(f);
      }
    }
    for (size_t p = 0; p < pieces.size() && *code == 0; ++p) {
      zfolddesign* d = newfolddesign();
      d->partnum = pieces[p]->piecenum > 0 ? pieces[p]->piecenum : 1;
      appenddesign(s, d);
      if (first == nullptr) first = d;
      copyname(d->designname, sizeof d->designname, design->docfilename);
      defaultmaterials(flute.c_str(), d);
      d->reals3[1] = caliper;
      d->reals3[2] = insideloss;
      d->fluteflag = flute.empty() ? 0 : 1;
      zitem* curved = nullptr;
      zfold* openfolds = nullptr;
      const int c = buildfaces(design, d, pieces[p], std::move(creases[p]), names[p], settings != nullptr ? &set : nullptr,
                                 set.tolerance, strict, &curved, &openfolds, &gathered.saved, gathered.creaseguides,
                                 gathered.recordfolds ? &gathered.foldlines : nullptr);
      if (curved != nullptr) iappitemlist_impl(curved, errors);
      readboardcolors(design, d);
      if (c == 0) finishunfoldeddesign(design, notches.items, d);
      // Crease guides and the extra copies go on to the design's folds.
      for (const zitem* list : {gathered.creaseguides, gathered.extracopies})
        if (c == 0 && list != nullptr) {
          applyguides(design, list, d);
          clearmsg();
        }
      if (c == 0 && gathered.extragroups != nullptr) {
        // Each piece takes the extra groups over its own faces.
        zitem* tearlist = nullptr;
        applyextraitems(copyextragroups(gathered.extragroups), doc3d, openfolds, d, &tearlist);
        if (tearlist != nullptr) tearlists.push_back({d, tearlist});
        clearmsg();
      }
      while (openfolds != nullptr) {
        zfold* f = openfolds;
        openfolds = f->masterlink;
        freefold(f);
      }
      // The connection switch and the bend edges the flat design saved for
      // this design's folds. A later piece whose saved folds were not found
      // would read the first design's edges under the plain prefix.
      if (c == 0 && (d->copynumber >= 1 || d->partnum <= 1)) {
        restorebendedges(doc3d, design, nullptr, d);
        clearmsg();
      }
      if (c == 0) {
        int nfolds = 0;
        for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++nfolds;
        if (nfolds <= 1)
          findlongitems(design, designplacement(side, centring), d, view2d != nullptr ? &view2d->viewfilter : nullptr);
      }
      if (c == 0) {
        attachmatelabels(doc3d, makematelabels(design, designplacement(side, centring)), d);
      }
      int fillcode = 0;
      if (c == 0 && nofills == 0) fillcode = laydesignfills(doc3d, design, side, centring, d, piecefills[p]);
      // Cut loops drawn inside a face become its holes; its other lines stay
      // on it, straight.
      if (c == 0 && fillcode == 0)
        for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
          if (f->insidelines != nullptr || f->multiloop == 2) mergefacelines(doc3d, d, f);
      // The holes those lines made count against the face's limits too.
      if (c == 0 && fillcode == 0) fillcode = limitfaceloops(d, strict);
      // A face drawn over with very many lines drops those tracing its own
      // outline: they add nothing but weight to its section.
      if (c == 0 && fillcode == 0)
        for (zfoldface* f = d->facelist; f != nullptr; f = f->next) thinfacelines(f);
      // The solver bends a fold by its shape: a curved crease (rule 206)
      // drawn straight rolls about its bend instead of folding sharply.
      if (c == 0 && fillcode == 0) shapefoldsbykind(d);
      if (c != 0) {
        *code = c;
      } else if (fillcode != 0) {
        freefacefills(d);
        *code = fillcode;
      } else if (!adddessec(doc3d, d)) {
        freefacefills(d);
        *code = kConvLimits;
      } else {
        d->sourcedoc = design;
        d->partnumraw = pieces[p]->piecenum;
        mergedesigntypes(doc3d, design, d);
      }
    }
    // The creases of the pieces a failure left unbuilt.
    for (std::vector<zitem*>& v : creases)
      for (zitem* c : v) idelitemlist_impl(&c);
  }
  for (zitemtree*& t : piecefills) ideletetree_impl(&t);
  freepieceshapes(&shapes);
  for (zpiece* p : pieces) delete p;

  if (*code > 0) {
    if (*code < 8 && first != nullptr) {
      for (zfolddesign* d = first; d != nullptr; d = d->next) {
        zitem* tail = nullptr;
        if (*errors != nullptr) lastitem(*errors, &tail);
        for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
          for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
            zitem* c = icopyitem_impl(i);
            ashdr(c)->typecode = 1;
            appenditemtail(c, errors, &tail);
          }
      }
    }
    s->newdesigns = first;
    discardnewdesigns(doc3d);
    first = nullptr;
  }
  if (first != nullptr && inside && (partflag == nullptr || *partflag == 0)) turnfolddesigns(first);
  for (zfolddesign* d = first; d != nullptr; d = d->next) {
    d->reals3[1] = caliper;
    d->reals3[2] = insideloss;
    d->grain = grainvalue;
    copyname(d->flutecode, sizeof d->flutecode, flute);
    d->fluteflag = flute.empty() ? 0 : 1;
    copyname(d->boarddesc, sizeof d->boarddesc, board);
    d->board = build;
    setboardflutepitches(d);
    {
      zcurrentdoc current(doc3d);
      const int loaded = loadboardpictures(doc3d, design, d);
      clearmsg();
      if (imageresult != nullptr) *imageresult = loaded;
      // A picture printed over the outline in the flat design is found
      // under the design's own outline, taken back to the flat design's
      // units.
      zsize_tag flat;
      designfaceextent(d, &flat);
      if (flat.xmin <= flat.xmax) {
        const ztransform_tag place{side.tx * centring.m11 + centring.tx, side.ty + centring.ty, side.m11, side.m12,
                                   side.m21, side.m22};
        zsize_tag there;
        clearextent(&there);
        const float xs[2] = {flat.xmin, flat.xmax}, ys[2] = {flat.ymin, flat.ymax};
        for (float x : xs)
          for (float y : ys) {
            zcoord_tag p{};
            untranspoint(x, y, &place, &p);
            there.xmin = std::min(there.xmin, p.x);
            there.xmax = std::max(there.xmax, p.x);
            there.ymin = std::min(there.ymin, p.y);
            there.ymax = std::max(there.ymax, p.y);
          }
        if (there.xmin <= there.xmax) addprintimageitems(doc3d, design, there, &place, d);
        clearmsg();
      }
    }
    int drawflute = 0;
    if (showflute(d, &drawflute)) s->thickflag = 1;
  }
  if (haddesigns) placenewdesigns(doc3d, view3d, first, scenepoint);
  linkmasterdesigns(doc3d);
  numberfolds(doc3d);
  // New designs glued to others join their glue groups where they stand.
  if (first != nullptr && *code == 0) numberglueparts(doc3d, first);
  if (first != nullptr) {
    // Only the new designs take their positions: a copy among the earlier
    // ones keeps the number of the master whose faces it shows.
    int pos = 0;
    bool isnew = false;
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
      ++pos;
      if (d == first) isnew = true;
      if (isnew) d->designnumber = pos;
    }
    s->newdesigns = first;
  }
  // Designs that tear apart get one further design per piece.
  if (first != nullptr && *code == 0) addtearpieces(doc3d, design, first, &tearlists);
  for (std::pair<zfolddesign*, zitem*>& t : tearlists) idelitemlist_impl(&t.second);
  // Error items come back in the flat design's own coordinates.
  // The markers were made where the items were moved to: they go back with
  // them whatever the code, or a far design's markers would miss it.
  if (*errors != nullptr) {
    invtransitemlist(&centring, *errors);
    invtransitemlist(&side, *errors);
  }
  if (err24 == nullptr) {
    idelitemlist_impl(errors);
  } else {
    splitruleerrors(errors, err24, err3);
  }
  // The distinct design documents the designs come from.
  {
    std::vector<const zdoc_tag*> docs;
    for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
      if (std::find(docs.begin(), docs.end(), d->sourcedoc) == docs.end()) docs.push_back(d->sourcedoc);
    s->nsourcedocs = static_cast<int32_t>(docs.size());
  }
  if (first != nullptr && first->next != nullptr && partflag != nullptr && *partflag == 0) {
    int numbered = 0, n = 0;
    for (zfolddesign* d = first; d != nullptr; d = d->next, ++n)
      if (d->partnumraw > 0) ++numbered;
    if (numbered < n) *partflag = 1;
  }
  // The first design of a 3D document brings back the animations and the
  // view its flat document kept from the last time it was folded.
  if (first != nullptr && *code == 0 && !haddesigns) {
    zdoc_tag* was = getcurdoc();
    setcurdoc(doc3d);
    restoreanimvars(design);
    setcurdoc(was);
    clearmsg();
    adoptdesignview3d(design, doc3d, view3d);
    clearmsg();
  }
  if (first != nullptr) fitviewtonewdesigns(doc3d, view3d);
  idelitemlist_impl(&localerrors);
  if (first != nullptr && *code == 0) undo.keep(first);
  return first;
}
