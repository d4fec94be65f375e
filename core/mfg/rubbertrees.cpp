// Output trees and labels of the rubber layers.
#include "core/mfg/rubbertrees.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/func/docvars.h"
#include "core/geom/bridgedpieces.h"
#include "core/geom/labelpoints.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercolours.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubberlayerbits.h"
#include "core/mfg/rubbersections.h"
#include "core/mfg/textpaths.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/textitems.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "core/style/labelfonts.h"
#include "core/style/pencolours.h"
#include "core/mfg/rubbervars.h"

namespace {

using namespace rubberlayer;

// Strip width for placing labels on cover pieces, for which no type width is read.
constexpr float kRubberWidthOfCover = 9.0f;
// Labels are at most this high (the limit of a text item's size).
constexpr float kMaxLabelHeight = 1e6f;

// The highest number among the direct entries, 0 when there are none; addnumberednode counts on
// from it, and buildrubberoutput takes 0 as an empty result.
int lastentry(zitemtree* parent) {
  int last = 0;
  foreachsectionentry(parent, [&](zitemtree* n) {
    if (n->firstnum > last) last = n->firstnum;
  });
  return last;
}

// The items become the content of a new section of the name and number
// under the parent (an empty section when there are none).
zitemtree* addnamed(zitem* items, const char* name, int number, zitemtree* parent) {
  zitemtree* node = nullptr;
  if (items != nullptr) treeadditems(nullptr, items, 0, &node);
  if (node == nullptr) node = newnamedtreenode(name);
  addsectionnode(node, name, number, parent);
  return node;
}

// Without a transform the items keep their coordinates.
void transformall(const ztransform_tag* t, zitem* list) {
  if (t == nullptr) return;
  for (zitem* p = list; p != nullptr; p = p->next) itranspitem_impl(t, p);
}

// A variable that is missing or not finite yields the fallback, and the message of the failed
// look-up is cleared so that later msgok tests do not take it for a failure of their own.
float realvar(zdoc_tag* doc, const char* name, float fallback) {
  float v = fallback;
  if (igetirealvar_impl(doc, name, &v) == 0 || !std::isfinite(v)) v = fallback;
  clearmsg();
  return v;
}

bool drawable(const zitem* list) {
  for (const zitem* p = list; p != nullptr; p = p->next)
    if (p->type == ITEM_LINE || p->type == ITEM_BEZIER) return true;
  return false;
}

// The loops of an open piece, each outer loop with its holes joined in.
std::vector<zitem*> openpieceloops(zitem* items) {
  // The caller gives its items up here and must go on with the returned loops alone, which it has
  // to free.
  std::vector<zitem*> out;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, items, 0, &tree);
  if (tree == nullptr) return out;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitemtree* source = tree;
  formloops(0, kTol, &source, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  // A piece that forms no loop outputs nothing; that is no failure of the
  // output.
  clearmsg();
  idelitemlist_impl(&gaps);
  if (loops != nullptr) mergeloopgroups(loops);
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    releasetree(&l->tree);
    // The item list passes to the result; the pointer in the loop record is then emptied so that
    // freeing the records leaves the list alone.
    if (l->items != nullptr) out.push_back(l->items);
    l->items = nullptr;
  }
  ikillhseclist_impl(&loops);
  ideletetree_impl(&tree);
  return out;
}

// The pieces a child of a type section stands for: itself, or its
// sub-sections when its first entry is one.
std::vector<zitemtree*> piecesof(zitemtree* child) {
  zitemtree* first = nullptr;
  foreachsectionentry(child, [&](zitemtree* e) {
    if (first == nullptr) first = e;
  });
  if (issub(first)) return subsections(child);
  return {child};
}

// The type sections of a layer with their type numbers.
std::vector<std::pair<zitemtree*, int>> typesof(zitemtree* layer, int kind) {
  std::vector<std::pair<zitemtree*, int>> out;
  for (zitemtree* type : subsections(layer)) {
    char name[11];
    nameof(type, name);
    // Sections whose name yields no positive type number for this layer kind are left out.
    const int t = layertype(kind, name);
    if (t > 0) out.emplace_back(type, t);
  }
  return out;
}

}  // namespace

