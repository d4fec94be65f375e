// Congruent sections and placement records: CONGSEC and BEGINCONG hand the
// finding of congruent shapes to the loop engine, MATCHSEC tells which
// source sub-section encloses each working sub-section, REPLACE puts copies
// of a section in place of marker lines.
#include "core/ws/congruence.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/cmds/edithelpers.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/congruentsections.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/handlers.h"
#include "korvid/context.h"
#include "korvid/refresh.h"

namespace {

constexpr int kSectionNameSize = 10;

std::string trimmed(const char* name10) {
  std::string s(name10, kSectionNameSize);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void setreal(zdoc_tag* doc, const std::string& name, float v) {
  setrealvarbyname(doc, name.c_str(), v);
  clearmsg();
}

void settext(zdoc_tag* doc, const std::string& name, const std::string& v) {
  settextvarbyname(doc, name.c_str(), v.c_str());
  clearmsg();
}

void clearrecord(zdoc_tag* doc, const std::string& record) {
  deletevarbyname(doc, record.c_str());
  clearmsg();
  definevarbyname(doc, record.c_str());
  clearmsg();
}

void writeplacement(zdoc_tag* doc, const std::string& rec, const ztransform_tag* t) {
  const zplacementvalues p = placementof(t, getdocunitscale());
  setreal(doc, rec + "BYX", p.byx);
  setreal(doc, rec + "BYY", p.byy);
  setreal(doc, rec + "ROTATE", p.rotate);
  settext(doc, rec + "NEG$", p.negated ? "NEG X" : "");
}

std::string recordtext(const zvarname* name) {
  static char text[kCmdTextSize + 1];
  int end = 0;
  formatvarname(name, 1, &end, text);
  return std::string(text, static_cast<size_t>(end > 0 ? end : 0));
}

bool isinclude(const zitemtree* n) {
  return n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr);
}

// The direct content of a section in number order.
template <class F>
void forcontent(zitemtree* section, F fn) {
  std::vector<zitemtree*> stack;
  if (section == nullptr || section->kind == TREE_LEAF) return;
  if (section->right != nullptr) stack.push_back(section->right);
  if (section->left != nullptr) stack.push_back(section->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n->kind == TREE_LEAF || n->header != nullptr) {
      if (n->kind == TREE_LEAF && n->item == nullptr) continue;
      fn(n);
      continue;
    }
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
}

void outlineitems(zitemtree* section, zitem** head, zitem** tail) {
  forcontent(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item->type != ITEM_LINE && n->item->type != ITEM_BEZIER) return;
      zitem* c = icopyitem_impl(n->item);
      c->next = nullptr;
      if (*tail != nullptr) (*tail)->next = c;
      else *head = c;
      *tail = c;
      return;
    }
    if (!isinclude(n)) outlineitems(n, head, tail);
  });
}

// A record per direct sub-section holding the lines, arcs and Beziers in it.
zholesec* subsectionrecords(zitemtree* section) {
  zholesec* list = nullptr;
  zholesec** link = &list;
  forcontent(section, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    zholesec* r = allocholesec();
    r->section = n;
    std::memcpy(r->sectionname, n->header->name, kSectionNameSize);
    zitem* tail = nullptr;
    if (!isinclude(n)) outlineitems(n, &r->items, &tail);
    *link = r;
    link = &r->next;
  });
  return list;
}

bool strictoverlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

zcongsettings begincongoptions() {
  zcongsettings o{};
  o.rotate = haskey(KEY_ROTATE) || haskey(KEY_NEGATE) ? 1 : 0;
  o.mirror = haskey(KEY_NEGATE) ? 1 : 0;
  // CHECK compares the rule types and nicks as well as the shapes.
  o.depth = haskey(KEY_CHECK) ? 2 : 0;
  o.plainmirror = 0;
  o.tolerance = 0.005f;
  return o;
}

}  // namespace

zplacementvalues placementof(const ztransform_tag* t, float unitscale) {
  zplacementvalues p{};
  const double unit = unitscale != 0.0f ? unitscale : 1.0f;
  p.byx = static_cast<float>(t->tx / unit);
  p.byy = static_cast<float>(t->ty / unit);
  const double m1 = t->m11, m2 = t->m12, m3 = t->m21, m4 = t->m22;
  const double s = m4 * m1 - m2 * m3 > 0.0 ? 1.0 : -1.0;
  const double u = s * m1, v = s * m3;
  const double twopi = 2.0 * std::numbers::pi;
  double angle = std::sqrt(u * u + v * v) < 1e-6 ? std::numbers::pi / 2.0 : std::atan2(v, u);
  if (angle < 0.0) angle += twopi;
  angle -= twopi * std::floor(angle / twopi);
  if (angle <= -std::numbers::pi) angle += twopi;
  else if (angle > std::numbers::pi) angle -= twopi;
  p.rotate = static_cast<float>(angle / 0.01745329);
  p.negated = s < 0.0;
  return p;
}

