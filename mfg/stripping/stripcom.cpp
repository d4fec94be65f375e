// Stripping component commands over item references: the reference line's
// angle, the footprint's centre, the type names, and deleting, moving and
// copying a component with its repeats on the other one-ups.
#include "mfg/stripping/stripcom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/stripcomponents.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "iface/frame.h"
#include "korvid/context.h"
#include "mfg/stripping/sequence.h"

namespace {

constexpr float kSame = 0.005f;
constexpr double kDegree = 0.01745329;

bool iscomponent(const zitemtree* n) {
  return n != nullptr && n->kind != TREE_LEAF && n->header != nullptr && n->header->placement == nullptr &&
         n->header->classcode >= 700 && n->header->classcode <= 799;
}

std::string nameof(const zitemtree* n) {
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Copies of the line items of the section (sub-sections entered) of the
// rule type (any when negative).
std::vector<zitem*> linesof(zitemtree* section, int rule) {
  std::vector<zitem*> out;
  std::vector<zitemtree*> stack{section};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF) {
        if (n->header != nullptr && n->header->placement == nullptr) stack.push_back(n);
        return;
      }
      const zitem* i = n->item;
      if (i == nullptr || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) return;
      if (rule >= 0 && static_cast<const zitemhdr*>(i)->typecode != rule) return;
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      out.push_back(c);
    });
  }
  return out;
}

void freelines(std::vector<zitem*>& v) {
  for (zitem*& i : v) ideleteitem_impl(&i);
  v.clear();
}

zcoord_tag startof(const zitem* i) {
  zcoord_tag p{};
  itemstartpt(i, &p);
  return p;
}
zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}

bool samepoint(zcoord_tag a, zcoord_tag b, float tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// The reference point of a component: the start of its first line that is
// neither rule 0 nor the reference line.
bool referencepoint(zitemtree* section, zcoord_tag* p) {
  std::vector<zitem*> lines = linesof(section, -1);
  bool found = false;
  for (const zitem* l : lines) {
    const int t = static_cast<const zitemhdr*>(l)->typecode;
    if (t != 0 && t != 203) {
      *p = startof(l);
      found = true;
      break;
    }
  }
  freelines(lines);
  return found;
}

// Whether the two sections' lines agree pairwise under the translation.
bool linesagree(zitemtree* a, zitemtree* b, float dx, float dy) {
  std::vector<zitem*> la = linesof(a, -1), lb = linesof(b, -1);
  bool same = la.size() == lb.size();
  for (size_t i = 0; same && i < la.size(); ++i) {
    const zcoord_tag sa = startof(la[i]), ea = endof(la[i]);
    const zcoord_tag sb = startof(lb[i]), eb = endof(lb[i]);
    same = la[i]->type == lb[i]->type && samepoint(zcoord_tag{sa.x + dx, sa.y + dy}, sb, 0.02f) &&
           samepoint(zcoord_tag{ea.x + dx, ea.y + dy}, eb, 0.02f);
  }
  freelines(la);
  freelines(lb);
  return same;
}

struct zrepeat {
  ztransform_tag transform;  // this copy relative to the component
  std::string path;
};

// The component's copies: the sections of ":MSTRIP" of its class whose
// lines are the component's moved along. False when a path is too long.
bool componentrepeats(zdoc_tag* doc, zitemtree* component, std::vector<zrepeat>* out) {
  zitemtree* mstrip = findsubsection(doc->rootsection, "MSTRIP");
  clearmsg();
  zcoord_tag ref{};
  if (mstrip == nullptr || !referencepoint(component, &ref)) return true;
  std::vector<zitemtree*> stack{mstrip};
  bool ok = true;
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF || n->header == nullptr || n->header->placement != nullptr) return;
      if (n != component && n->header->classcode == component->header->classcode) {
        zcoord_tag other{};
        if (referencepoint(n, &other) && linesagree(component, n, other.x - ref.x, other.y - ref.y)) {
          char path[kComponentPathSize];
          if (!componentpath(n, path)) ok = false;
          else out->push_back(zrepeat{ztransform_tag{other.x - ref.x, other.y - ref.y, 1, 0, 0, 1}, path});
        }
      }
      stack.push_back(n);
    });
  }
  return ok;
}

