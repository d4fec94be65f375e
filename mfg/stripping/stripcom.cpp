// Stripping component commands over item references: the reference line's
// angle, the footprint's centre, the type names, and deleting, moving and
// copying a component with its repeats on the other one-ups.
#include "mfg/stripping/stripcom.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/tempdesigns.h"
#include "core/func/textutil.h"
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
#include "mfg/stripping/componentfit.h"
#include "mfg/stripping/sequence.h"
#include "mfg/stripping/sectionleaves.h"

namespace {

constexpr float kSame = 0.005f;
constexpr double kDegree = 0.01745329;
constexpr float kHalfPi = 1.5707964f;

// Classes 700 to 799 mark a component; a one-up, which has a placement, never counts as one. A
// null node is allowed.
bool iscomponent(const zitemtree* n) {
  return n != nullptr && n->kind != TREE_LEAF && n->header != nullptr && n->header->placement == nullptr &&
         n->header->classcode >= 700 && n->header->classcode <= 799;
}

// The name is stored padded with blanks and without a terminating zero, so it is read at full
// length and trimmed. The node must have a header.
std::string nameof(const zitemtree* n) {
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Copies of the line items of the section (sub-sections entered) of the
// rule type (any when negative).
std::vector<zitem*> linesof(zitemtree* section, int rule) {
  std::vector<zitem*> out;
  foreachopenleaf(section, [&](zitemtree*, zitemtree* n) {
    const zitem* i = n->item;
    if (i == nullptr || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) return;
    if (rule >= 0 && static_cast<const zitemhdr*>(i)->typecode != rule) return;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    out.push_back(c);
  });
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

// The tolerance holds for x and y separately, so at 0.005 two points 0.004 apart in both
// directions are the same although their distance is about 0.0057.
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

// Whether the two sections' lines agree pairwise under the transform: the
// same kinds, ends (and the middles of curves) within 0.02.
bool linesagree(zitemtree* a, zitemtree* b, const ztransform_tag& t) {
  std::vector<zitem*> la = linesof(a, -1), lb = linesof(b, -1);
  bool same = la.size() == lb.size();
  const auto carried = [&](zcoord_tag p) {
    zcoord_tag q{};
    transpoint(p.x, p.y, &t, &q);
    return q;
  };
  for (size_t i = 0; same && i < la.size(); ++i) {
    same = la[i]->type == lb[i]->type && samepoint(carried(startof(la[i])), startof(lb[i]), 0.02f) &&
           samepoint(carried(endof(la[i])), endof(lb[i]), 0.02f);
    // Two arcs over the same ends can bulge to opposite sides, so anything not straight is
    // compared at its middle too.
    if (same && (la[i]->type != ITEM_LINE || asline(la[i])->geom.radius != 0.0f)) {
      zcoord_tag ma{}, mb{};
      igetmidpt_impl(la[i], &ma);
      igetmidpt_impl(lb[i], &mb);
      same = samepoint(carried(ma), mb, 0.02f);
    }
  }
  freelines(la);
  freelines(lb);
  return same;
}

struct zrepeat {
  ztransform_tag transform;  // this copy relative to the component
  std::string path;
};

// The component's copies: the sections of ":MSTRIP" of its class that lie
// where the layout repeats the component (the transforms that carry it
// onto the other one-ups, for the mode) and whose lines are the
// component's carried there. False when a path is too long.
bool componentrepeats(zdoc_tag* doc, zitemtree* component, int mode, std::vector<zrepeat>* out) {
  zitemtree* mstrip = findsubsection(doc->rootsection, "MSTRIP");
  clearmsg();
  zcoord_tag ref{};
  // Without the section MSTRIP or a reference point there can be no copies, which is a valid
  // result; false is kept for a path that does not fit.
  if (mstrip == nullptr || !referencepoint(component, &ref)) return true;
  std::vector<zitem*> own = linesof(component, -1);
  zitem* outline = nullptr;
  // Linking from the back gives a list in the original order. The list now owns the copies, so the
  // vector is cleared without freeing them.
  for (auto it = own.rbegin(); it != own.rend(); ++it) {
    (*it)->next = outline;
    outline = *it;
  }
  own.clear();
  zitemgroup* places = repeatoutline(doc, mode, outline, 100, 0);
  clearmsg();
  idelitemlist_impl(&outline);
  std::vector<ztransform_tag> transforms;
  for (const zitemgroup* g = places; g != nullptr; g = g->next)
    if (!transisidentitytol(&g->transform)) transforms.push_back(g->transform);
  freeitemgroups(places);
  if (transforms.empty()) return true;
  std::vector<zitemtree*> stack{mstrip};
  bool ok = true;
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF || n->header == nullptr || n->header->placement != nullptr) return;
      if (n != component && n->header->classcode == component->header->classcode) {
        zcoord_tag other{};
        if (referencepoint(n, &other)) {
          for (const ztransform_tag& t : transforms) {
            zcoord_tag at{};
            transpoint(ref.x, ref.y, &t, &at);
            // The reference point is tried first, as it rules out most transforms without copying
            // and comparing all lines.
            if (!samepoint(at, other, 0.02f) || !linesagree(component, n, t)) continue;
            char path[kComponentPathSize];
            if (!componentpath(n, path)) ok = false;
            else out->push_back(zrepeat{t, path});
            // One matching transform is enough, so a section is recorded once at most.
            break;
          }
        }
      }
      // Sections inside this one are searched too, whether it matched or not.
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
  if (repeats != 0 && !componentrepeats(doc, component, repeats, out)) return false;
  for (const zrepeat& r : *out)
    if (isidentity(r.transform)) return true;
  char path[kComponentPathSize];
  if (!componentpath(component, path)) return false;
  out->insert(out->begin(), zrepeat{ztransform_tag{0, 0, 1, 0, 0, 1}, path});
  return true;
}

// Components are kept as paths and looked up again before each change, because editing the tree
// may move nodes and leave pointers from before stale. Null means the section is no longer there.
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

// The translation is chosen so that t's own translation is carried back to the origin: a shift by
// (3, 2) becomes (-3, -2). A transform with a determinant near 0 has no inverse and gives the
// identity.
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

// The component's frame: its origin and the placement carrying the frame
// (origin at (0, 0), reference along x) onto the document; false when the
// section has no lines to place it by.
bool componentplacement(zitemtree* section, zcoord_tag* origin, ztransform_tag* placement) {
  std::vector<zitem*> all = linesof(section, -1);
  zitem* marks = nullptr;
  zitem* others = nullptr;
  // The copies pass from the vector into the two lists, which are freed at the end. Rule 203 is
  // the reference line; without one, marks are derived from the other lines.
  for (zitem* i : all) appenditem(static_cast<const zitemhdr*>(i)->typecode == 203 ? &marks : &others, i);
  if (marks == nullptr) marks = componentlowermarks(others);
  const bool found = marks != nullptr || others != nullptr;
  *origin = zcoord_tag{0, 0};
  *placement = ztransform_tag{0, 0, 1, 0, 0, 1};
  if (marks != nullptr) {
    ztransform_tag frame{};
    componentframe(marks, others, origin, &frame);
    *placement = invertedtrans(frame);
  } else if (!isextentempty(&section->extent)) {
    *origin = zcoord_tag{0.5f * (section->extent.xmin + section->extent.xmax), section->extent.ymin};
    *placement = ztransform_tag{origin->x, origin->y, 1, 0, 0, 1};
  }
  idelitemlist_impl(&marks);
  idelitemlist_impl(&others);
  return found;
}

// Midpoints of the reference lines of the section, leaving one
// sub-section out.
void midpointsof(zitemtree* section, const zitemtree* skip, std::vector<zcoord_tag>* out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n == skip) return;
    if (n->kind != TREE_LEAF) {
      if (n->header != nullptr && n->header->placement == nullptr) midpointsof(n, skip, out);
      return;
    }
    const zitem* i = n->item;
    if (i == nullptr || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) return;
    if (static_cast<const zitemhdr*>(i)->typecode != 203) return;
    const zcoord_tag a = startof(i), b = endof(i);
    out->push_back(zcoord_tag{0.5f * (a.x + b.x), 0.5f * (a.y + b.y)});
  });
}