void maketransrec(zdoc_tag* doc, const ztransform_tag* t, const char* record) {
  if (doc == nullptr || t == nullptr || record == nullptr) return;
  clearrecord(doc, record);
  writeplacement(doc, record, t);
}

void makecongrec(zdoc_tag* doc, const zrepeatgroup* classes, const char* record) {
  if (doc == nullptr || record == nullptr) return;
  const std::string rec = record;
  clearrecord(doc, rec);
  int k = 0;
  for (const zrepeatgroup* c = classes; c != nullptr; c = c->next) {
    const std::string cls = rec + "C" + std::to_string(++k) + ".";
    definevarbyname(doc, cls.c_str());
    clearmsg();
    setreal(doc, cls + "N", static_cast<float>(c->count));
    int j = 0;
    for (const zrepeatmember* m = c->members; m != nullptr; m = m->next) {
      const std::string mem = cls + "I" + std::to_string(++j) + ".";
      definevarbyname(doc, mem.c_str());
      clearmsg();
      writeplacement(doc, mem, &m->transform);
      settext(doc, mem + "SEC$", trimmed(m->name));
    }
  }
  setreal(doc, rec + "N", static_cast<float>(k));
}

void cmdcongsec(zdoc_tag* doc) {
  zenviron section;
  getcmdsection(&section, 0);
  if (!msgok()) return;
  zcongsettings o{};
  o.rotate = o.mirror = haskey(KEY_ROTATE) ? 1 : 0;
  o.depth = 0;
  o.plainmirror = 1;
  o.tolerance = 0.0254f;
  if (haskey(KEY_GAP)) getkeylength(KEY_GAP, getdocunitscale(), &o.tolerance);
  zrepeatgroup* classes = nullptr;
  if (msgok()) findcongsections(&section, &o, &classes);
  const zparsedcmd& pc = gwork->parsedcmd;
  if (msgok() && haskey(KEY_VARIABLE) && pc.varnamecount > 0)
    makecongrec(doc != nullptr ? doc : getcurdoc(), classes, recordtext(&pc.varnames[0]).c_str());
  freerepeatlist(&classes);
  releasedocref(&section);
}

void cmdbegincong() {
  const zcongsettings o = begincongoptions();
  zenviron section;
  getcmdsection(&section, 0);
  if (!msgok()) return;
  zdoc_tag* doc = getcurdoc();
  // The pattern is what the references name and the filter keywords let
  // through (LINTYPE 2 takes the creases of a reference alone).
  idelseldata_impl(&commandfilter);
  initselfilter(doc, 0);
  zview_tag* view = getcurview();
  zselitemref* refs = nullptr;
  if (msgok()) refs = getkeyitemrefs(kFreeValuesKey, 0, view != nullptr ? &view->workenv : nullptr);
  if (msgok()) begincongedit(doc, &o, &section, refs, &commandfilter);
  idelselitemlst_impl(&refs);
  {
    zkeepmsg keep;
    idelseldata_impl(&commandfilter);
  }
  // The copies found show highlighted until the editing ends.
  if (msgok())
    for (zitem* i = congmembercopies(getcurdoc()); i != nullptr;) {
      zitem* next = i->next;
      addrefreshitem(i);
      i = next;
    }
  releasedocref(&section);
}