bool isidentity(const ztransform_tag& t) {
  return std::fabs(t.tx) < 1e-5f && std::fabs(t.ty) < 1e-5f && std::fabs(t.m11 - 1) < 1e-5f &&
         std::fabs(t.m12) < 1e-5f && std::fabs(t.m21) < 1e-5f && std::fabs(t.m22 - 1) < 1e-5f;
}

// The component's own record and, when asked, its repeats; false when a
// path does not fit.
bool componentrecords(zdoc_tag* doc, zitemtree* component, int repeats, std::vector<zrepeat>* out) {
  if (repeats != 0 && !componentrepeats(doc, component, out)) return false;
  for (const zrepeat& r : *out)
    if (isidentity(r.transform)) return true;
  char path[kComponentPathSize];
  if (!componentpath(component, path)) return false;
  out->insert(out->begin(), zrepeat{ztransform_tag{0, 0, 1, 0, 0, 1}, path});
  return true;
}

zitemtree* resolvepath(zdoc_tag* doc, const std::string& path) {
  zitemtree* n = findsection(doc, doc->rootsection, path.c_str());
  clearmsg();
  return n;
}

// a followed by b.
ztransform_tag compose(const ztransform_tag& a, const ztransform_tag& b) {
  ztransform_tag r{};
  r.m11 = b.m11 * a.m11 + b.m12 * a.m21;
  r.m12 = b.m11 * a.m12 + b.m12 * a.m22;
  r.m21 = b.m21 * a.m11 + b.m22 * a.m21;
  r.m22 = b.m21 * a.m12 + b.m22 * a.m22;
  r.tx = b.m11 * a.tx + b.m12 * a.ty + b.tx;
  r.ty = b.m21 * a.tx + b.m22 * a.ty + b.ty;
  return r;
}

ztransform_tag inverse(const ztransform_tag& t) {
  const float det = t.m11 * t.m22 - t.m12 * t.m21;
  if (std::fabs(det) < 1e-8f) return ztransform_tag{0, 0, 1, 0, 0, 1};
  ztransform_tag r{};
  r.m11 = t.m22 / det;
  r.m12 = -t.m12 / det;
  r.m21 = -t.m21 / det;
  r.m22 = t.m11 / det;
  r.tx = -(r.m11 * t.tx + r.m12 * t.ty);
  r.ty = -(r.m21 * t.tx + r.m22 * t.ty);
  return r;
}

// The section's content replaced by the members of a copy.
void replacecontent(zitemtree* section, zitemtree* copy) {
  zitemtree** old = nullptr;
  int count = 0;
  takemembers(section, &old, &count);
  for (int i = 0; i < count; ++i) ideletetree_impl(&old[i]);
  delete[] old;
  zitemtree** fresh = nullptr;
  takemembers(copy, &fresh, &count);
  putmembers(section, fresh, count);
  ideletetree_impl(&copy);
}

}  // namespace

bool componentpath(const zitemtree* section, char* path) {
  std::string out;
  for (const zitemtree* n = section; n != nullptr && n->header != nullptr && n->header->parentnode != nullptr;
       n = n->header->parentnode)
    out = ":" + nameof(n) + out;
  if (out.empty()) out = ":";
  if (out.size() >= kComponentPathSize) {
    path[0] = '\0';
    return false;
  }
  std::memcpy(path, out.c_str(), out.size() + 1);
  return true;
}

zitemtree* componentsectionof(zdoc_tag* doc, const char* itemref) {
  if (doc == nullptr || doc->rootsection == nullptr || itemref == nullptr) return nullptr;
  std::vector<char> path(std::strlen(itemref) + 1);
  int number = 0;
  if (parseitemreftext(itemref, path.data(), &number) == 0) {
    clearmsg();
    return nullptr;
  }
  const bool root = path[0] == ':' && path[1] == '\0';
  zitemtree* section = root ? doc->rootsection : findsection(doc, doc->rootsection, path.data());
  clearmsg();
  if (section == nullptr) return nullptr;
  zitemtree* node = nullptr;
  finditembynum(section, number, &node);
  if (node == nullptr) return nullptr;
  if (node->kind == TREE_LEAF) return section;
  return node->header != nullptr && node->header->placement == nullptr ? node : nullptr;
}