// Class 700, the generic component, is not among these.
bool issubcomponentclass(int c) { return c >= 701 && c <= 799; }

}  // namespace

// Walks up to the root, whose own name is left out, so a section PIN3 in MSTRIP gives
// ":MSTRIP:PIN3" and the root itself ":". The terminating zero must fit into kComponentPathSize as
// well; if it does not, the path is emptied.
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

// The reference names a section path and an item number in it. The number of a leaf gives the
// section that holds it, that of a plain sub-section gives the sub-section, and that of a one-up
// gives null. The class is not checked, so the result need not be a component.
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

// The angle is in degrees, from -180 to 180, and 0 also stands for a section without a reference
// line.
double StripComAngle(zdoc_tag* doc, const char* itemref, zcoord_tag* point) {
  zitemtree* section = componentsectionof(doc, itemref);
  if (section == nullptr) return 0;
  std::vector<zitem*> refs = linesof(section, 203);
  if (refs.empty()) return 0;
  // The reference line: from the first item as long as the pieces connect.
  zcoord_tag start = startof(refs[0]), end = endof(refs[0]);
  // Pieces that follow without a gap count as one line. The first piece that does not start at the
  // end reached so far stops it.
  for (size_t i = 1; i < refs.size() && samepoint(startof(refs[i]), end, kSame); ++i) end = endof(refs[i]);
  freelines(refs);
  zcoord_tag from = start, to = end;
  // The line is read from the end nearer to the point. For a line from (0, 0) to (0, 2) a point
  // near the start gives 90, a point near (0, 2) gives -90.
  if (point != nullptr &&
      std::hypot(point->x - end.x, point->y - end.y) < std::hypot(point->x - start.x, point->y - start.y)) {
    from = end;
    to = start;
  }
  return std::atan2(to.y - from.y, to.x - from.x) / kDegree;
}

