#include "core/mfg/counterframe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/steelcounter.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"

namespace {

bool inset(int code, const std::set<int>& codes) { return codes.count(code) != 0; }

// The extent of the line and arc items of a top-level section whose rule
// types are in the set; false when there are none.
bool ruleextent(zdoc_tag* doc, const char* name, const std::set<int>& types, zsize_tag* out) {
  zitemtree* s = findsubsection(doc->rootsection, name);
  clearmsg();
  if (s == nullptr) return false;
  bool any = false;
  std::vector<zitemtree*> stack{s};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      const zitem* i = n->item;
      if (i == nullptr || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) continue;
      if (!inset(static_cast<const zitemhdr*>(i)->typecode, types)) continue;
      zsize_tag e{};
      itemextent(doc, i, 0, &e);
      if (!any) *out = e;
      else *out = {std::min(out->xmin, e.xmin), std::max(out->xmax, e.xmax), std::min(out->ymin, e.ymin),
                   std::max(out->ymax, e.ymax)};
      any = true;
      continue;
    }
    if (n->kind == TREE_INCLUDE) continue;
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  return any;
}

bool sectionextent(zdoc_tag* doc, const char* name, zsize_tag* out) {
  zitemtree* s = findsubsection(doc->rootsection, name);
  clearmsg();
  if (s == nullptr || treenodeempty(s)) return false;
  *out = s->extent;
  return true;
}

zitemtree* childsection(zitemtree* parent, const char* name) {
  zitemtree* s = findsubsection(parent, name);
  clearmsg();
  if (s != nullptr) return s;
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, lastitemnum(parent) + 100, parent);
  s = findsubsection(parent, name);
  clearmsg();
  return s;
}

float readreal(zdoc_tag* doc, const char* name) {
  float v = 0.0f;
  if (varexists(doc, name)) getrealvarbyname(doc, name, &v);
  clearmsg();
  return v;
}

}  // namespace

zcoord_tag placebyposition(const zsize_tag& f, const zsize_tag& g, int position, float h) {
  const float c = static_cast<float>((position % 3)) / 2.0f;
  const float r = static_cast<float>((position / 3)) / 2.0f;
  const float x = (1 - c) * (f.xmin + h) + c * (f.xmax - h) - ((1 - c) * g.xmin + c * g.xmax);
  const float y = (1 - r) * (f.ymax - h) + r * (f.ymin + h) - ((1 - r) * g.ymax + r * g.ymin);
  return {x, y};
}

void makecounterframe(zdoc_tag* doc, const zcounterparams* p, zlaserprocesserrors* errors, zsize_tag* frameextent) {
  if (doc == nullptr || p == nullptr || doc->rootsection == nullptr) return;
  if (addmfgcounterlayer(doc) == nullptr) return;
  zitemtree* counter = findsubsection(doc->rootsection, "COUNTER");
  clearmsg();
  openundostep(doc);
  zitemtree* frame = childsection(counter, "FRAME");
  if (frame == nullptr) return;
  // A frame design of its own is not read here: its rectangle stands in.
  zitem* items = makerectchain(0, 0, p->fwid, p->fhei);
  for (zitem* i = items; i != nullptr; i = i->next) {
    zlineitem* l = asline(i);
    l->typecode = 103;
    l->pointage = 0;
  }
  // The reference: the strip widened by the one-ups, or the die's rules.
  zsize_tag l1{}, strip{}, die{};
  const bool hasl1 = sectionextent(doc, "L1", &l1);
  const bool hasstrip = ruleextent(
      doc, "STRIP", {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15, 16, 93, 94, 96, 203, 204}, &strip);
  if (hasstrip && hasl1) strip = {std::min(strip.xmin, l1.xmin), std::max(strip.xmax, l1.xmax), l1.ymin, l1.ymax};
  else if (!hasstrip) strip = hasl1 ? l1 : zsize_tag{0, 0, 0, 0};
  zsize_tag ref = strip;
  if (p->fpos == 2) {
    const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
    zsize_tag sheet{};
    const bool hassheet = sectionextent(doc, "SHEET", &sheet);
    const zsize_tag& base = hassheet ? sheet : l1;
    const float x = readreal(doc, "REF.XOFF") * unit + (readreal(doc, "REF.XTYP") == 1 ? (base.xmin + base.xmax) / 2
                                                                                         : (l1.xmin + l1.xmax) / 2);
    const float y = readreal(doc, "REF.YOFF") * unit + (readreal(doc, "REF.YTYP") == 1 ? base.ymin : l1.ymin);
    ref = {x, x, y, y};
  } else if (p->fpos != 0) {
    if (ruleextent(doc, "DIE", {12, 170}, &die)) {
      ref = die;
    } else {
      zitem* outline = makerectchain(strip.xmin, strip.ymin, strip.xmax, strip.ymax);
      if (addlaserprocesserror(35, outline, errors) == 0 && errors == nullptr) idelitemlist_impl(&outline);
    }
  }
  const float dx = (ref.xmin + ref.xmax) / 2 + p->foffx - p->fwid / 2;
  const float dy = ref.ymin + p->foffy;
  for (zitem* i = items; i != nullptr; i = i->next) {
    zgeomline& g = asline(i)->geom;
    g.startx += dx;
    g.endx += dx;
    g.starty += dy;
    g.endy += dy;
  }
  freetreenode(frame);
  updateancestors(frame);
  insertitems(doc, items, frame, 29900);
  clearmsg();
  if (frameextent != nullptr) *frameextent = {dx, dx + p->fwid, dy, dy + p->fhei};
}