void cmdmatchsec() {
  const zparsedcmd& pc = gwork->parsedcmd;
  if (!haskey(KEY_VARIABLE) || pc.varnamecount < 1) {
    setmsg("UIDMIS");
    return;
  }
  if (pc.varnames[0].kind != VARKIND_RECORD) {
    setmsg("UIVTYP");
    return;
  }
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const std::string rec = recordtext(&pc.varnames[0]);
  clearrecord(doc, rec);
  zenviron source;
  getcmdsection(&source, 0);
  if (!msgok()) return;
  zholesec* sources = subsectionrecords(source.node);
  keepclosedrecords(&sources);
  zholesec* targets = subsectionrecords(view->workenv.node);
  int k = 0;
  for (zholesec* t = targets; t != nullptr && msgok(); t = t->next) {
    const std::string sub = rec + "S" + std::to_string(++k) + ".";
    definevarbyname(doc, sub.c_str());
    clearmsg();
    settext(doc, sub + "SEC$", trimmed(t->sectionname));
    setreal(doc, sub + "INUM", static_cast<float>(t->section->firstnum) / 100.0f);
    std::string hole;
    if (t->items != nullptr) {
      for (zholesec* s = sources; s != nullptr; s = s->next) {
        if (s->section != nullptr && t->section != nullptr && !strictoverlap(s->section->extent, t->section->extent))
          continue;
        zitem* tail = nullptr;
        zitem* pieces = icopyitemlist_impl(t->items, &tail);
        clipitemsbyloops(s->items, 1, &pieces);
        const bool left = pieces != nullptr;
        idelitemlist_impl(&pieces);
        if (!msgok()) break;
        if (left) {
          hole = trimmed(s->sectionname);
          break;
        }
      }
    }
    if (!msgok()) break;
    settext(doc, sub + "HOLE$", hole);
  }
  releaseholeseclist(&sources);
  releaseholeseclist(&targets);
  releasedocref(&source);
}

void cmdreplace() {
  std::string prefix = "H";
  if (haskey(KEY_SNAMES)) {
    char text[133];
    int16_t count = 0;
    getkeyline(KEY_SNAMES, text, &count);
    if (!msgok()) return;
    prefix.assign(text, static_cast<size_t>(count < 0 ? 0 : count));
  }
  // A name is the prefix and a count: the prefix must leave room for one.
  if (prefix.size() >= static_cast<size_t>(kSectionNameSize)) {
    setmsg("USNLNG");
    return;
  }
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zenviron source;
  getcmdsection(&source, 0);
  if (!msgok()) return;
  // A copy of the source taken before anything changes.
  zitemtree* pattern = duplicatetree(source.node, nullptr);
  releasedocref(&source);
  // The marker lines: the lines and arcs of the working section that the
  // references (none: every item) and the filter keywords let through, per
  // section in search order. They are replaced once the walk is over, so
  // that the walk never meets a copy made for an earlier marker.
  struct zmarker {
    zitemtree* section;
    int number;
    zcoord_tag start;
  };
  std::vector<zmarker> markers;
  idelseldata_impl(&commandfilter);
  buildselfilter(doc);
  zsearch* search = nullptr;
  if (msgok()) startcmdsearch(&view->workenv, &commandfilter, 0, &identitytrans, nullptr, 3, &search);
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    const zenviron& where = search != nullptr ? search->environment : view->workenv;
    // An included design is not changed from here.
    if (item->type == ITEM_LINE && where.depth == 0 && where.node != nullptr) {
      zitemtree* leaf = nullptr;
      finditembynum(where.node, ashdr(item)->itemnum, &leaf);
      if (leaf != nullptr && leaf->kind == TREE_LEAF && leaf->item != nullptr && leaf->item->type == ITEM_LINE)
        markers.push_back({where.node, leaf->firstnum,
                           {asline(leaf->item)->geom.startx, asline(leaf->item)->geom.starty}});
    }
    ideleteitem_impl(&item);
  }
  if (search != nullptr) endsearch(&search);
  {
    zkeepmsg keep;
    idelseldata_impl(&commandfilter);
  }
  if (!msgok()) {
    if (pattern != nullptr) ideletetree_impl(&pattern);
    return;
  }
  int count = 0;
  for (const zmarker& m : markers) {
    if (!msgok()) break;
    std::string name;
    for (;;) {
      name = prefix + std::to_string(++count);
      if (name.size() > static_cast<size_t>(kSectionNameSize)) {
        setmsg("USNLNG");
        break;
      }
      if (findsubsection(m.section, name.c_str()) == nullptr) break;
    }
    if (!msgok()) break;
    undosaveiteminsection(doc, m.section, m.number);
    deleteitembynum(m.section, m.number);
    const ztransform_tag move{m.start.x, m.start.y, 1.0f, 0.0f, 0.0f, 1.0f};
    zitemtree* copy = pattern != nullptr ? duplicatetree(pattern, &move) : newtreenode();
    if (copy == nullptr) copy = newtreenode();
    addsectionnode(copy, name.c_str(), m.number, m.section);
    copy->header->classcode = 0;
    copy->header->stroke = 0;
    copy->header->strokewidth = 0.0f;
    undorecordnode(doc, copy);
  }
  if (pattern != nullptr) ideletetree_impl(&pattern);
}
