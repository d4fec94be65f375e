// Rubber sheet output: the rubber layout of a manufacturing document becomes
// a fresh output section holding, for each rubber type's sheet, the tool
// paths of its rubber pieces and the sheet's outline marks.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/docvars.h"
#include "core/geom/labelpoints.h"
#include "core/geom/transform.h"
#include "core/mfg/textoutput.h"
#include "core/model/textitems.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/outputslot.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/reportpages.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/mfg/rubbervars.h"

using namespace laserpath;

namespace {

constexpr int kMaxNumber = 30000;

// The stored name is a fixed-width field that need not end in a NUL, so it is read by its size and
// then stripped of trailing blanks and NULs. A node without a header gives an empty name.
std::string nameof(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return {};
  std::string s(node->header->name, sizeof node->header->name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::vector<zitemtree*> childsections(zitemtree* section) {
  std::vector<zitemtree*> out;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF && n->header != nullptr && n->firstnum <= kMaxNumber) out.push_back(n);
  });
  return out;
}

// Copies of the leaf items below the node.
zitem* flatcopy(zitemtree* node) {
  // Head and tail are carried through the recursion, so each copy is appended in tree order
  // without walking the list again. The caller owns the copies.
  zitem* head = nullptr;
  zitem* tail = nullptr;
  struct walk {
    static void go(zitemtree* n, zitem** h, zitem** t) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type >= ITEM_LINE && n->item->type != ITEM_SECTION)
          appenditemtail(icopyitem_impl(n->item), h, t);
        return;
      }
      // Included sections are left out whole, while ordinary subsections are flattened into the
      // same list.
      if (n->kind == TREE_INCLUDE) return;
      go(n->left, h, t);
      go(n->right, h, t);
    }
  };
  walk::go(node, &head, &tail);
  return head;
}

float realvar(zdoc_tag* doc, const char* name, float fallback) {
  float v = fallback;
  // A failed read may have written to v, so the fallback is set again.
  if (igetirealvar_impl(doc, name, &v) == 0) v = fallback;
  clearpending();
  return v;
}


// The rubber output settings fields read here: the label flag at byte 94 and
// the label height (a float) at bytes 96 to 99.
constexpr size_t kLabelFlagAt = 94;
constexpr size_t kLabelHeightAt = 96;

void scaleabout(zitem* list, zcoord_tag p, float s) {
  ztransform_tag t{};
  rotscaleabout(p, &t, 0.0f, s);
  for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(&t, i);
}

// Measures how much of the outline lies within the piece. The clipping changes the list it is
// given, so it works on a copy. A result equal to the outline's full length means that the label
// fits.
float insidelength(const zitem* outline, const zitem* piece) {
  zitem* c = copychain(outline);
  clipitemsbyloops(piece, 1, &c);
  clearpending();
  const float l = listlength(c);
  freechain(&c);
  return l;
}

zitem* labeloutline(zdoc_tag* doc, const char* text, float size, float angle, zcoord_tag at) {
  zitem* t = nullptr;
  // The angle comes in radians and the text item takes degrees, hence the factor 57.29578.
  newplottextitem("Block", "", size, angle * 57.29578f, 0.0f, 1.0f, at, 4, text, static_cast<int>(std::strlen(text)), &t);
  clearpending();
  if (t == nullptr) return nullptr;
  t->next = nullptr;
  zitem* out = textcentrelines(doc, t, 3, 222, false, false);
  clearpending();
  ideleteitem_impl(&t);
  for (zitem* i = out; i != nullptr; i = i->next)
    if (i->type >= ITEM_LINE) ashdr(i)->typecode = 222;
  return out;
}

}  // namespace

// Measures only the items coded 220 or 221. When there are none it returns false and leaves the
// inverted start extent in out, so the caller must supply its own.
bool rubberoutlineextent(zitemtree* section, zsize_tag* out) {
  *out = {1e11f, -1e11f, 1e11f, -1e11f};
  zitem* all = flatcopy(section);
  zitem* keep = nullptr;
  for (zitem* i = all; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (codeof(i) == 220 || codeof(i) == 221) append(&keep, i);
    else ideleteitem_impl(&i);
    i = next;
  }
  if (keep == nullptr) return false;
  itemlistextent(keep, out);
  freechain(&keep);
  return true;
}

// Rotates the chain, without copying items, to begin at the first item coded 220 whose
// predecessor, counted cyclically, is not 220. Codes 220, 5, 220, 220 become 220, 220, 220, 5, so
// a run split across the ends is joined. With no 220 at all, or nothing else, the chain stays as
// it is.
void startatoutline(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v;
  for (zitem* i = *chain; i != nullptr; i = i->next) v.push_back(i);
  const size_t n = v.size();
  size_t at = n;
  for (size_t k = 0; k < n; ++k)
    if (codeof(v[k]) == 220 && codeof(v[(k + n - 1) % n]) != 220) {
      at = k;
      break;
    }
  if (at == n || at == 0) return;
  v[at - 1]->next = nullptr;
  v[n - 1]->next = v[0];
  *chain = v[at];
}