// The footprint is the lines of rule 190, leaving out pieces shorter than 0.005. Without any the
// section's own box is used, and if that is empty too the result is still 1 with the point at (0,
// 0).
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

// Looks at the components inside the section, not at the section itself. names must have room for
// ten entries; the return value tells how many were filled.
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
    // Only components are entered, so one that lies in a section of another class is not reached.
    foreachsectionentry(s, [&](zitemtree* n) {
      if (iscomponent(n)) here.push_back(n);
    });
    for (auto it = here.rbegin(); it != here.rend(); ++it) stack.push_back(*it);
    for (zitemtree* n : here) comps.push_back(n);
  }
  for (zitemtree* n : comps) {
    const std::string name = nameof(n);
    // The kind comes from the beginning of the name: 1 for PIN, 2 for RULE, 0 for the rest. The
    // first component with kind 1 or 2 decides what is reported.
    const int k = name.rfind("PIN", 0) == 0 ? 1 : name.rfind("RULE", 0) == 0 ? 2 : 0;
    const int cls = n->header->classcode;
    char typename_[260] = {};
    const bool named = cls != 700 && getcomponentfile(doc, cls, typename_, sizeof typename_);
    if (!firstseen && (k == 1 || k == 2)) {
      firstseen = true;
      int kindout = k;
      // When no file is known for the class and the section has lines of rule 188, the width those
      // lines span is reported and the kind becomes 3.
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
    // Each class is listed once. A class without a file name is remembered but adds no entry,
    // except for 700, which is listed as GENERIC.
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

// Returns how many sections were deleted. All paths are gathered before the first change, so a
// path that does not fit leaves the document untouched.
int StripComDelete(zdoc_tag* doc, zview_tag* view, const char* itemref, int repeats) {
  zitemtree* component = componentsectionof(doc, itemref);
  if (component == nullptr) return 0;
  std::vector<zrepeat> records;
  if (!componentrecords(doc, component, repeats, &records)) return 0;
  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  isetcurrdocview(doc, view);
  // If the caller already has an undo step open, the changes join it, and the caller closes it.
  const bool ownstep = doc->undo.stepopen == 0;
  if (ownstep) {
    beginundostep(doc);
    openundostep(doc);
  }
  int count = 0;
  for (const zrepeat& r : records) {
    zitemtree* s = resolvepath(doc, r.path);
    // A path may lead nowhere by now, for instance when the section lay inside one that has just
    // been deleted.
    if (s == nullptr) continue;
    zitemtree* parent = s->header->parentnode;
    if (parent == nullptr) continue;
    // The old state is saved first, then the reference lines are handed on while the component
    // still exists, and only then is it deleted.
    undosaverangein(nullptr, doc, parent, s->firstnum, s->firstnum);
    handoveralign(doc, s);
    deleteitembynum(parent, s->firstnum);
    undorecordrangein(nullptr, doc, parent, 0, 0);
    ++count;
  }
  if (ownstep) endundostep(doc);
  isetcurrdocview(keepdoc, keepview);
  return count;
}

// Mode 1 turns about the point, mode 2 shifts by the distance in the point's direction, and other
// modes turn about the origin and then shift by the point. Mode 3 applies this last transform to a
// copy and leaves the component in place. Returns the number of sections moved or made.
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
    // The point is a direction here: (3, 4) with distance 10 gives a shift of (6, 8). A zero
    // vector has no direction and leaves the identity.
    if (len > 0) t = ztransform_tag{distance * point->x / len, distance * point->y / len, 1, 0, 0, 1};
  } else if (mode == 1) {
    // The point is carried to the origin, the turn applied there, and the point carried back, so
    // it stays fixed.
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
  // For each repeat its transform is undone, the move applied and the transform put back. On a
  // repeat turned by 180 degrees a shift of (1, 0) thus arrives as (-1, 0), and all one-ups stay
  // alike.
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
      // Only the content is exchanged, so the section's reference remains valid after the move.
      replacecontent(sec, copy);
      updateancestors(sec);
      undorecordrangein(nullptr, doc, parent, sec->firstnum, sec->firstnum);
    } else {
      // The copy goes behind the last member of the same parent. If no number is left, it is
      // dropped and not counted.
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
      // The transformed tree gives up its members to the new section, which has its own name and
      // number; what is left of it is deleted.
      takemembers(copy, &fresh, &n);
      putmembers(made, fresh, n);
      ideletetree_impl(&copy);
      ijointree_impl(made, parent);
      undorecordrangein(nullptr, doc, parent, number, number);
      // The reference returned is that of the copy made from the component itself, not of those on
      // other one-ups. The number is written in hundredths, so 1250 appears as 12.50.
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

// The origin comes from the reference lines or, failing these, from marks derived from the other
// lines; as a last resort it is the middle of the lower edge of the box. An existing section gives
// 1 even when none of this applies and the point stays (0, 0).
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

// Returns 0 when the reference lies in no component, 1 when there is a lower hole at the
// component's origin, and 2 when there is none. Either output may be null.
int StripComItemref(zdoc_tag* doc, const char* itemref, int innermost, char* path, char* refout) {
  if (path != nullptr) path[0] = '\0';
  if (refout != nullptr) refout[0] = '\0';
  zitemtree* section = componentsectionof(doc, itemref);
  zitemtree* component = nullptr;
  // Climbs from the section to the root. With innermost set the first component met is taken,
  // otherwise the last, which is the outermost.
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
  // The component found may be an outer one, so a reference to it is built anew for StripComOrigin
  // instead of using the one passed in.
  std::snprintf(selfref, sizeof selfref, "(%s,%4.2f)", parent, component->firstnum * 0.01);
  StripComOrigin(doc, selfref, &origin);
  return findlowerholeat(doc, origin, kGuideRadius) != nullptr ? 1 : 2;
}

// Gives the result of StripComItemref for the outermost component around the item, and 0 as well
// when the environment is incomplete or the path does not fit.
int componentkind(const zenviron* env, int itemnum) {
  if (env == nullptr || env->node == nullptr || env->document == nullptr) return 0;
  char path[kComponentPathSize];
  if (!componentpath(env->node, path)) return 0;
  char ref[kComponentRefSize];
  std::snprintf(ref, sizeof ref, "(%s,%4.2f)", path, itemnum * 0.01);
  return StripComItemref(env->document, ref, 0, nullptr, nullptr);
}

// Passes the reference lines of a sub-component about to be removed on to a sibling, so that the
// component around it keeps them. Must be called while the component is still in the tree; it does
// nothing unless the parent is itself of class 701 to 799.
void handoveralign(zdoc_tag* doc, zitemtree* component) {
  if (component == nullptr || component->header == nullptr) return;
  zitemtree* parent = component->header->parentnode;
  if (parent == nullptr || parent->header == nullptr || !issubcomponentclass(parent->header->classcode)) return;
  zitemtree* heir = nullptr;
  foreachsectionentry(parent, [&](zitemtree* n) {
    // Each match replaces the one before, so the last sibling of a fitting class inherits.
    if (n != component && iscomponent(n) && issubcomponentclass(n->header->classcode)) heir = n;
  });
  if (heir == nullptr) return;
  std::vector<zcoord_tag> kept;
  midpointsof(parent, component, &kept);
  std::vector<zitem*> lines = linesof(component, 203);
  std::vector<zitem*> handed;
  for (zitem* l : lines) {
    const zcoord_tag a = startof(l), b = endof(l);
    const zcoord_tag m{0.5f * (a.x + b.x), 0.5f * (a.y + b.y)};
    bool held = false;
    // A line whose middle coincides with that of a reference line remaining elsewhere in the
    // parent is already represented, so its copy is dropped.
    for (const zcoord_tag& k : kept) held = held || samepoint(k, m, kSame);
    if (held) ideleteitem_impl(&l);
    else handed.push_back(l);
  }
  if (handed.empty()) return;
  zitemtree* align = nullptr;
  foreachsectionentry(heir, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF && n->header != nullptr && nameof(n) == "ALIGN") align = n;
  });
  // A missing ALIGN section is created behind the heir's last member. An existing one is saved for
  // undo before lines are added; a new one has no earlier state to save.
  if (align == nullptr) {
    const int number = lastitemnum(heir) + 1;
    if (number > kMaxItemNumber) {
      freelines(handed);
      return;
    }
    align = newnamedtreenode("ALIGN");
    align->firstnum = align->lastnum = static_cast<int16_t>(number);
    align->header->classcode = 99;
    ijointree_impl(align, heir);
    updateancestors(align);
  } else {
    undosaverangein(nullptr, doc, heir, align->firstnum, align->firstnum);
  }
  // The lines end at number 30000, the last number an item may have, so
  // that several of them all find room; they follow any lines already
  // there.
  int number = std::max(kMaxItemNumber - static_cast<int>(handed.size()) + 1, lastitemnum(align) + 1);
  // Two lines for an ALIGN section with lower numbers get 29999 and 30000. If its lines already
  // reach 30000, the next number is beyond the limit and the line is freed instead of added.
  for (zitem* l : handed) {
    if (number > kMaxItemNumber) {
      ideleteitem_impl(&l);
      continue;
    }
    static_cast<zitemhdr*>(l)->itemnum = static_cast<uint16_t>(number++);
    additemnode(doc, l, align, nullptr);
  }
  updateancestors(align);
  undorecordrangein(nullptr, doc, heir, align->firstnum, align->firstnum);
}

