// What the front end and the layout code ask of a layout: the sheet, its
// trims, the number-up, where a station sits and how the one-ups of a
// design are turned; the side of the designs, congruent copies, the folding
// of repeated one-ups into their design, and the file records.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/layoutqueries.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/itemnumbers.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "platform/base/paths.h"

namespace {

bool mirrored(const ztransform_tag& t) { return t.m11 * t.m22 - t.m12 * t.m21 < 0.0f; }

// The document and view current for the body, the default pair afterwards.
template <class F>
auto bracketed(zdoc_tag* doc, zview_tag* view, F&& body) {
  struct clear {
    ~clear() { isetcurrdocview(nullptr, nullptr); }
  };
  isetcurrdocview(doc, view);
  clear after;
  return body();
}

// The first file index whose LAY.FIL%d.NAME$ names the document; 0 when none.
int fileindexof(zdoc_tag* layout, const zdoc_tag* design, int n) {
  if (design == nullptr) return 0;
  char var[48];
  char name[kVarTextSize + 1];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", i);
    if (gettextvarbyname(layout, var, name) == 1 && samedesignname(name, design->docfilename)) return i;
  }
  return 0;
}

// The angle of a placement's direction folded into [0, pi).
float placementdirection(const ztransform_tag& t, bool mirror) {
  // ireverse1upside negates m11 but not m12; negating m11 back gives a mirrored one-up the angle
  // it had before.
  const float x = mirror ? -t.m11 : t.m11;
  const float y = t.m12;
  float angle = std::sqrt(x * x + y * y) < 1e-6f ? 1.5707964f : static_cast<float>(std::atan2(y, x));
  if (angle < 0.0f) angle += 6.2831854820251465f;
  // The limit sits just under pi so that a half turn folds to about 0 in spite of rounding. A turn
  // of -90 degrees becomes 270 and then 90; two rounds are enough for angles up to a full turn.
  for (int i = 0; i < 2 && angle >= 3.1415827f; ++i) angle -= 3.1415927f;
  return angle;
}

}  // namespace

// Adds the one-ups in section that show design, matched by file name, to stats, which the caller
// passes in fresh. The first one found sets angle and mirrored; later ones are only compared with
// it, so 0 and 180 degrees agree after folding while 0 and 90 set rotationsdiffer.
void oneupstats(zitemtree* section, const char* design, zoneupstats* stats) {
  forsectionentries(section, [&](zitemtree* n) {
    if (n->header == nullptr) return true;
    const zplacement* p = n->header->placement;
    if (p == nullptr) {
      if (n->kind == TREE_INCLUDE || n->kind == TREE_LEAF) return true;
      // A plain subsection is counted on its own and then merged, so that its first one-up is
      // compared like a single entry and its inner differences are passed up.
      zoneupstats inner;
      oneupstats(n, design, &inner);
      if (inner.count > 0) {
        if (stats->count == 0) {
          stats->angle = inner.angle;
          stats->mirrored = inner.mirrored;
        } else {
          if (inner.mirrored != stats->mirrored) stats->mirrorsdiffer = true;
          if (std::fabs(inner.angle - stats->angle) > 1e-5f) stats->rotationsdiffer = true;
        }
        stats->count += inner.count;
        stats->rotationsdiffer = stats->rotationsdiffer || inner.rotationsdiffer;
        stats->mirrorsdiffer = stats->mirrorsdiffer || inner.mirrorsdiffer;
      }
      return true;
    }
    if (p->document == nullptr || !samedesignname(p->document->docfilename, design)) return true;
    const bool mirror = mirrored(p->transform);
    const float angle = placementdirection(p->transform, mirror);
    if (stats->count == 0) {
      stats->angle = angle;
      stats->mirrored = mirror;
    } else {
      if (mirror != stats->mirrored) stats->mirrorsdiffer = true;
      if (std::fabs(angle - stats->angle) > 1e-5f) stats->rotationsdiffer = true;
    }
    ++stats->count;
    return true;
  });
}

int igetsheetdefined(zdoc_tag* doc, float* width, float* height) {
  *width = 0.0f;
  *height = 0.0f;
  if (!islayoutdoc(doc)) return -1;
  layoutsheetsize(doc, width, height);
  return *width != 0.0f ? 1 : 0;
}