double StripComAngle(zdoc_tag* doc, const char* itemref, zcoord_tag* point) {
  zitemtree* section = componentsectionof(doc, itemref);
  if (section == nullptr) return 0;
  std::vector<zitem*> refs = linesof(section, 203);
  if (refs.empty()) return 0;
  // The reference line: from the first item as long as the pieces connect.
  zcoord_tag start = startof(refs[0]), end = endof(refs[0]);
  for (size_t i = 1; i < refs.size() && samepoint(startof(refs[i]), end, kSame); ++i) end = endof(refs[i]);
  freelines(refs);
  zcoord_tag from = start, to = end;
  if (point != nullptr &&
      std::hypot(point->x - end.x, point->y - end.y) < std::hypot(point->x - start.x, point->y - start.y)) {
    from = end;
    to = start;
  }
  return std::atan2(to.y - from.y, to.x - from.x) / kDegree;
}

int StripComCenter(zdoc_tag* doc, const char* itemref, zcoord_tag* out) {
  if (out != nullptr) *out = zcoord_tag{0, 0};
  zitemtree* section = componentsectionof(doc, itemref);
  if (section == nullptr) return 0;
  std::vector<zitem*> foot = linesof(section, 190);
  zsize_tag e{};
  clearextent(&e);
  for (const zitem* i : foot) {
    if (itemlength(i) < kSame) continue;
    zsize_tag ie{};
    iitemextent_impl(i, &ie);
    e.xmin = std::fmin(e.xmin, ie.xmin);
    e.xmax = std::fmax(e.xmax, ie.xmax);
    e.ymin = std::fmin(e.ymin, ie.ymin);
    e.ymax = std::fmax(e.ymax, ie.ymax);
  }
  freelines(foot);
  if (isextentempty(&e)) e = section->extent;
  if (out != nullptr && !isextentempty(&e)) *out = zcoord_tag{0.5f * (e.xmin + e.xmax), 0.5f * (e.ymin + e.ymax)};
  return 1;
}

int StripComProperties(zdoc_tag* doc, const char* itemref, char names[][260], int* kind, float* width) {
  if (kind != nullptr) *kind = 0;
  if (width != nullptr) *width = 0;
  zitemtree* section = componentsectionof(doc, itemref);
  if (section == nullptr) return 0;
  std::vector<int> classes;
  int count = 0;
  bool firstseen = false;
  std::vector<zitemtree*> stack{section};
  std::vector<zitemtree*> comps;
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    std::vector<zitemtree*> here;
    foreachsectionentry(s, [&](zitemtree* n) {
      if (iscomponent(n)) here.push_back(n);
    });
    for (auto it = here.rbegin(); it != here.rend(); ++it) stack.push_back(*it);
    for (zitemtree* n : here) comps.push_back(n);
  }
  for (zitemtree* n : comps) {
    const std::string name = nameof(n);
    const int k = name.rfind("PIN", 0) == 0 ? 1 : name.rfind("RULE", 0) == 0 ? 2 : 0;
    const int cls = n->header->classcode;
    char typename_[260] = {};
    const bool named = cls != 700 && getcomponentfile(doc, cls, typename_, sizeof typename_);
    if (!firstseen && (k == 1 || k == 2)) {
      firstseen = true;
      int kindout = k;
      if (!named) {
        std::vector<zitem*> widths = linesof(section, 188);
        if (!widths.empty()) {
          zsize_tag e{};
          clearextent(&e);
          for (const zitem* i : widths) {
            zsize_tag ie{};
            iitemextent_impl(i, &ie);
            e.xmin = std::fmin(e.xmin, ie.xmin);
            e.xmax = std::fmax(e.xmax, ie.xmax);
          }
          if (width != nullptr) *width = e.xmax - e.xmin;
          kindout = 3;
        }
        freelines(widths);
      }
      if (kind != nullptr) *kind = kindout;
    }
    if (count >= 10 || std::find(classes.begin(), classes.end(), cls) != classes.end()) continue;
    classes.push_back(cls);
    if (cls == 700) {
      std::snprintf(names[count++], 260, "GENERIC");
    } else if (named) {
      std::snprintf(names[count++], 260, "%s", typename_);
    }
  }
  return count;
}