// Removes loops that are narrow for their length. Loops are formed from a copy, so the chain keeps
// its own items and order unless some loop is dropped and another remains; if every loop is thin,
// nothing is removed.
void dropthinloops(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copychain(*chain), 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearpending();
  ideletetree_impl(&tree);
  freechain(&gaps);
  bool removed = false;
  zholesec* kept = nullptr;
  zholesec* kepttail = nullptr;
  while (loops != nullptr) {
    zholesec* l = loops;
    loops = l->next;
    l->next = nullptr;
    const float len = listlength(l->items);
    const float area = calcchainarea(l->items);
    const float factor = len > 6.0f ? 0.6f : 1.5f;
    // For a long strip, half the length times the factor compares its width with roughly that
    // factor. A 20 by 0.5 strip has length 41 and area 10; 41 * 0.5 * 0.6 = 12.3 exceeds 10, so it
    // goes. At 20 by 1 it is 12.6 against 20, and it stays.
    if (len * 0.5f * factor > std::fabs(area)) {
      removed = true;
      deleteloop(&l);
      continue;
    }
    if (kepttail == nullptr) kept = l;
    else kepttail->next = l;
    kepttail = l;
  }
  if (removed && kept != nullptr) {
    freechain(chain);
    *chain = loopstoitems(kept);
  } else if (kept != nullptr) {
    deletelooplist(&kept);
  }
}