// The trims are the gaps between the sheet's extent and that of its usable part. Answers -1 for no
// layout and 0 for no sheet; a sheet whose usable part is missing or has no extent still answers
// 1, with the trims left at 0.
int igetsheettrim(zdoc_tag* doc, float* left, float* right, float* bottom, float* top) {
  *left = *right = *bottom = *top = 0.0f;
  if (!islayoutdoc(doc)) return -1;
  zitemtree* sheet = layoutlayer(doc, ":SHEET");
  if (sheet == nullptr) return 0;
  float side = 0.0f;
  getrealvarbyname(doc, "SIDE", &side);
  zitemtree* usable = layoutlayer(doc, ":SHEET:USABLE");
  const zsize_tag& s = sheet->extent;
  if (usable == nullptr || usable->extent.xmin > usable->extent.xmax || s.xmin > s.xmax) return 1;
  const zsize_tag& u = usable->extent;
  *left = u.xmin - s.xmin;
  *right = s.xmax - u.xmax;
  *bottom = u.ymin - s.ymin;
  *top = s.ymax - u.ymax;
  // A positive side reports x reversed, as in sheetframe, so the gaps change places: left 10 and
  // right 20 are answered as 20 and 10.
  if (static_cast<int>(side) > 0) std::swap(*left, *right);
  return 1;
}

int igetnumberup(zdoc_tag* doc) {
  if (!islayoutdoc(doc)) return -1;
  return countl1oneups(doc);
}

// Reports a station as its file index, print item, position, angle in degrees and mirroring.
// Answers -1 without ":L1", ":SHEET" or a layout, 1 on success, and 0 for a station that can't be
// resolved; file and printitem may already have been written by then.
int igetstationposition(zdoc_tag* doc, int station, int* file, int* printitem, float* x, float* y,
                        float* angle, char* mirror) {
  zitemtree* l1 = layoutlayer(doc, ":L1");
  if (l1 == nullptr) return -1;
  ztransform_tag layoutframe;
  if (!sheetframe(doc, &layoutframe)) return -1;
  if (station <= 0 || station > 300) return 0;
  zitemtree* node = nullptr;
  // Station k is item 100 * k of ":L1", so the last one allowed, 300, is item 30,000.
  finditembynum(l1, 100 * station, &node);
  if (node == nullptr) return 0;
  if (!islayoutdoc(doc)) return -1;
  const int n = getroundvarbyname(doc, "LAY.N1UPS");
  if (n <= 0) return n;
  if (node->header == nullptr || node->header->placement == nullptr) return 0;
  const zplacement* p = node->header->placement;
  *printitem = node->header->classcode == 0 ? 1 : node->header->classcode;
  *file = fileindexof(doc, p->document, n);
  if (*file == 0) return 0;
  ztransform_tag designframe;
  // False only says that the design has no sheet of its own; the frame is filled in either way.
  sheetframe(p->document, &designframe);
  // The position is that of the three frames combined. Mirroring goes by parity: a flip in both
  // layout and design cancels out, and one more in the placement answers 1.
  ztransform_tag inner, whole;
  iaddtrans_impl(designframe, p->transform, &inner);
  iaddtrans_impl(inner, layoutframe, &whole);
  *x = whole.tx;
  *y = whole.ty;
  *angle = static_cast<float>(std::atan2(whole.m21, whole.m22) / 0.01745329);
  *mirror = (mirrored(layoutframe) != mirrored(designframe)) != mirrored(p->transform) ? 1 : 0;
  return 1;
}

// Answers how many one-ups show the design. angle, in degrees, and mirror are those of the first
// found; the two differ flags tell whether they hold for the rest.
int igetoneuprotate(zdoc_tag* doc, const char* design, int* rotationsdiffer, float* angle, int* mirrorsdiffer,
                    int* mirror) {
  *rotationsdiffer = 0;
  *angle = 0.0f;
  *mirrorsdiffer = 0;
  *mirror = 0;
  if (doc == nullptr || design == nullptr) return 0;
  return bracketed(doc, nullptr, [&] {
    zitemtree* l1 = layoutlayer(doc, ":L1");
    if (l1 == nullptr) return 0;
    zoneupstats s;
    oneupstats(l1, design, &s);
    *rotationsdiffer = s.rotationsdiffer ? 1 : 0;
    *angle = s.angle / 0.01745329f;
    *mirrorsdiffer = s.mirrorsdiffer ? 1 : 0;
    *mirror = s.mirrored ? 1 : 0;
    return s.count;
  });
}