// Sorts the components of a class into groups that one fitted placement can serve: same direction,
// strip inserts of the same size and outline, and the same place within the insert. Each copy
// carries its shift from the group's first member. Returns the number of groups, 0 when MSTRIP or
// FSTRIP is absent.
int componentgroups(zdoc_tag* doc, int cls, std::vector<std::vector<zcomponentcopy>>* groups) {
  groups->clear();
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* mstrip = findsubsection(doc->rootsection, "MSTRIP");
  zitemtree* fstrip = findsubsection(doc->rootsection, "FSTRIP");
  clearmsg();
  if (mstrip == nullptr || fstrip == nullptr) return 0;
  struct zplaced {
    zitemtree* insert;
    zcoord_tag origin;
    ztransform_tag placement;
  };
  // Runs parallel to groups: firsts[g] describes the first member of group g, against which later
  // components are compared, so both must grow together.
  std::vector<zplaced> firsts;
  std::vector<zitemtree*> stack{mstrip};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    std::vector<zitemtree*> here;
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF && n->header != nullptr && n->header->placement == nullptr) here.push_back(n);
    });
    // Pushed in reverse so that sections are taken from the stack in their stored order.
    for (auto it = here.rbegin(); it != here.rend(); ++it) stack.push_back(*it);
    for (zitemtree* n : here) {
      if (n->header->classcode != cls) continue;
      zcomponentcopy copy{};
      if (!componentpath(n, copy.path)) continue;
      zplaced p{};
      componentplacement(n, &p.origin, &p.placement);
      p.insert = findlowerholeat(doc, p.origin, kGuideRadius);
      clearmsg();
      bool placed = false;
      for (size_t g = 0; g < firsts.size() && !placed; ++g) {
        const zplaced& f = firsts[g];
        // The first column of the transform is the direction of the component's x axis.
        if (std::fabs(f.placement.m11 - p.placement.m11) > 1e-5f ||
            std::fabs(f.placement.m21 - p.placement.m21) > 1e-5f)
          continue;
        // A component over no insert has nothing to be compared by and always starts a group of
        // its own.
        if (f.insert == nullptr || p.insert == nullptr) continue;
        const zsize_tag& a = f.insert->extent;
        const zsize_tag& b = p.insert->extent;
        if (std::fabs((a.xmax - a.xmin) - (b.xmax - b.xmin)) > 0.01f ||
            std::fabs((a.ymax - a.ymin) - (b.ymax - b.ymin)) > 0.01f)
          continue;
        // The origins are compared relative to the lower left corner of each insert, so that
        // copies elsewhere in the layout can match.
        if (std::fabs((f.origin.x - a.xmin) - (p.origin.x - b.xmin)) > kSame ||
            std::fabs((f.origin.y - a.ymin) - (p.origin.y - b.ymin)) > kSame)
          continue;
        const float dx = b.xmin - a.xmin, dy = b.ymin - a.ymin;
        // Boxes can agree where shapes do not, so the outlines are compared line by line after the
        // shift. For inserts starting at x = 10 and x = 40 the shift dx is 30.
        if (!linesagree(f.insert, p.insert, ztransform_tag{dx, dy, 1, 0, 0, 1})) continue;
        copy.transform = ztransform_tag{dx, dy, 1, 0, 0, 1};
        (*groups)[g].push_back(copy);
        placed = true;
      }
      if (placed) continue;
      copy.transform = ztransform_tag{0, 0, 1, 0, 0, 1};
      firsts.push_back(p);
      groups->push_back({copy});
    }
  }
  return static_cast<int>(groups->size());
}