int rubberoutputselect(zdoc_tag* doc, bool add, bool active, zseldata* selection, int* drawrubber,
                       int* drawlayout) {
  // Both flags are set before the early return, so a caller reads defined values even without a
  // document or selection.
  if (drawrubber != nullptr) *drawrubber = 0;
  if (drawlayout != nullptr) *drawlayout = 0;
  if (doc == nullptr || doc->rootsection == nullptr || selection == nullptr) return 0;
  auto layer = [&](const char* name) {
    zitemtree* n = findsection(doc, doc->rootsection, name);
    clearmsg();
    return n;
  };
  auto passes = [&](zitemtree* n) { return n != nullptr && selkindhasvalue(selection, SELK_ITEMS, n->firstnum); };
  zitemtree* rubber = layer("RUBBER");
  zitemtree* rlayout = layer("RLAYOUT");
  const bool rub = passes(rubber);
  const bool lay = passes(rlayout);
  const bool die = passes(layer("DIE"));
  // With RUBBER numbered 300 and a selected range of 100 to 500, the range 300 to 300 is appended;
  // if that is already there, nothing is added.
  if (add && rub) {
    // Held only through a range, the layer is named on its own as well.
    if (zselblock* b = findselblock(selection, SELK_ITEMS)) {
      bool single = false;
      for (const zselblock* r = b; r != nullptr && !single; r = r->nextrange)
        single = r->u.i.rangefrom == rubber->firstnum && r->u.i.rangeto == rubber->firstnum;
      if (!single) appendselrange(selection, SELK_ITEMS, rubber->firstnum, rubber->firstnum);
    }
  }
  // A selected DIE layer also turns rubber drawing on, but it does not enter the return value:
  // with DIE alone selected the flag is 1 and the result 0.
  if (active && drawrubber != nullptr) *drawrubber = rub || die ? 1 : 0;
  if (active && drawlayout != nullptr) *drawlayout = lay ? 1 : 0;
  // Bit 1 stands for the rubber, bit 2 for the layout, so both together give 3.
  return (rub ? 1 : 0) | (lay ? 2 : 0);
}

int rubbercolourcode(zdoc_tag* doc, uint32_t rgb) {
  float c = 0, m = 0, y = 0, k = 0;
  rgbtocmyk(static_cast<float>(rgb & 255u), static_cast<float>((rgb >> 8) & 255u),
            static_cast<float>((rgb >> 16) & 255u), &c, &m, &y, &k);
  const int entry = igetcmykcolor_impl(doc, c, m, y, k);
  clearmsg();
  // A colour without a positive table entry comes out as kNoColour itself.
  return kNoColour + (entry > 0 ? entry : 0);
}

bool addnumberednode(zitemtree* node, zitemtree* parent) {
  if (node == nullptr || parent == nullptr) return false;
  // Moves on to the next multiple of ten: an empty parent gives R1 at 10, a last entry of 20 gives
  // R3 at 30.
  const int n = (lastentry(parent) + 10) / 10;
  // Checked before anything is attached: on false the node still belongs to the caller, who has to
  // delete it.
  if (10 * n > kMaxNumber) return false;
  char name[16];
  std::snprintf(name, sizeof name, "R%d", n);
  addsectionnode(node, name, 10 * n, parent);
  return true;
}

// Works on copies throughout, so the outline and the open-outs stay with the caller, who frees
// them afterwards.
zitemtree* rubberpathsnode(zdoc_tag* doc, int colourcode, const zitem* outline, const zitem* openouts) {
  (void)doc;
  zitemtree* node = newnamedtreenode("");
  int paths = 0;
  zitem* path = nullptr;
  auto finish = [&] {
    if (path == nullptr) return;
    // The count rises only when a path is stored, so the first becomes F1 at 100 and the second F2
    // at 110. A path whose number would pass the limit is freed and left out.
    const int number = 100 + 10 * paths;
    if (number > kMaxNumber) {
      idelitemlist_impl(&path);
      return;
    }
    char name[16];
    std::snprintf(name, sizeof name, "F%d", ++paths);
    zitemtree* f = addnamed(path, name, number, node);
    path = nullptr;
    f->header->classcode = static_cast<int16_t>(colourcode);
    f->header->stroke = 10;
  };
  for (const zitem* p = outline; p != nullptr; p = p->next) {
    // A section end closes the current path. Several in a row add nothing, because finishing
    // without a path does nothing.
    if (p->type == ITEM_SECEND) {
      finish();
    } else if (p->type == ITEM_LINE || p->type == ITEM_BEZIER) {
      zitem* c = icopyitem_impl(p);
      // The copy must stand alone before it is appended, or it could pull the rest of the source
      // chain along.
      c->next = nullptr;
      appenditem(&path, c);
    }
  }
  // The last path need not be followed by a section end.
  finish();
  // The open-outs take the number after the last path, 120 when there are two.
  if (openouts != nullptr && 100 + 10 * paths <= kMaxNumber) {
    zitem* copies = icopyitemlist_impl(openouts, nullptr);
    addnamed(copies, "OPENOUT", 100 + 10 * paths, node);
  }
  return node;
}