// Sets SIDE on the layout and on each design it shows. A mirrored design gets the opposite sign,
// so side 1 gives it -1; the first one-up decides when its copies differ, and a design without
// one-ups keeps its side.
void setdesignsides(zdoc_tag* doc, int side) {
  if (doc == nullptr) return;
  setrealvarbyname(doc, "SIDE", static_cast<float>(side));
  if (doc->rootsection != nullptr) {
    initenviron(doc, doc->rootsection, &doc->workenv);
    // A placed command file keeps its placement in the top section.
    calcenvtransform(true, &doc->workenv);
  }
  zitemtree* l1 = layoutlayer(doc, ":L1");
  for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
    zoneupstats s;
    if (l1 != nullptr) oneupstats(l1, d->docfilename, &s);
    if (s.count > 0) setrealvarbyname(d, "SIDE", static_cast<float>(s.mirrored ? -side : side));
  }
}

void iSetDesSide(zdoc_tag* doc, int side) {
  zcoreguard lock;
  bracketed(doc, nullptr, [&] { setdesignsides(doc, side); });
}

// Gives one copy of items for every one-up of the design, moved by its placement onto the sheet.
// The list passed in stays as it is; the result, null when no one-up shows the design, belongs to
// the caller.
zitem* igetconglist(zdoc_tag* design, const zitem* items) {
  if (design == nullptr || design->docchaintop == nullptr || items == nullptr) return nullptr;
  zitem* result = nullptr;
  forl1oneups(design->docchaintop, [&](zitemtree* n) {
    const zplacement* p = n->header->placement;
    if (p->document != design) return true;
    zitem* copy = icopyitemlist_impl(items, nullptr);
    itransitemlist_impl(&p->transform, copy);
    iappitemlist_impl(copy, &result);
    return true;
  });
  return result;
}

int iLAYSetEmbNameInfo(zdoc_tag* doc, int file, const char* name, const char* path) {
  if (doc == nullptr || name == nullptr || path == nullptr) return 0;
  char var[64];
  std::snprintf(var, sizeof var, "LAY.FIL%d.", file);
  definevarbyname(doc, var);
  std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", file);
  definevarbyname(doc, var);
  settextvarbyname(doc, var, name);
  std::snprintf(var, sizeof var, "LAY.FIL%d.ONAME$", file);
  definevarbyname(doc, var);
  int result = settextvarbyname(doc, var, path);
  struct stat sb {};
  // The names are already stored by now; a file whose time can't be read leaves them in place and
  // answers 0, without touching the time and version fields.
  if (::stat(qb::tosyspath(qb::resolvepath(path)).c_str(), &sb) != 0) return 0;
  long long when = static_cast<long long>(sb.st_mtime);
  const long long now = static_cast<long long>(std::time(nullptr));
  if (now > when) when = now;
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(when));
  for (const char* field : {"TIME$", "TIMEM$"}) {
    std::snprintf(var, sizeof var, "LAY.FIL%d.%s", file, field);
    definevarbyname(doc, var);
    result = settextvarbyname(doc, var, text);
  }
  for (const char* field : {"VER", "VERM"}) {
    std::snprintf(var, sizeof var, "LAY.FIL%d.%s", file, field);
    definevarbyname(doc, var);
    result = setrealvarbyname(doc, var, 0.0f);
  }
  return result;
}

void imakesheet(zdoc_tag* doc, zview_tag* view) {
  bracketed(doc, view, [&] { imakesheet_impl(doc); });
}

void iSetSheetSize(zdoc_tag* doc, float width, float height, float left, float right, float top, float bottom) {
  iSetSheetSize_impl(doc, width, height, left, right, top, bottom);
}

namespace {

constexpr int kFoldDesigns = 200;
constexpr int kFoldParts = 100;

// The "D" parts of the design's "S:U:U1:D" when every entry there is one
// (at most 100 and "D1" among them); empty otherwise.
std::vector<zitemtree*> foldableparts(zdoc_tag* design) {
  std::vector<zitemtree*> parts;
  if (layoutlayer(design, "S:U:U1:D:D1") == nullptr) return parts;
  zitemtree* d = layoutlayer(design, "S:U:U1:D");
  bool ok = d != nullptr;
  forsectionentries(d, [&](zitemtree* n) {
    // One entry that is no "D" section, or a 101st part, rules the whole design out; the list is
    // then emptied rather than cut short.
    if (n->header == nullptr || n->header->placement != nullptr || n->kind == TREE_INCLUDE ||
        n->header->name[0] != 'D' || parts.size() >= static_cast<size_t>(kFoldParts)) {
      ok = false;
      return false;
    }
    parts.push_back(n);
    return true;
  });
  if (!ok) parts.clear();
  return parts;
}

}  // namespace