int StripComDelete(zdoc_tag* doc, zview_tag* view, const char* itemref, int repeats) {
  zitemtree* component = componentsectionof(doc, itemref);
  if (component == nullptr) return 0;
  std::vector<zrepeat> records;
  if (!componentrecords(doc, component, repeats, &records)) return 0;
  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  isetcurrdocview(doc, view);
  const bool ownstep = doc->undo.stepopen == 0;
  if (ownstep) {
    beginundostep(doc);
    openundostep(doc);
  }
  int count = 0;
  for (const zrepeat& r : records) {
    zitemtree* s = resolvepath(doc, r.path);
    if (s == nullptr) continue;
    zitemtree* parent = s->header->parentnode;
    if (parent == nullptr) continue;
    undosaverangein(nullptr, doc, parent, s->firstnum, s->firstnum);
    deleteitembynum(parent, s->firstnum);
    undorecordrangein(nullptr, doc, parent, 0, 0);
    ++count;
  }
  if (ownstep) endundostep(doc);
  isetcurrdocview(keepdoc, keepview);
  return count;
}

int StripComMove(zdoc_tag* doc, zview_tag* view, const char* itemref, int repeats, int mode, zcoord_tag* point,
                 double angle, float distance, char* text) {
  if (mode == 3 && text != nullptr) text[0] = '\0';
  zitemtree* component = componentsectionof(doc, itemref);
  if (component == nullptr || point == nullptr) return 0;
  zcoord_tag origin{};
  if (!referencepoint(component, &origin)) return 0;
  // The name's prefix: its letters before the first character below "A"
  // among the first nine.
  const std::string name = nameof(component);
  std::string prefix;
  for (size_t i = 0; i < name.size() && i < 9 && name[i] >= 'A'; ++i) prefix += name[i];
  std::vector<zrepeat> records;
  if (!componentrecords(doc, component, repeats, &records)) return 0;
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  const float c = static_cast<float>(std::cos(angle * kDegree)), s = static_cast<float>(std::sin(angle * kDegree));
  const ztransform_tag turn{0, 0, c, -s, s, c};
  if (mode == 2) {
    const float len = std::hypot(point->x, point->y);
    if (len > 0) t = ztransform_tag{distance * point->x / len, distance * point->y / len, 1, 0, 0, 1};
  } else if (mode == 1) {
    t = compose(compose(ztransform_tag{-point->x, -point->y, 1, 0, 0, 1}, turn),
                ztransform_tag{point->x, point->y, 1, 0, 0, 1});
  } else {
    t = compose(turn, ztransform_tag{point->x, point->y, 1, 0, 0, 1});
  }
  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  isetcurrdocview(doc, view);
  const bool ownstep = doc->undo.stepopen == 0;
  if (ownstep) {
    beginundostep(doc);
    openundostep(doc);
  }
  int count = 0;
  for (const zrepeat& r : records) {
    zitemtree* sec = resolvepath(doc, r.path);
    if (sec == nullptr) continue;
    // Every repeat moves in its own frame.
    const ztransform_tag m = compose(compose(inverse(r.transform), t), r.transform);
    zitemtree* parent = sec->header->parentnode;
    zenviron env{};
    initenviron(doc, sec, &env);
    zitemtree* copy = treeofsection(&env, &m);
    if (copy == nullptr) continue;
    if (mode != 3) {
      undosaverangein(nullptr, doc, parent, sec->firstnum, sec->firstnum);
      replacecontent(sec, copy);
      updateancestors(sec);
      undorecordrangein(nullptr, doc, parent, sec->firstnum, sec->firstnum);
    } else {
      const int number = lastitemnum(parent) + 1;
      if (number > kMaxItemNumber) {
        ideletetree_impl(&copy);
        continue;
      }
      char cname[32];
      std::snprintf(cname, sizeof cname, "%s%d", prefix.c_str(), number);
      zitemtree* made = newnamedtreenode(cname);
      made->firstnum = made->lastnum = static_cast<int16_t>(number);
      made->header->classcode = sec->header->classcode;
      zitemtree** fresh = nullptr;
      int n = 0;
      takemembers(copy, &fresh, &n);
      putmembers(made, fresh, n);
      ideletetree_impl(&copy);
      ijointree_impl(made, parent);
      undorecordrangein(nullptr, doc, parent, number, number);
      if (isidentity(r.transform) && text != nullptr) {
        char ppath[kComponentPathSize];
        if (componentpath(parent, ppath)) std::snprintf(text, kComponentRefSize, "(%s,%4.2f)", ppath, number * 0.01);
      }
    }
    ++count;
  }
  if (ownstep) endundostep(doc);
  isetcurrdocview(keepdoc, keepview);
  return count;
}