zitemtree* rubberelementoutput(zdoc_tag* doc, const ztransform_tag* transform, const zrubberoutputoptions* options,
                               zitemtree* piece, uint32_t colour, int* count) {
  zitem* items = nullptr;
  flatten(piece, &items);
  if (items == nullptr) return nullptr;
  // Closedness is taken from the untouched chain, since extracting the double splits and applying
  // the bridge gaps may both alter it.
  const bool closed = closedchain(items);
  zitem* openouts = extractdoublesplits(&items);
  applybridgegaps(0.0f, &items);
  // The open-outs are separate from the outline from here on and get their transform now; the
  // loops get theirs one by one below, so nothing is transformed twice.
  transformall(transform, openouts);
  std::vector<zitem*> loops;
  if (!closed) {
    // Before an open piece is formed into loops, its items of rule 99 are removed and the
    // remaining drawable ones get rule 14. The successor is read first because the item may be
    // deleted.
    for (zitem* p = items; p != nullptr;) {
      zitem* next = p->next;
      if (rulecode(p) == 99) {
        unlinkitem(p, &items);
        ideleteitem_impl(&p);
      } else if (p->type >= ITEM_LINE) {
        static_cast<zitemhdr*>(p)->typecode = 14;
      }
      p = next;
    }
    loops = openpieceloops(items);
  } else if (items != nullptr) {
    // A closed chain already is its own loop and skips the loop forming.
    loops.push_back(items);
  }
  const int element = elementnumber(piece);
  uint32_t c = colour;
  // The palette needs an element number; a piece without one keeps the colour passed in.
  if (element > 0 && options != nullptr && options->palette) c = rubberpalettecolour(element);
  zitemtree* o = nullptr;
  int index = 0;
  for (zitem*& loop : loops) {
    transformall(transform, loop);
    // A skipped loop does not raise the index, so the P numbers run without gaps and the open-outs
    // go to the first loop that is really output.
    if (!drawable(loop) || 100 + 10 * index > kMaxNumber) {
      idelitemlist_impl(&loop);
      continue;
    }
    if (o == nullptr) o = newnamedtreenode("O");
    // The open-outs are cut once, with the piece's first outline.
    zitemtree* paths = rubberpathsnode(doc, rubbercolourcode(doc, c), loop, index == 0 ? openouts : nullptr);
    char name[16];
    std::snprintf(name, sizeof name, "P%d", index + 1);
    addsectionnode(paths, name, 100 + 10 * index, o);
    ++index;
    if (count != nullptr) ++*count;
    idelitemlist_impl(&loop);
  }
  // The open-outs were copied into the paths, so they are freed here whether or not a loop was
  // output.
  idelitemlist_impl(&openouts);
  return o;
}

zitemtree* buildrubberoutput(zdoc_tag* doc, const ztransform_tag* transform, const zrubberoutputoptions* options,
                             int kind) {
  zitemtree* layer = layersection(doc, kind, false);
  if (layer == nullptr) return nullptr;
  // Numbering comes before the pieces are visited, because the palette colour is chosen by element
  // number.
  ensurerubbernumbers(doc);
  clearmsg();
  zitemtree* root = newnamedtreenode("");
  int count = 0;
  // Set once the root has no number left for another section; the remaining children are then
  // skipped and what was built so far is still returned.
  bool full = false;
  for (const auto& [type, t] : typesof(layer, kind)) {
    const uint32_t colour = kind == 3 ? rubbercovercolour(doc) : rubbertypecolour(doc, t);
    for (zitemtree* child : subsections(type)) {
      if (full) break;
      char name[11];
      nameof(child, name);
      // A sheet becomes one numbered section holding its transformed items directly, without the
      // O, P and F levels of a piece.
      if (std::strcmp(name, "SHEET") == 0) {
        zitem* items = nullptr;
        flatten(child, &items);
        transformall(transform, items);
        zitemtree* node = nullptr;
        if (items != nullptr) treeadditems(nullptr, items, 0, &node);
        if (node == nullptr) node = newnamedtreenode("");
        if (!addnumberednode(node, root)) {
          ideletetree_impl(&node);
          full = true;
        }
        continue;
      }
      for (zitemtree* piece : piecesof(child)) {
        zitemtree* o = rubberelementoutput(doc, transform, options, piece, colour, &count);
        if (o == nullptr) continue;
        zitemtree* node = newnamedtreenode("");
        // The extra node carries the R name given below, so that a path is reached as R1:O:P1:F1.
        addsectionnode(o, "O", 100, node);
        if (!addnumberednode(node, root)) {
          ideletetree_impl(&node);
          full = true;
          break;
        }
      }
    }
  }
  // A result without sections is deleted instead of being handed on as an empty tree.
  if (lastentry(root) == 0) ideletetree_impl(&root);
  return root;
}