// Brings a layout of 300 or more one-ups under that number by folding the most repeated design:
// one one-up stays, and the others become further "D" parts inside the design itself. Answers 0
// when the layout is left alone.
int iFixNumberUp(zdoc_tag* doc) {
  if (!islayoutdoc(doc)) return 0;
  zdoc_tag* designs[kFoldDesigns];
  int counts[kFoldDesigns] = {};
  int printitems[kFoldDesigns] = {};
  const int rows = listl1designs(doc, false, designs, printitems, counts, kFoldDesigns);
  if (rows <= 0 || rows > kFoldDesigns) return 0;
  int total = 0, most = 0;
  for (int r = 0; r < rows; ++r) {
    total += counts[r];
    if (counts[r] > counts[most]) most = r;
  }
  // Folding leaves one of counts[most]. Counts of 280 and 40 make 320 and fold to 41; four designs
  // of 150 would still leave 451, so nothing is done.
  if (total < 300 || total - counts[most] + 1 >= 300) return 0;
  zdoc_tag* design = designs[most];
  std::vector<zitemtree*> parts = foldableparts(design);
  if (parts.empty()) return 0;
  // Copies of the parts as they are before any is added.
  std::vector<zitemtree*> kept;
  for (zitemtree* p : parts) kept.push_back(duplicatetree(p, nullptr));
  zitemtree* l1 = layoutlayer(doc, ":L1");
  std::vector<ztransform_tag> placed;
  std::vector<int> removed;
  forl1oneups(doc, [&](zitemtree* n) {
    if (n->header->placement->document != design) return true;
    placed.push_back(n->header->placement->transform);
    // The first one-up stays; the rest are only noted here, since deleting would disturb the walk.
    if (placed.size() > 1) removed.push_back(n->firstnum);
    return true;
  });
  // Nodes move as others leave the layer: each one-up is found by its number.
  for (int number : removed) deleteitembynum(l1, number);
  updateancestors(l1);
  zitemtree* target = layoutlayer(design, "S:U:U1:D");
  const ztransform_tag& first = placed.front();
  ztransform_tag back;
  // With the first placement undone, step is where a copy lies relative to the one-up that stays:
  // one at x 100 and another at 350, both unturned, give a shift of 250.
  inverttrans(first.tx, first.ty, first.m11, first.m12, first.m21, first.m22, &back);
  // New parts carry on both counts: with D1 and D2, the last of them item 200, the next one-up
  // adds D3 as 201 and D4 as 202.
  int number = static_cast<int>(parts.size());
  int itemnum = parts.back()->firstnum;
  for (size_t k = 1; k < placed.size() && msgok(); ++k) {
    ztransform_tag step;
    iaddtrans_impl(back, placed[k], &step);
    for (zitemtree* source : kept) {
      zitemtree* copy = duplicatetree(source, &step);
      if (copy == nullptr) continue;
      const int16_t classcode = source->header->classcode;
      char name[16];
      std::snprintf(name, sizeof name, "D%d", ++number);
      addsectionnode(copy, name, ++itemnum, target);
      copy->header->classcode = classcode;
      setsubsectionparents(copy, target);
    }
  }
  updateancestors(target);
  for (zitemtree*& k : kept) ideletetree_impl(&k);
  return 1;
}

namespace {

// The group number b of a name that is exactly "U<b>" or "C<b>" (b written
// as "%d" writes it, then blanks to its end): a name with anything else after
// the letter ("U5X", "U+5", "U05") names no group.
int groupnamenumber(const char* name, size_t length, char letter) {
  if (length < 2 || name[0] != letter || name[1] < '1' || name[1] > '9') return 0;
  int b = 0;
  size_t i = 1;
  for (; i < length && name[i] >= '0' && name[i] <= '9'; ++i) {
    b = b * 10 + (name[i] - '0');
    // No group of a number this high can hold an item number below 30,000.
    if (b > 30000) return 0;
  }
  for (; i < length; ++i)
    if (name[i] != ' ') return 0;
  return b;
}

// The same for a section header's blank-padded ten-character name.
int groupnumber(const zsechead* h, char letter) { return groupnamenumber(h->name, 10, letter); }

// The view's working section as a path: the fixed die edge of the upper
// guillotine tool stands for its geometry when that exists, and a last
// group "U<n>" or "C<n>" is left off.
std::string worksectionpath(zdoc_tag* doc, zview_tag* view) {
  char text[4096] = {};
  getenvironpath(&view->workenv, text, sizeof text);
  std::string path = text;
  if (path == ":GUILL:UPPER:DIE:FIXED" && layoutlayer(doc, ":GUILL:UPPER:DIE:GEOM") != nullptr)
    path = ":GUILL:UPPER:DIE:GEOM";
  // Only the last group is dropped: ":DIE:U1" becomes ":DIE", and ":U1" becomes ":".
  const size_t colon = path.rfind(':');
  if (colon != std::string::npos && colon + 1 < path.size()) {
    const std::string last = path.substr(colon + 1);
    if (groupnamenumber(last.c_str(), last.size(), 'U') > 0 || groupnamenumber(last.c_str(), last.size(), 'C') > 0)
      path = colon == 0 ? ":" : path.substr(0, colon);
  }
  return path;
}

// Joins a node to a group, which is made on first need. Numbers go up by ten: after a highest of
// 100 the node gets 110, while a highest below 90 gives 100. The limit keeps the number within
// int16_t.
void movetogroup(zitemtree* node, zitemtree** group, const char* name) {
  if (*group == nullptr) {
    *group = newnamedtreenode(name);
    (*group)->kind = TREE_SECTION;
  }
  int highest = lastitemnum(*group);
  int number = highest + 10;
  if (highest < 90 || number >= 32758) number = 100;
  node->firstnum = node->lastnum = static_cast<int16_t>(number);
  // A bare leaf carries its number in the item as well, and the two must agree.
  if (node->kind == TREE_LEAF && node->header == nullptr && node->item != nullptr)
    static_cast<zitemhdr*>(node->item)->itemnum = static_cast<uint16_t>(number);
  ijointree_impl(node, *group);
}

}  // namespace