namespace {

// Copies of the design's items carried by the transform.
zitem* placeddesign(const std::vector<zitem*>& design, const ztransform_tag& t) {
  zitem* list = nullptr;
  for (const zitem* i : design) {
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditem(&list, c);
  }
  return itransitemlist_impl(&t, list);
}

// The design's line items in its component frame (origin at its reference
// line, x along it), moved so that the footprint is centred on x = 0; the
// footprint's width out (0 without one) and its reference height: how far
// the reference line lies above the footprint's lowest point (0 without a
// footprint).
bool designinframe(zdoc_tag* design, std::vector<zitem*>* out, float* width, float* height) {
  std::vector<zitem*> all = linesof(design->rootsection, -1);
  if (all.empty()) return false;
  zitem* marks = nullptr;
  zitem* others = nullptr;
  for (const zitem* i : all) {
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditem(static_cast<const zitemhdr*>(i)->typecode == 203 ? &marks : &others, c);
  }
  // Marks are derived from the other lines only if the design has no reference line of its own,
  // and are kept apart so that each list is freed once.
  zitem* made = marks != nullptr ? nullptr : componentlowermarks(others);
  zcoord_tag point{};
  ztransform_tag frame{0, 0, 1, 0, 0, 1};
  componentframe(marks != nullptr ? marks : made, others, &point, &frame);
  zsize_tag mark{};
  clearextent(&mark);
  if (marks != nullptr || made != nullptr) {
    // A copy is carried into the frame to measure how high the reference line lies there.
    zitem* placed = icopyitemlist_impl(marks != nullptr ? marks : made, nullptr);
    placed = itransitemlist_impl(&frame, placed);
    itemlistextent(placed, &mark);
    idelitemlist_impl(&placed);
  }
  idelitemlist_impl(&marks);
  idelitemlist_impl(&others);
  idelitemlist_impl(&made);
  zsize_tag foot{};
  clearextent(&foot);
  for (zitem*& i : all) {
    i = itransitemlist_impl(&frame, i);
    if (static_cast<const zitemhdr*>(i)->typecode != 190 || itemlength(i) < kSame) continue;
    zsize_tag e{};
    iitemextent_impl(i, &e);
    foot.xmin = std::fmin(foot.xmin, e.xmin);
    foot.xmax = std::fmax(foot.xmax, e.xmax);
    foot.ymin = std::fmin(foot.ymin, e.ymin);
  }
  *width = 0;
  *height = 0;
  // After clearextent the maximum lies below the minimum, so this test fails without a footprint
  // and both values stay 0. A reference line at y = 0 over a footprint reaching down to -0.25
  // gives a height of 0.25.
  if (foot.xmax >= foot.xmin) *height = (isextentempty(&mark) ? 0.0f : mark.ymin) - foot.ymin;
  if (foot.xmax >= foot.xmin) {
    // A footprint from x = 1 to x = 5 is shifted by -3 to lie from -2 to 2 and has width 4. All
    // items move along, not just the footprint.
    const ztransform_tag centre{-0.5f * (foot.xmin + foot.xmax), 0, 1, 0, 0, 1};
    for (zitem*& i : all) i = itransitemlist_impl(&centre, i);
    *width = foot.xmax - foot.xmin;
  }
  *out = all;
  return true;
}

// The half width of the component's footprint in its own frame (0
// without one).
float footprinthalfwidth(zitemtree* component, const ztransform_tag& place) {
  // Measuring happens after carrying the lines back into the component's frame; in the document a
  // turned footprint would give the width of its box instead.
  const ztransform_tag into = invertedtrans(place);
  zitem* items = sectiontreelines(component);
  zsize_tag e{};
  clearextent(&e);
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (static_cast<const zitemhdr*>(i)->typecode != 190 || itemlength(i) < kSame) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    c = itransitemlist_impl(&into, c);
    zsize_tag ce{};
    iitemextent_impl(c, &ce);
    idelitemlist_impl(&c);
    e.xmin = std::fmin(e.xmin, ce.xmin);
    e.xmax = std::fmax(e.xmax, ce.xmax);
  }
  idelitemlist_impl(&items);
  return e.xmax >= e.xmin ? 0.5f * (e.xmax - e.xmin) : 0.0f;
}

