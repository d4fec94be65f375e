// The conversion report: a flat design turned into a fresh 3D document and
// what came of it described one line per result, error item, design, face,
// fill, label, fold, vertex and face section, so that a test can look for
// the lines it expects.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/fold/boardsection.h"
#include "core/fold/boardtexture.h"
#include "core/fold/closurepanels.h"
#include "core/fold/conversion3d.h"
#include "core/fold/designpieces.h"
#include "core/fold/foldcorners.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/facefills.h"
#include "core/fold/foldrecords.h"
#include "core/fold/longitems.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace convreport {

inline std::string f4(float v) {
  // The largest float has 39 digits before the point; with sign, point, four decimals and the
  // ending zero it needs 46 characters, so 64 are enough.
  char b[64];
  std::snprintf(b, sizeof b, "%.4f", static_cast<double>(v));
  return b;
}

inline float readsetting(zdoc_tag* d, const char* name, float fallback) {
  float v = fallback;
  // A missing variable, a failed read and an infinite or NaN value all end in the fallback. It is
  // assigned again here because the read may already have written to v.
  if (!varexists(d, name) || getrealvarbyname(d, name, &v) == 0 || !std::isfinite(v)) v = fallback;
  // Drops any message the lookup left, so that an absent setting doesn't show up later as an
  // error.
  clearmsg();
  return v;
}

inline void errorlines(std::ostringstream& o, const char* list, const zitem* items) {
  for (const zitem* i = items; i != nullptr; i = i->next) {
    // The cast below holds for line items only, so other kinds are passed over and don't appear in
    // the report.
    if (i->type != ITEM_LINE) continue;
    const zlineitem* l = static_cast<const zlineitem*>(i);
    const zgeomline& g = l->geom;
    o << "error " << list << ' ' << l->typecode << ' ' << f4(g.startx) << ' ' << f4(g.starty) << ' ' << f4(g.endx)
      << ' ' << f4(g.endy) << ' ' << f4(g.radius) << ' ' << f4(g.centrex) << ' ' << f4(g.centrey) << '\n';
  }
}