// Sorts the loose entries of the view's working section into two groups, construction into "C1"
// and the rest into "U1". Answers 0 when the section is exempt, missing or holds nothing loose, so
// groups already in place are then left alone.
int ifixmanitemrefsec(zdoc_tag* doc, zview_tag* view) {
  if (!islayoutdoc(doc) || view == nullptr) return 0;
  return bracketed(doc, view, [&] {
    const std::string path = worksectionpath(doc, view);
    if (path == ":" || path.empty()) return 0;
    zitemtree* section = layoutlayer(doc, path.c_str());
    if (section == nullptr) return 0;
    // These two exclude a path only when they come below its first level; the names in the next
    // list do so at any depth.
    for (const char* part : {":DIESAW", ":RLAYOUT"}) {
      const size_t at = path.find(part);
      if (at != std::string::npos && at > 0) return 0;
    }
    for (const char* part : {":RULEPATH", ":BLKFRAME", ":BLKLTOOL", ":BLKUTOOL", ":BLKPUSHER"})
      if (path.find(part) != std::string::npos) return 0;
    if (treenodeempty(section)) return 0;
    int u1 = 0, c1 = 0;
    std::vector<int> entries;
    int construction = 0, ordinary = 0;
    forsectionentries(section, [&](zitemtree* n) {
      if (n->header != nullptr && n->header->placement == nullptr && n->kind == TREE_SECTION &&
          n->header->classcode == 0) {
        const int bu = groupnumber(n->header, 'U');
        // A group counts only under its own number: U1 is 15000 and U2 is 15100, while C1 is 100.
        // Just the first of each kind is reused; further ones are treated as loose entries.
        if (bu > 0 && n->firstnum == 100 * bu + 14900 && u1 == 0) {
          u1 = n->firstnum;
          return true;
        }
        const int bc = groupnumber(n->header, 'C');
        if (bc > 0 && n->firstnum == 100 * bc && c1 == 0) {
          c1 = n->firstnum;
          return true;
        }
      }
      entries.push_back(n->firstnum);
      if (n->hasconstr != 0) ++construction;
      else ++ordinary;
      return true;
    });
    if (construction == 0 && ordinary == 0) return 0;
    zitemtree* cgroup = nullptr;
    zitemtree* ugroup = nullptr;
    // The groups are taken out first so that loose entries can be joined to them and they can go
    // back under the fixed names and numbers below.
    if (c1 != 0) unlinkitembynum(section, c1, &cgroup);
    if (u1 != 0) unlinkitembynum(section, u1, &ugroup);
    for (int number : entries) {
      zitemtree* node = nullptr;
      unlinkitembynum(section, number, &node);
      if (node == nullptr) continue;
      if (node->hasconstr != 0) movetogroup(node, &cgroup, "C1");
      else movetogroup(node, &ugroup, "U1");
    }
    if (cgroup != nullptr) {
      addsectionnode(cgroup, "C1", 100, section);
      setsubsectionparents(cgroup, section);
    }
    if (ugroup != nullptr) {
      addsectionnode(ugroup, "U1", 15000, section);
      setsubsectionparents(ugroup, section);
    }
    updateancestors(section);
    cmdflushundo(doc);
    return 1;
  });
}