// The new design's placement in the strip insert under the old origin:
// set on the candidate segment the origin snaps to (within the old
// footprint's half width), its lower corner on the segment's start and its
// reference line the reference height above the footprint's bottom;
// otherwise the old placement turned about the origin to fit the footprint
// into the insert. Without an insert the old placement stays.
ztransform_tag fittedplacement(zdoc_tag* doc, zitemtree* old, const std::vector<zitem*>& items, float width,
                               float height, zcoord_tag at, ztransform_tag place) {
  const float halfwidth = footprinthalfwidth(old, place);
  // The old footprint's half width is the search radius, with 0.005 as the least, so that a
  // component without a footprint can still find its insert.
  zitemtree* insert = findlowerholeat(doc, at, std::fmax(halfwidth, 0.005f));
  clearmsg();
  if (insert == nullptr || width <= 0) return place;
  zitem* foot = nullptr;
  for (const zitem* i : items) {
    if (static_cast<const zitemhdr*>(i)->typecode != 190) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditem(&foot, c);
  }
  zitem* outline = getelementoutline(insert);
  clearmsg();
  if (outline != nullptr && foot != nullptr && halfwidth > 0) {
    int vertical = 0;
    float half = 0;
    zcoord_tag corner{}, opposite{};
    std::vector<zcoord_tag> starts(kMaxCandidates), directions(kMaxCandidates);
    std::vector<float> lengths(kMaxCandidates);
    const int n = componentcandidates(outline, foot, &vertical, &half, &corner, &opposite, starts.data(),
                                      directions.data(), lengths.data());
    zcoord_tag start{}, along{};
    float length = 0;
    if (n > 0 && snapcandidate(starts.data(), directions.data(), lengths.data(), n, half, at, halfwidth, &start,
                               &along, &length) != 0) {
      // The candidate's direction gives the turn, less a quarter turn when the candidates are
      // counted as vertical.
      const float a = std::atan2(along.y, along.x) - (vertical != 0 ? kHalfPi : 0.0f);
      const float ca = std::cos(a), sa = std::sin(a);
      const zcoord_tag k{corner.x, half - height};
      idelitemlist_impl(&outline);
      idelitemlist_impl(&foot);
      // The translation is the start of the segment minus the turned point k, so the placement
      // carries k exactly onto that start.
      return ztransform_tag{start.x - (ca * k.x - sa * k.y), start.y - (sa * k.x + ca * k.y), ca, -sa, sa, ca};
    }
  }
  idelitemlist_impl(&outline);
  const ztransform_tag into = invertedtrans(place);
  // The insert is brought into the component's frame, where the origin is (0, 0), so the fitted
  // angle is a turn about the component's origin.
  zitem* guide = itransitemlist_impl(&into, sectiontreelines(insert));
  zitem* stretch = guidestretch(guide, width);
  float angle = 0;
  if (stretch != nullptr && foot != nullptr && bestfitangle(stretch, foot, &angle) > 0 && angle != 0) {
    ztransform_tag turn{};
    rotationabout(std::cos(angle), std::sin(angle), zcoord_tag{0, 0}, &turn);
    // The turn is applied first, in the component's frame, and the old placement after it. A
    // fitted angle of 0 leaves the placement as it was.
    place = composedtrans(turn, place);
  }
  idelitemlist_impl(&guide);
  idelitemlist_impl(&stretch);
  idelitemlist_impl(&foot);
  return place;
}

}  // namespace