zitemtree* buildrubberlabels(zdoc_tag* doc, const ztransform_tag* transform, bool keep,
                             const zrubberoutputoptions* options, int conversion, int labelrule, int kind) {
  zitemtree* layer = layersection(doc, kind, true);
  if (layer == nullptr || transform == nullptr || options == nullptr) return nullptr;
  ensurerubbernumbers(doc);
  // From here on msgok decides whether the labels failed, so a message left from earlier must not
  // remain.
  clearmsg();
  // The height follows the scale of the transform: scale 1 and label size 20 give 5.08. The
  // negated test below also rejects a height that is not a number.
  const float h = iscalefact_impl(transform) * options->labelsize * 0.254f;
  if (!(h > kTol) || h > kMaxLabelHeight) return nullptr;
  std::vector<std::pair<zitemtree*, int>> types;
  // The cover has no type sections below it, so the layer section itself stands as the one type,
  // with number 0.
  if (kind == 3) types.emplace_back(layer, 0);
  else types = typesof(layer, kind);
  int16_t fontnumber = 0;
  zfont* font = options->altfont ? getalttextfont(doc, &fontnumber) : getcurtextfont(doc, &fontnumber);
  if (!msgok()) return nullptr;
  zitem* labels = nullptr;
  for (const auto& [type, t] : types) {
    char var[40];
    float width = kRubberWidthOfCover;
    if (kind != 3) {
      std::snprintf(var, sizeof var, "RUBT.R%d.PROFIL", t);
      // Types of profile 2 get no labels; a missing profile reads as 0, and its type is labelled.
      if (static_cast<int>(realvar(doc, var, 0.0f)) == 2) continue;
      std::snprintf(var, sizeof var, "RUBT.R%d.WIDTH", t);
      width = rubbervars::length(doc, var, 0.0f);
    }
    for (zitemtree* piece : subsections(type)) {
      char name[11];
      nameof(piece, name);
      if (std::strcmp(name, "SHEET") == 0) continue;
      const int element = elementnumber(piece);
      if (element <= 0 || !validextent(piece->extent)) continue;
      zcoord_tag at{};
      float angle = 0.0f;
      // Finding no point for the label just passes over this piece, unless a message was raised,
      // which ends the whole run.
      if (!labelpointinstrip(piece, &at, width, &angle)) {
        if (!msgok()) break;
        continue;
      }
      zcoord_tag p{};
      transpoint(at.x, at.y, transform, &p);
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      char text[16];
      const int len = std::snprintf(text, sizeof text, "%d", element);
      zitem* label = nullptr;
      newtextitem(font, 0.0f, 1.0f, text, len, p, ztextsas{h, angle, 0.0f}, fontnumber, &label);
      if (label == nullptr || !msgok()) {
        if (label != nullptr) ideleteitem_impl(&label);
        break;
      }
      astext(label)->justify = 4;
      zitem* made = label;
      // Conversion 0 keeps the text item, 1 makes plain items and higher values make paths. Paths
      // need a font, so without one the higher values end up in the plain branch as well. Both
      // conversions replace the text item, which is then deleted.
      if (font != nullptr && conversion > 1) {
        made = texttopaths(doc, label, conversion, labelrule, keep, 0);
        ideleteitem_impl(&label);
      } else if (conversion > 0) {
        made = texttoplain(doc, label);
        ideleteitem_impl(&label);
        for (zitem* q = made; q != nullptr; q = q->next)
          if (q->type >= ITEM_LINE) static_cast<zitemhdr*>(q)->typecode = static_cast<int16_t>(labelrule);
      }
      if (!msgok()) {
        idelitemlist_impl(&made);
        break;
      }
      iappitemlist_impl(made, &labels);
    }
    // The breaks above leave just the loop over the pieces; this one stops the remaining types
    // after a failure.
    if (!msgok()) break;
  }
  // The labels come complete or not at all: after a failure those already collected are freed too.
  if (!msgok()) {
    idelitemlist_impl(&labels);
    return nullptr;
  }
  zitemtree* tree = nullptr;
  // When no piece took a label the result is null with no message set, which tells it apart from a
  // failure.
  if (labels != nullptr) treeadditems(nullptr, labels, 0, &tree);
  return tree;
}