inline std::string secname(const zitemtree* n) {
  // The name is a fixed-length field that need not end in a zero, so its size is given outright
  // and the padding of blanks or zeros is stripped afterwards. A name of padding alone becomes an
  // empty string. The header must not be null; callers check that.
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

inline void sectionlines(std::ostringstream& o, zitemtree* section, const std::string& path) {
  foreachsectionentry(section, [&](zitemtree* n) {
    // A leaf or a node without a header prints nothing and isn't descended into. For the others
    // the path grows by one name per level: a section A under UNFOLDED prints as UNFOLDED:A, ahead
    // of its own subsections.
    if (n->kind == TREE_LEAF || n->header == nullptr) return;
    const std::string p = path + ":" + secname(n);
    o << "section " << p << ' ' << n->firstnum << '\n';
    sectionlines(o, n, p);
  });
}

inline int position(const zfolddesign* d, const zfoldface* f) {
  // Places count from 1, which leaves 0 for a null face or one that isn't in this design, such as
  // the open side of a fold.
  int k = 0;
  for (const zfoldface* x = d->facelist; x != nullptr; x = x->next) {
    ++k;
    if (x == f) return k;
  }
  return 0;
}

// Converts the design into a fresh 3D document and describes the outcome.
inline std::string convertreport(zdoc_tag* flat) {
  zdoc_tag* doc3d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc3d);
  newfolddocument(doc3d, false);
  new3dstate(&doc3d->foldmodel);
  // With nothing set in the flat document the four settings are 1.5625, 3.5625, 8 and 0.5; the
  // second always follows the first at a distance of 2.
  const float fixgap = readsetting(flat, "FOLDA.FIXGAP", 1.5625f);
  float settings[4] = {fixgap, fixgap + 2.0f, readsetting(flat, "FOLDA.EXTCR", 8.0f),
                       readsetting(flat, "FOLDA.TRES", 0.5f)};
  int code = 0, images = 0;
  char partflag = 0;
  zitem* all = nullptr;
  zitem* r24 = nullptr;
  zitem* r3 = nullptr;
  // The caller's current document is kept here and must be put back before doc3d is freed, or the
  // current document would point at released memory.
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc3d);
  clearmsg();
  zfolddesign* first = iaddunfolded_impl(doc3d, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &code, &all, &r24,
                                         &r3, &partflag, &images);
  clearmsg();
  // A design that asks for a dimple percentage has it set on every new
  // design, selected for the setter.
  if (varexists(flat, "DIMPLE") && doc3d->foldmodel != nullptr) {
    const float dimple = readsetting(flat, "DIMPLE", 0.0f);
    // The tail is the link to fill next, first the list's head and then the next field of the
    // newest node, so the selection keeps the order of the designs.
    zselnode3d** tail = &doc3d->foldmodel->designselection;
    for (zfolddesign* d = first; d != nullptr; d = d->next) {
      zselnode3d* node = newselnode();
      node->design = d;
      *tail = node;
      tail = &node->next;
    }
    // The cast cuts off decimals: a DIMPLE of 12.9 is set as 12.
    iSetDimplePercent_impl(doc3d, static_cast<int>(dimple));
    freesellist(&doc3d->foldmodel->designselection);
  }
  clearmsg();
  std::ostringstream o;
  int n = 0;
  // Counted ahead of the main loop because the result line comes before the first design line.
  for (zfolddesign* d = first; d != nullptr; d = d->next) ++n;
  o << "result " << code << " designs " << n << " partflag " << (partflag != 0 ? 1 : 0) << '\n';
  errorlines(o, "all", all);
  errorlines(o, "r24", r24);
  errorlines(o, "r3", r3);
  int k = 0;
  for (zfolddesign* d = first; d != nullptr; d = d->next) {
    ++k;
    int faces = 0, folds = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) ++faces;
    // Folds are chained through masterlink, not through a next field as faces are.
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++folds;
    char colours[64];
    std::snprintf(colours, sizeof colours, "outside %06X inside %06X", d->outside.diffuse, d->inside.diffuse);
    o << "design " << k << " faces " << faces << " folds " << folds << " nofolds " << d->nofolds << " caliper "
      << f4(d->caliper()) << " insideloss " << f4(d->allowance()) << " grain " << d->grain << " flute \""
      << d->flutecode << "\" " << colours << '\n';
    // The pieces its tear lines part it into, largest first.
    o << "pieces " << d->npieces;
    for (int q = 0; q < d->npieces && d->pieces != nullptr; ++q) o << ' ' << f4(piecearea(d->pieces[q]));
    o << '\n';
    for (const zitem* l = d->longitems; l != nullptr; l = l->next) o << "long \"" << gettextitemstr(l) << "\"\n";
    int fk = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      ++fk;
      // The face normal is the negated image of the z axis, so an unturned face reports 0 0 -1.
      // Adding 0.0f turns a negative zero into a plain one; otherwise the text would read -0.0000
      // and an expected line would not match.
      const zmatrix3d& m = f->facetransform;
      o << "face " << fk << " area " << f4(calcchainarea(f->outlineitems)) << " length "
        << f4(listlength(f->outlineitems)) << " items " << countlist(f->outlineitems) << " hole " << f->hole
        << " multiloop " << f->multiloop << " normal " << f4(-m.m[6] + 0.0f) << ' ' << f4(-m.m[7] + 0.0f) << ' '
        << f4(-m.m[8] + 0.0f) << '\n';
    }
    // Numbering starts over for each pass along the faces, so a number in a line or fill entry
    // means the same face as in the face entries.
    fk = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      ++fk;
      for (const zitem* i = f->insidelines; i != nullptr; i = i->next) {
        if (i->type != ITEM_LINE) continue;
        const zlineitem* l = static_cast<const zlineitem*>(i);
        o << "line " << fk << ' ' << l->typecode << ' ' << f4(l->geom.startx) << ' ' << f4(l->geom.starty) << ' '
          << f4(l->geom.endx) << ' ' << f4(l->geom.endy) << '\n';
      }
    }
    fk = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      ++fk;
      for (int side = 0; side < 2; ++side) {
        zfillgroupinfo g[64];
        // The array has room for 64 groups. The cap keeps the loop below inside it should the
        // returned count be larger.
        const int ng = std::min(listfillgroups(side == 0 ? f->printitems : f->backprintitems, g, 64), 64);
        for (int q = 0; q < ng; ++q)
          o << "fill " << fk << ' ' << (side == 0 ? "print" : "backprint") << ' ' << g[q].name << ' ' << g[q].number
            << ' ' << g[q].cls << '\n';
      }
    }
    for (const zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      // Stays 0 when the mate's fold is not in the design's list, in the same way as position()
      // does for a face.
      int fold = 0, at = 0;
      for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
        ++at;
        if (f == m->fold) fold = at;
      }
      o << "label " << position(d, m->face) << ' ' << fold << ' ' << m->engaged << " \""
        << gettextitemstr(m->items3) << "\"\n";
    }
    int gk = 0;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      ++gk;
      // A fold without items is reported with length 0 instead of being measured.
      const float len = f->items != nullptr ? listlength(f->items) : 0.0f;
      o << "fold " << gk << " kind " << f->foldkind << " start " << f4(f->start[0]) << ' ' << f4(f->start[1])
        << " end " << f4(f->end[0]) << ' ' << f4(f->end[1]) << " length " << f4(len) << " faces "
        << position(d, f->firstface) << ' ' << position(d, f->secondface) << " angle " << f4(f->angle) << " hidden "
        << f->hidden << " name \"" << (f->name != nullptr ? f->name : "") << "\"\n";
    }
    zfoldvertex corners[kMaxFoldVertices];
    const int ncorners = groupfoldvertices(d, corners);
    o << "vertices " << ncorners << '\n';
    for (int c = 0; c < ncorners; ++c) {
      o << "vertex " << corners[c].count << ' ' << corners[c].recorded << ' ' << f4(corners[c].point[0]) << ' '
        << f4(corners[c].point[1]);
      // The count and the number recorded are printed separately, and only recorded angles are
      // read, as a vertex may count more folds than it has angles for.
      for (int a = 0; a < corners[c].recorded; ++a) o << ' ' << f4(corners[c].angle[a]);
      o << '\n';
    }
    zclosure closure;
    findclosure(doc3d, d, 0, &closure);
    o << "closure " << closure.style << ' ' << closure.npanels << '\n';
    // This tree belongs to the report and is deleted once its section names are printed, within
    // the same pass.
    zitemtree* crosssection = flutesection(doc3d, d);
    o << "crosssection liners " << d->board.nliners;
    // The full count is printed before this, but at most five liner calipers follow it; mediums
    // and flutes stop at four.
    for (int c = 0; c < std::min<int>(d->board.nliners, 5); ++c) o << ' ' << f4(d->board.liners[c].caliper);
    o << " mediums " << d->board.nmediums;
    for (int c = 0; c < std::min<int>(d->board.nmediums, 4); ++c) o << ' ' << f4(d->board.mediums[c].caliper);
    o << " flutes";
    for (int c = 0; c < std::min<int>(d->board.nmediums, 4); ++c)
      o << ' ' << f4(d->board.flutes[c].height) << ' ' << f4(d->board.flutes[c].pitch);
    o << " sections";
    // Lists the top level only, without going down into the sections as sectionlines() does.
    foreachsectionentry(crosssection, [&](zitemtree* n) {
      if (n->header != nullptr) o << ' ' << secname(n);
    });
    o << '\n';
    ideletetree_impl(&crosssection);
    o << "dimple " << d->dimple << " get " << iGetDimplePercent_impl(doc3d) << '\n';
  }
  // Printed once after the designs, since the unfolded section belongs to the document and not to
  // one design.
  if (zitemtree* u = doc3d->foldmodel != nullptr ? doc3d->foldmodel->unfoldedsection : nullptr) sectionlines(o, u, "UNFOLDED");
  // The three error lists were handed out by the conversion and are released here, after their
  // lines are written.
  idelitemlist_impl(&all);
  idelitemlist_impl(&r24);
  idelitemlist_impl(&r3);
  // Has to come before the document is freed. The report text lives in the stream, so it can still
  // be returned afterwards.
  setcurdoc(saved);
  freedoc(doc3d);
  std::free(doc3d);
  clearmsg();
  return o.str();
}

}  // namespace convreport