// Tries the piece number in two directions at right angles, searches for a scale that fits inside
// the chain, and appends the better outline. Names not of the form R<n>N<n>, and heights that are
// zero, negative or not finite, add nothing.
void addrubberlabel(zdoc_tag* doc, float labelheight, zitemtree* piecesec, const char* piecename, float width,
                    float factor, zitem** chain) {
  int rubber = 0, piece = 0;
  if (chain == nullptr || *chain == nullptr || std::sscanf(piecename, "R%dN%d", &rubber, &piece) != 2) return;
  const float h = labelheight * 0.254f;
  if (!(h > 0) || !finite(h)) return;
  // The label reads along the strip where the piece is widest; a piece whose
  // outline gives no direction reads level at any inside point.
  zcoord_tag at{};
  float angle = 0.0f;
  if (piecesec == nullptr || !labelpointinstrip(piecesec, &at, width, &angle)) {
    clearpending();
    angle = 0.0f;
    findinsidepointchain(*chain, &at);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d", piece);
  double turn = angle + M_PI / 2;
  // Keeps the turned label from reading upside down: a strip at 60 degrees gives 150, which is
  // over 135 and becomes -30.
  if (turn > 3 * M_PI / 4) turn -= M_PI;
  zitem* flat = labeloutline(doc, text, h, angle, at);
  zitem* turned = labeloutline(doc, text, h, static_cast<float>(turn), at);
  if (flat == nullptr && turned == nullptr) return;
  float s = 1.0f, r = 0.7f;
  bool useturned = false;
  for (int k = 1; k <= 9; ++k) {
    // Every pass scales fresh copies by the whole of s, so rounding and clipping do not build up
    // in flat and turned.
    zitem* a = copychain(flat);
    zitem* b = copychain(turned);
    scaleabout(a, at, s);
    scaleabout(b, at, s);
    const float l = listlength(a);
    float d = insidelength(a, *chain);
    const float e = insidelength(b, *chain);
    freechain(&a);
    freechain(&b);
    // The turned label must have about one percent more length inside than the flat one, less the
    // tolerance. The choice is made again on each pass, and the last one stands.
    useturned = e > d * 1.01f - kTol;
    if (useturned) d = e;
    float f;
    if (d >= l - kTol) {
      // The label fits, so it grows, by a step that halves each time: first by 1.35, then by
      // 1.175.
      r /= 2;
      f = 1 + r;
    } else if (k >= 5) {
      // From the fifth pass on, a label that does not fit shrinks by the same halving step, so the
      // search settles.
      r /= 2;
      f = 1 - r;
    } else {
      // Early passes shrink in proportion to what lies inside: with 5 of 10 inside the factor is
      // 0.65, and with nothing inside it is 0.3.
      f = l > 0 ? d * 0.7f / l + 0.3f : 1.0f;
    }
    s *= f;
    // The search stops at a least height of 0.3 of the strip width. With width 10 and h 2, a scale
    // of 1.35 gives 2.7, below 3, so s becomes 1.5; a final factor of 0.8 then makes the height
    // 2.4.
    if (width * 0.3f > s * h) {
      s = width * 0.3f / h;
      break;
    }
  }
  zitem* chosen = useturned ? turned : flat;
  zitem* other = useturned ? flat : turned;
  freechain(&other);
  scaleabout(chosen, at, s * factor);
  append(chain, chosen);
}

// Returns 1 when at least one section was met below an accepted sheet, otherwise 0. Errors are
// reset even when there is no rubber layout, so a caller does not see those of an earlier run.
int imakeRubberOutput_impl(zdoc_tag* doc, int kind, void* settings, void* handle, zlaserprocesserrors* errors) {
  bool labels = false;
  float labelheight = 0.0f;
  if (settings != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(settings);
    labels = bytes[kLabelFlagAt] != 0;
    // Copied bytewise because settings is a raw byte block; reading it through a float pointer
    // could break alignment and aliasing rules.
    std::memcpy(&labelheight, bytes + kLabelHeightAt, sizeof labelheight);
  }
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* root = doc->rootsection;
  zitemtree* rlayout = findsection(doc, root, "RLAYOUT");
  clearpending();
  if (errors != nullptr) {
    // The code count starts again for this run.
    freelaserprocesserrors(errors);
    initlaserprocesserrors(errors);
  }
  if (rlayout == nullptr) return 0;
  zoutputtooling* tooling = static_cast<zoutputtooling*>(handle);
  setoutputtoolingslot(tooling);
  if (tooling != nullptr) {
    parseoutputfilters(tooling);
    clearpending();
  }
  // Output of an earlier run is replaced, not added to. The node must leave the tree before it is
  // deleted.
  if (zitemtree* old = findsection(doc, root, "TEMPOUTPUT")) {
    unlinktreenode(old);
    ideletetree_impl(&old);
  }
  clearpending();
  zitemtree* out = newnamedtreenode("TEMPOUTPUT");
  addsectionnode(out, "TEMPOUTPUT", kTempOutputNumber, root);
  out->header->classcode = kTempOutputClass;
  // Adding to the root may reshape its tree, so that the node found before
  // no longer holds the sheets: it is looked up again.
  rlayout = findsection(doc, root, "RLAYOUT");
  clearpending();
  if (rlayout == nullptr) return 0;
  int counted = 0;
  zitem* unnumbered = nullptr;
  float rubberwidth = 0.0f;
  for (zitemtree* child : childsections(rlayout)) {
    const std::string cname = nameof(child);
    int sheet = 0, type = 0;
    // S2RT3 reads as sheet 2 of rubber type 3; sections named otherwise are passed over.
    if (cname.empty() || cname[0] != 'S' || std::sscanf(cname.c_str(), "S%dRT%d", &sheet, &type) != 2) continue;
    if (type <= 0) continue;
    char var[64];
    std::snprintf(var, sizeof var, "RUBT.R%d.PROFIL", type);
    if (static_cast<int>(realvar(doc, var, 0.0f)) == 2) continue;
    std::snprintf(var, sizeof var, "RUBT.R%d.WIDTH", type);
    rubberwidth = rubbervars::length(doc, var, 0.0f);
    zitemtree* node = newnamedtreenode(cname.c_str());
    addsectionnode(node, cname.c_str(), child->firstnum, out);
    zpathnode* paths = nullptr;
    bool sheetextent = false;
    zsize_tag nodeextent{};
    for (zitemtree* sec : childsections(child)) {
      ++counted;
      const std::string sname = nameof(sec);
      zitem* chain = nullptr;
      if (sname.rfind("SHEET", 0) != 0) {
        chain = flatcopy(sec);
        int rubber = 0, piece = 0;
        // Pieces numbered 0 still get tool paths; copies of their items are gathered over all
        // sheets for a single error entry at the end.
        if (std::sscanf(sname.c_str(), "R%dN%d", &rubber, &piece) == 2 && piece == 0)
          append(&unnumbered, copychain(chain));
      } else {
        const zsize_tag se = sec->extent;
        zsize_tag oe{};
        if (!rubberoutlineextent(child, &oe)) oe = se;
        std::snprintf(var, sizeof var, "RUBS.S%d.DYFULL", sheet);
        const float full = rubbervars::length(doc, var, 0.0f);
        // The top edge repeats the bottom margin above the outline: with the sheet starting at 0
        // and the outline from 5 to 95, it lies at 95 + 5 - 0 = 100. When no outline was found,
        // this comes to the sheet's own ymax.
        chain = makerectitems(se.xmin, se.ymin, se.xmax, oe.ymin + oe.ymax - se.ymin, 97);
        append(&chain, makerectitems(se.xmin, se.ymin, se.xmax, se.ymin + full, 98));
        nodeextent = se;
        sheetextent = true;
      }
      if (chain == nullptr) continue;
      startatoutline(&chain);
      dropthinloops(&chain);
      // The label goes on after the thin loops are dropped, so its strokes take no part in the
      // loop forming. SHEET sections get none.
      if (labels && sname.rfind("SHEET", 0) != 0) addrubberlabel(doc, labelheight, sec, sname.c_str(), rubberwidth, 0.8f, &chain);
      appendpathlist(&paths, rulestotoolpaths(doc, tooling, 0, nullptr, kind, 1, nullptr, chain, 0, 0, 0, errors));
    }
    for (zpathnode* p = paths; p != nullptr; p = p->next) p->reversible = 0;
    writeoutputgroups(&paths, node, 5);
    // Set after the groups are written, so the node ends with the layout sheet's extent.
    if (sheetextent) node->extent = nodeextent;
  }
  if (unnumbered != nullptr) {
    if (errors != nullptr) addlaserprocesserror(23, unnumbered, errors);
    else freechain(&unnumbered);
  }
  return counted > 0 ? 1 : 0;
}