int findcounteroneup(zdoc_tag* design) {
  if (design == nullptr || design->rootsection == nullptr) return 0;
  const int count = static_cast<int>(readreal(design, "ZNOL"));
  int firstkind9 = 0;
  for (int k = 1; k <= count; ++k) {
    char path[32];
    std::snprintf(path, sizeof path, ":O%d", k);
    zitemtree* o = findsection(design, design->rootsection, path);
    clearmsg();
    if (o == nullptr || o->header == nullptr || o->header->classcode != 9) continue;
    if (firstkind9 == 0) firstkind9 = k;
    zitemtree* u1 = findsubsection(o, "U1");
    clearmsg();
    if (u1 != nullptr && findsubsection(u1, "CHANNELS") != nullptr) return k;
    clearmsg();
  }
  if (firstkind9 > 0) return firstkind9;
  const int k = count + 1;
  char name[16];
  std::snprintf(name, sizeof name, "O%d", k);
  int number = 0;
  foreachsectionentry(design->rootsection, [&](zitemtree* n) {
    if (n->header != nullptr && n->firstnum > number) number = n->firstnum;
  });
  zitemtree* o = newnamedtreenode(name);
  addsectionnode(o, name, std::min(number + 100, 30000), design->rootsection);
  o = findsubsection(design->rootsection, name);
  clearmsg();
  if (o == nullptr) return 0;
  o->header->classcode = 9;
  zitemtree* u1 = newnamedtreenode("U1");
  addsectionnode(u1, "U1", 15000, o);
  definevarbyname(design, "ZNOL");
  clearmsg();
  setrealvarbyname(design, "ZNOL", static_cast<float>(k));
  char var[24];
  std::snprintf(var, sizeof var, "O%dN$", k);
  definevarbyname(design, var);
  clearmsg();
  settextvarbyname(design, var, "STEEL COUNTER");
  clearmsg();
  return k;
}

void imakesteelcountermfg_impl(zdoc_tag* doc, const zcounterparams* p, int applymode, zlaserprocesserrors* errors) {
  if (doc == nullptr || p == nullptr || doc->rootsection == nullptr) return;
  if (errors != nullptr) initlaserprocesserrors(errors);
  zitemtree* l1 = findsubsection(doc->rootsection, "L1");
  clearmsg();
  if (errors != nullptr && l1 != nullptr) *laserreportextent(errors) = l1->extent;
  if (p->makecounters != 0 && l1 != nullptr) {
    std::vector<zdoc_tag*> designs;
    foreachsectionentry(l1, [&](zitemtree* n) {
      const zplacement* pl = n->header != nullptr ? n->header->placement : nullptr;
      if (pl != nullptr && pl->document != nullptr &&
          std::find(designs.begin(), designs.end(), pl->document) == designs.end() && designs.size() < 100)
        designs.push_back(pl->document);
    });
    for (zdoc_tag* design : designs) {
      const int oneup = findcounteroneup(design);
      if (oneup > 0) imakesteelcounter_impl(design, p, oneup, applymode, errors);
    }
  }
  if ((errors == nullptr || laserreportcount(errors) == 0) && p->makeframe != 0) makecounterframe(doc, p, errors, nullptr);
}