// Replaces the component, with its repeats or with all components of its class, by the design in
// the file. Sections keep their name and number. Returns how many were replaced, and 0 with the
// document unchanged when the reference, the paths or the design cannot be used.
int StripComReplace(zdoc_tag* doc, zview_tag* view, const char* itemref, int all, int repeats, const char* file) {
  zitemtree* component = componentsectionof(doc, itemref);
  if (component == nullptr || file == nullptr || file[0] == '\0') return 0;
  zcoord_tag origin{};
  ztransform_tag oldplace{};
  if (!componentplacement(component, &origin, &oldplace)) return 0;
  // The class is noted now, since the component's node may be gone once replacing has begun.
  const int cls = component->header->classcode;
  // The targets: groups of members, each member's transform from the
  // group's first, whose placement the whole group takes.
  std::vector<std::vector<zcomponentcopy>> targets;
  if (all != 0) {
    if (componentgroups(doc, cls, &targets) == 0) return 0;
  } else {
    std::vector<zrepeat> records;
    if (!componentrecords(doc, component, repeats, &records)) return 0;
    std::vector<zcomponentcopy> one;
    for (const zrepeat& r : records) {
      zcomponentcopy c{};
      c.transform = r.transform;
      std::memcpy(c.path, r.path.c_str(), r.path.size() + 1);
      // The component itself must come first, because the placement of the whole group is fitted
      // on its first member.
      if (isidentity(r.transform)) one.insert(one.begin(), c);
      else one.push_back(c);
    }
    targets.push_back(one);
  }
  zdoc_tag* design = opendesigndoc(view, file, nullptr);
  if (design == nullptr) return 0;
  std::vector<char> base(std::strlen(file) + 1);
  std::memcpy(base.data(), file, base.size());
  // The file name without directory and extension is the name under which the class is registered.
  stripdirectory(base.data());
  std::vector<char> name(base.size() + 1);
  stripdocext(base.data(), name.data());
  std::vector<zitem*> items;
  float width = 0;
  float height = 0;
  // The items taken from the design are copies, so the design document can be destroyed before
  // they are placed.
  const bool usable = design->rootsection != nullptr && designinframe(design, &items, &width, &height);
  destroydoc(design);
  std::free(design);
  if (!usable) return 0;

  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  bool opened = false;
  bool ownstep = false;
  int16_t newclass = static_cast<int16_t>(cls);
  int count = 0;
  for (const std::vector<zcomponentcopy>& group : targets) {
    if (group.empty()) continue;
    zitemtree* first = resolvepath(doc, group[0].path);
    if (first == nullptr) continue;
    zcoord_tag at{};
    ztransform_tag place{};
    componentplacement(first, &at, &place);
    // The fit is worked out once, while the group's first component still exists, and the other
    // members take it over through their transforms.
    place = fittedplacement(doc, first, items, width, height, at, place);
    for (const zcomponentcopy& member : group) {
      zitemtree* sec = resolvepath(doc, member.path);
      if (sec == nullptr || sec->header == nullptr || sec->header->parentnode == nullptr) continue;
      // The view is switched, the undo step opened and the class registered at the first section
      // that is really replaced, so a run without any leaves no empty step behind.
      if (!opened) {
        isetcurrdocview(doc, view);
        ownstep = doc->undo.stepopen == 0;
        if (ownstep) {
          beginundostep(doc);
          openundostep(doc);
        }
        // The design's class, registered under its name when new.
        const int k = componentclassof(doc, name.data());
        clearmsg();
        // If the class cannot be obtained, the new sections keep the class of the old component.
        if (k > 0) newclass = static_cast<int16_t>(kClassPlainElement + k);
        opened = true;
      }
      zitemtree* parent = sec->header->parentnode;
      const std::string oldname = nameof(sec);
      const int number = sec->firstnum;
      // Name and number are read above because the node goes with deleteitembynum. As in deleting,
      // the old state is saved and the reference lines handed on before that.
      undosaverangein(nullptr, doc, parent, number, number);
      handoveralign(doc, sec);
      deleteitembynum(parent, number);
      zitemtree* made = newnamedtreenode(oldname.c_str());
      made->firstnum = made->lastnum = static_cast<int16_t>(number);
      made->header->classcode = newclass;
      // The placement carries the design to the group's first member, and the member's transform
      // carries it on from there.
      zitem* list = placeddesign(items, composedtrans(place, member.transform));
      int n = 0;
      while (list != nullptr) {
        zitem* i = list;
        // The next item is fetched and the link cut before the item is handed to the tree. The
        // items are numbered from 1 in the design's order.
        list = list->next;
        i->next = nullptr;
        static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(++n);
        additemnode(doc, i, made, nullptr);
      }
      ijointree_impl(made, parent);
      updateancestors(made);
      undorecordrangein(nullptr, doc, parent, number, number);
      ++count;
    }
  }
  freelines(items);
  // The earlier document and view are brought back only if they were switched.
  if (opened) {
    if (ownstep) endundostep(doc);
    isetcurrdocview(keepdoc, keepview);
  }
  return count;
}