int StripComOrigin(zdoc_tag* doc, const char* itemref, zcoord_tag* out) {
  if (out != nullptr) *out = zcoord_tag{0, 0};
  zitemtree* section = componentsectionof(doc, itemref);
  if (section == nullptr) return 0;
  std::vector<zitem*> all = linesof(section, -1);
  zitem* marks = nullptr;
  zitem* others = nullptr;
  for (zitem* i : all) appenditem(static_cast<const zitemhdr*>(i)->typecode == 203 ? &marks : &others, i);
  if (marks == nullptr) marks = componentlowermarks(others);
  zcoord_tag point{0, 0};
  ztransform_tag frame{};
  if (marks != nullptr) {
    componentframe(marks, others, &point, &frame);
  } else if (!isextentempty(&section->extent)) {
    point = zcoord_tag{0.5f * (section->extent.xmin + section->extent.xmax), section->extent.ymin};
  }
  idelitemlist_impl(&marks);
  idelitemlist_impl(&others);
  if (out != nullptr) *out = point;
  return 1;
}

int StripComItemref(zdoc_tag* doc, const char* itemref, int innermost, char* path, char* refout) {
  if (path != nullptr) path[0] = '\0';
  if (refout != nullptr) refout[0] = '\0';
  zitemtree* section = componentsectionof(doc, itemref);
  zitemtree* component = nullptr;
  for (zitemtree* s = section; s != nullptr && s->header != nullptr; s = s->header->parentnode) {
    if (!iscomponent(s)) continue;
    component = s;
    if (innermost != 0) break;
  }
  if (component == nullptr) return 0;
  char own[kComponentPathSize];
  char parent[kComponentPathSize];
  if (!componentpath(component, own) || !componentpath(component->header->parentnode, parent)) return 0;
  if (path != nullptr) std::memcpy(path, own, std::strlen(own) + 1);
  if (refout != nullptr) std::snprintf(refout, kComponentRefSize, "(%s,%4.2f)", parent, component->firstnum * 0.01);
  zcoord_tag origin{};
  char selfref[kComponentRefSize];
  std::snprintf(selfref, sizeof selfref, "(%s,%4.2f)", parent, component->firstnum * 0.01);
  StripComOrigin(doc, selfref, &origin);
  return findlowerholeat(doc, origin) != nullptr ? 1 : 2;
}

int componentkind(const zenviron* env, int itemnum) {
  if (env == nullptr || env->node == nullptr || env->document == nullptr) return 0;
  char path[kComponentPathSize];
  if (!componentpath(env->node, path)) return 0;
  char ref[kComponentRefSize];
  std::snprintf(ref, sizeof ref, "(%s,%4.2f)", path, itemnum * 0.01);
  return StripComItemref(env->document, ref, 0, nullptr, nullptr);
}
