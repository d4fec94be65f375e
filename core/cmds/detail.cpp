// DETAIL: magnified views of a small area of a design, with an outline
// around the area, one around the view and a label.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/cmds/detail.h"
#include "core/cmds/handlers.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/textitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/fonts.h"
#include "core/graphics/printareas.h"
#include "core/ws/itemcopies.h"
#include "core/ws/loglayers.h"
#include "korvid/context.h"

namespace {

// Builds a detail as one section of class 905 whose parts lie in named subsections: C holds the
// outline around the area, L the clipped and magnified lines, A the annotations, T the label and D
// the outline around the view. No separate parameter record is written: readdetailparams recovers
// window, position, scale, shape and label from the extents and first items of those parts. A new
// detail goes from command parameters straight to builddetail. A rebuild first reads the old
// parts, lays the command's values over them, removes the parts and builds again, so reading must
// come before any removal.
constexpr int16_t kDetailClass = 905;
// Used as the smallest label size accepted, as the limit below which width and height count as
// equal, and as the floor for sums and scales that are divided by.
constexpr float kLeast = 0.005f;

// The one parameter set that both ways into builddetail fill: defaults or values read back from an
// existing section, then overwritten key by key by readcmdparams. Lengths are in internal units,
// since the document's unit scale is applied while reading.
struct zdetail {
  zcoord_tag w1{}, w2{};    // window
  zcoord_tag position{};
  float scale = 1.0f;
  int shape = 3;
  int codes = 1;
  std::string text;
  float size = 0.0f;
  int16_t font = -1;        // the label's font number; -1: the labels' own
};

// Turns the option number into the type codes of outlines C and D. readdetailparams inverts this
// table from the codes found on the items, so a change here needs the matching change there.
// Option 3, for example, gives 0 and 99, which reads back as 3.
void outlinecodes(int option, int* c, int* d) {
  switch (option) {
    case 1: *c = 0; *d = 0; break;
    case 2: *c = 14; *d = 99; break;
    case 3: *c = 0; *d = 99; break;
    default: *c = 14; *d = 14; break;
  }
}

// Numbers the whole list first, while its links are still intact, then cuts off the members and
// adds them to the section one at a time. The caller must not use the list as a list afterwards.
// An empty list leaves the section without items.
void putnumbered(zdoc_tag* doc, zitem* list, zitemtree* section) {
  int next = kFirstItemNumber;
  numberlistmembers(list, autostepforcount(std::max(1, countlist(list))), &next);
  while (list != nullptr) {
    zitem* item = list;
    // The link is read before it is cleared, otherwise the walk would stop after the first member.
    list = list->next;
    item->next = nullptr;
    zitemtree* result = nullptr;
    additemnode(doc, item, section, &result);
  }
}

// A detail may lack a part, so a failed lookup returns null and its message is dropped. That also
// wipes a message set earlier, so an error has to be handled before this is called.
zitemtree* subsection(zitemtree* detail, const char* name) {
  zitemtree* s = findsubsection(detail, name);
  clearmsg();
  return s;
}

// Depth first, left before right, and an include is passed over without being entered. Null for a
// missing or empty section, which callers rely on when a part is absent.
zitem* firstitem(zitemtree* node) {
  if (node == nullptr) return nullptr;
  if (node->kind == TREE_LEAF) return node->item;
  if (node->kind == TREE_INCLUDE) return nullptr;
  if (zitem* i = firstitem(node->left)) return i;
  return firstitem(node->right);
}

// The design items that pass the command's filter, clipped to the outline
// and carried to the view.
zitem* detailcopy(zdoc_tag* doc, const zenviron* env, const zitem* outline, const ztransform_tag* t) {
  initselfilter(doc, 0);
  zsearch* search = nullptr;
  if (msgok()) startsearch(env, &commandfilter, nullptr, 0, &identitytrans, nullptr, 1, &search);
  zitemtree* tree = nullptr;
  if (msgok() && search != nullptr) treefromsearch(&search, 0, &tree, nullptr);
  idelseldata_impl(&commandfilter);
  zitem* list = nullptr;
  if (tree != nullptr) {
    zitem* items = nullptr;
    gettreeitems(tree, &items);
    for (zitem* i = items; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
      // Copies are collected because the list gets clipped and transformed, and has to outlive the
      // temporary tree deleted below.
      zitem* copy = icopyitem_impl(i);
      copy->next = nullptr;
      appenditem(&list, copy);
    }
    ideletetree_impl(&tree);
  }
  // Clipping comes before the transform because the outline is given in design coordinates. Once
  // carried to the view, the lines would no longer match it.
  if (list != nullptr) clipitemsbyloops(outline, 1, &list);
  for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(t, i);
  return list;
}

void builddetail(zdoc_tag* doc, const zenviron* env, zitemtree* detail, zitemtree* annotations, const zdetail& p) {
  int ccode = 14, dcode = 14;
  outlinecodes(p.codes, &ccode, &dcode);
  const float w = p.w2.x - p.w1.x, h = p.w2.y - p.w1.y;
  zitem* c = icontouritemlist_impl(p.w1.x, p.w1.y, p.w2.x, p.w2.y, p.shape, ccode);
  // Half the view's width and height, so that D is centred on the position. A window 20 wide at
  // scale 3 gives dw = 30, and D reaches 30 to either side.
  const float dw = w * p.scale / 2.0f, dh = h * p.scale / 2.0f;
  zitem* d = icontouritemlist_impl(p.position.x - dw, p.position.y - dh, p.position.x + dw, p.position.y + dh,
                                   p.shape, dcode);
  const zcoord_tag centre{p.w1.x + w / 2.0f, p.w1.y + h / 2.0f};
  ztransform_tag t = identitytrans;
  scaletransmatrix(p.scale, &t);
  // The shift makes the window's centre land on the position after scaling. With scale 2, centre x
  // 10 and position x 50, tx is 50 - 20 = 30, and 10 maps to 2 * 10 + 30 = 50.
  t.tx = p.position.x - p.scale * centre.x;
  t.ty = p.position.y - p.scale * centre.y;
  // Outline c serves as the clipping loop here, so it must still be a linked list. It goes into
  // its section only afterwards, where putnumbered takes the links apart.
  zitem* l = detailcopy(doc, env, c, &t);
  // On an error none of these lists has been put into the detail yet, and annotations handed in
  // were detached by rebuild, so all of them are freed here.
  if (!msgok()) {
    idelitemlist_impl(&c);
    idelitemlist_impl(&d);
    idelitemlist_impl(&l);
    if (annotations != nullptr) ideletetree_impl(&annotations);
    return;
  }
  zitemtree* cs = addlayersection(detail, "C", 100, 0);
  putnumbered(doc, c, cs);
  updateancestors(cs);
  zitemtree* ls = addlayersection(detail, "L", 300, 0);
  putnumbered(doc, l, ls);
  updateancestors(ls);
  // Annotations kept from the previous build are hung back in under number 400 with their parent
  // set to the detail again. Otherwise an empty section takes that place.
  if (annotations != nullptr) {
    addsectionnode(annotations, "A", 400, detail);
    if (annotations->header != nullptr) annotations->header->parentnode = detail;
    updateancestors(annotations);
  } else {
    addlayersection(detail, "A", 400, 0);
  }
  if (!p.text.empty()) {
    const float dsize = (dw + dh) * 2.0f;  // width + height of "D"
    // For shapes 2 and 4 the lower edge is half the height below the position. The others use a
    // quarter of width plus height, which is the same for equal sides: dw = dh = 10 gives dsize 40
    // and an edge 10 below.
    const float bottom = p.shape == 1 || p.shape == 3 || (p.shape != 2 && p.shape != 4)
                             ? p.position.y - dsize / 4.0f
                             : p.position.y - dh;
    // The label sits a quarter of its size above the lower edge, centred value x on the position:
    // with the edge at y 40 and size 4 its y is 41. It is not scaled with the view.
    zitem* label = newlabeltext(p.text, zcoord_tag{p.position.x, bottom + p.size / 4.0f}, p.size, 0.0f, "", "");
    if (label != nullptr && p.font >= 0) {
      // The extent depends on the font, so it is measured again after the number is replaced.
      ashdr(label)->typecode = p.font;
      measuretextitemextent(doc, astext(label));
    }
    if (label != nullptr) {
      zitemtree* ts = addlayersection(detail, "T", 500, 1000);
      putnumbered(doc, label, ts);
      updateancestors(ts);
    }
  }
  zitemtree* ds = addlayersection(detail, "D", 800, 0);
  putnumbered(doc, d, ds);
  updateancestors(ds);
  updateancestors(detail);
}

// The parameters written in the command replace those given.
void readcmdparams(zdoc_tag* doc, zdetail* p, bool* window) {
  const float unit = getdocunitscale();
  *window = haskey(KEY_WINDOW);
  // The flag tells rebuild that the area itself was given anew, which decides whether old
  // annotations are kept.
  if (*window) getkeybox(KEY_WINDOW, unit, true, &p->w1, &p->w2);
  if (msgok() && haskey(KEY_POSITION)) {
    const zkeyslot& s = keyslot(KEY_POSITION);
    if (s.valuecount < 2) {
      setmsg("UIDMIS");
      return;
    }
    const float x = cmdvalue(s.firstvalue) * unit, y = cmdvalue(s.firstvalue + 1) * unit;
    // The limit applies after conversion to internal units, so in a document with unit scale 25.4
    // a written value of 40000 is already too large (1016000).
    if (std::fabs(x) > 1000000.0f || std::fabs(y) > 1000000.0f) {
      unparsekeyword(KEY_POSITION, unit);
      setmsg("UILSIZ");
      return;
    }
    p->position = zcoord_tag{x, y};
  }
  if (msgok() && haskey(KEY_SCALE)) p->scale = cmdvalue(keyslot(KEY_SCALE).firstvalue);
  int16_t n = 0;
  if (msgok() && haskey(KEY_SHAPE)) {
    getkeycount(keyslot(KEY_SHAPE).firstvalue, &n);
    p->shape = n;
  }
  if (msgok() && haskey(KEY_OPTIONAL)) {
    getkeycount(keyslot(KEY_OPTIONAL).firstvalue, &n);
    p->codes = n;
  }
  if (msgok() && haskey(KEY_SIZE)) {
    getkeylength(KEY_SIZE, unit, &p->size);
    if (msgok() && p->size < kLeast) setmsg("UICZER");
  }
  if (msgok() && haskey(KEY_TEXT)) {
    const zkeyslot& s = keyslot(KEY_TEXT);
    int length = 0;
    const char* t = s.textcount > 0 ? cmdtextslot(s.firsttext, &length) : nullptr;
    // TEXT without a string empties the text, and builddetail then makes no label. Leaving the key
    // out keeps the text already in p.
    p->text = t != nullptr ? std::string(t, static_cast<size_t>(length)) : std::string();
  }
  if (msgok() && haskey(KEY_FONT)) {
    int16_t number = kFallbackFontNumber;
    fontfromkeyword(doc, &number);
    if (msgok()) p->font = number;
  }
}

// What a detail's contents tell of its parameters.
void readdetailparams(zitemtree* detail, zdetail* p) {
  zitemtree* c = subsection(detail, "C");
  zitemtree* d = subsection(detail, "D");
  // An extent with xmin above xmax is empty. In that case the values already in p stand.
  if (c != nullptr && c->extent.xmin <= c->extent.xmax) {
    p->w1 = zcoord_tag{c->extent.xmin, c->extent.ymin};
    p->w2 = zcoord_tag{c->extent.xmax, c->extent.ymax};
  }
  if (d != nullptr && d->extent.xmin <= d->extent.xmax) {
    p->position = zcoord_tag{(d->extent.xmin + d->extent.xmax) / 2.0f, (d->extent.ymin + d->extent.ymax) / 2.0f};
    const float cw = c != nullptr ? (c->extent.xmax - c->extent.xmin) + (c->extent.ymax - c->extent.ymin) : 0.0f;
    const float dw = (d->extent.xmax - d->extent.xmin) + (d->extent.ymax - d->extent.ymin);
    // Comparing width plus height of both outlines gives the scale: C of 10 by 20 and D of 20 by
    // 40 give 60 / 30 = 2.
    if (cw > kLeast) p->scale = dw / cw;
  }
  zitem* cf = firstitem(c);
  zitem* df = firstitem(d);
  if (c != nullptr && cf != nullptr) {
    const float w = c->extent.xmax - c->extent.xmin, h = c->extent.ymax - c->extent.ymin;
    // Beziers in the outline take off 2 and equal sides take off 1: lines around a 10 by 10 area
    // give 3, around 10 by 20 give 4, and Beziers give 1 and 2 likewise.
    p->shape = 4 - (cf->type == ITEM_BEZIER ? 2 : 0) - (std::fabs(w - h) < kLeast ? 1 : 0);
  }
  if (cf != nullptr && df != nullptr) {
    const int cc = ashdr(cf)->typecode, dc = ashdr(df)->typecode;
    if (cc == 0) p->codes = dc == 99 ? 3 : 1;
    else p->codes = dc == 99 ? 2 : 0;
  }
  zitem* label = firstitem(subsection(detail, "T"));
  if (label != nullptr && label->type == ITEM_TEXT) {
    ztextitem* t = astext(label);
    p->size = t->cell.size;
    p->font = t->typecode;
    const int n = longstrlen(t->text);
    // The buffer has the stored length and is then cut to the count actually delivered, so an
    // empty text yields an empty string.
    std::string text(static_cast<size_t>(std::max(n, 0)), '\0');
    int16_t got = 0;
    if (n > 0) igettextstr_impl(t->text, text.data(), &got);
    text.resize(static_cast<size_t>(got));
    p->text = text;
  }
}

void detachsection(zitemtree* node) {
  unlinktreenode(node);
}

void rebuild(zdoc_tag* doc, const zenviron* env, int number, zitemtree* detail) {
  zdetail p;
  readdetailparams(detail, &p);
  // The values before the command are kept because the annotations must be moved from the old
  // scale and position to the new ones.
  const zdetail old = p;
  bool window = false;
  readcmdparams(doc, &p, &window);
  if (!msgok()) return;
  // Nothing has been changed up to here, so a bad parameter returns without an undo step. The item
  // must be saved before the first section is unlinked.
  openundostep(doc);
  undosaveitem(doc, env, number);
  zitemtree* annotations = subsection(detail, "A");
  if (annotations != nullptr) {
    // Detached first, so that the annotations survive the removal of the other parts.
    detachsection(annotations);
    // A new window shows another area, so the old annotations are dropped. Otherwise they follow
    // the view.
    if (window) {
      ideletetree_impl(&annotations);
    } else {
      // Relative scale from old view to new. Going from scale 2 at x 40 to scale 3 at x 50 gives k
      // = 1.5 and tx = 50 - 60 = -10, so 40 maps to 50.
      const float k = old.scale > kLeast ? p.scale / old.scale : 1.0f;
      ztransform_tag t = identitytrans;
      scaletransmatrix(k, &t);
      t.tx = p.position.x - k * old.position.x;
      t.ty = p.position.y - k * old.position.y;
      zitem* items = nullptr;
      gettreeitems(annotations, &items);
      for (zitem* i = items; i != nullptr; i = i->next) itranspitem_impl(&t, i);
      fixemptysectionextents(annotations, doc);
    }
  }
  for (zitemtree* s : {subsection(detail, "C"), subsection(detail, "L"), subsection(detail, "T"),
                       subsection(detail, "D")}) {
    if (s == nullptr) continue;
    unlinktreenode(s);
    ideletetree_impl(&s);
  }
  builddetail(doc, env, detail, annotations, p);
  undorecordenvitem(doc, env, number);
}

}  // namespace

void cmddetail() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& free = keyslot(kFreeValuesKey);
  if (free.valuecount + free.textcount > 0) {
    // Rebuild the details among the references.
    zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
    if (!msgok()) {
      idelselitemlst_impl(&refs);
      return;
    }
    for (const zselitemref* r = refs; r != nullptr && msgok(); r = r->next) {
      if (r->env.node == nullptr) continue;
      for (const zitemrangenode* range = r->ranges; range != nullptr && msgok(); range = range->next) {
        int n = range->from - 1;
        int next = 0;
        // The next number is looked up afresh in each round, since a rebuild alters the tree.
        // Requiring next to exceed n keeps the loop from standing still.
        while (msgok() && nextitemnumafter(r->env.node, n, &next) != 0 && next > n && next <= range->to) {
          zitemtree* node = nullptr;
          finditembynum(r->env.node, next, &node);
          n = next;
          if (node != nullptr && node->header != nullptr && node->kind != TREE_INCLUDE &&
              node->header->classcode == kDetailClass)
            rebuild(doc, &r->env, next, node);
        }
      }
    }
    idelselitemlst_impl(&refs);
    return;
  }
  if (!haskey(KEY_WINDOW) || !haskey(KEY_POSITION) || !haskey(KEY_SCALE) || !haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  // Without SHAPE or OPTional: a square with codes 1. The label starts
  // from the document's text defaults, so one written without SIZe can
  // still be read.
  zdetail p;
  p.size = doc->drawdefaults.textsize;
  p.font = doc->drawdefaults.fonttype;
  bool window = false;
  readcmdparams(doc, &p, &window);
  if (!msgok()) return;
  const zenviron env = view->workenv;
  openundostep(doc);
  zitemtree* detail = newsubsection("DET");
  if (detail == nullptr || !msgok()) return;
  // The class is what rebuilding and detailselvalues recognise a detail by. Without it the section
  // would be passed over.
  detail->header->classcode = kDetailClass;
  builddetail(doc, &env, detail, nullptr, p);
  undorecordenvitem(doc, &view->workenv, detail->firstnum);
}

bool detailselvalues(zitemtree* node, zseldetailprops* out) {
  if (node == nullptr || node->kind == TREE_LEAF || node->kind == TREE_INCLUDE || node->header == nullptr ||
      node->header->classcode != kDetailClass)
    return false;
  // Looking for a part the detail lacks (an unlabelled one has no "T")
  // leaves a code behind: a query gives back the code it found.
  char code[6];
  std::memcpy(code, gwork->messagecode, sizeof code);
  zdetail p;
  readdetailparams(node, &p);
  std::memcpy(gwork->messagecode, code, sizeof code);
  *out = zseldetailprops{};
  // A single detail agrees with itself, so the flags start at 1 and mergedetailsel can only lower
  // them.
  for (uint8_t& f : out->same) f = 1;
  out->scale = p.scale;
  out->shape = p.shape;
  // The option number: the border type, plus 2 when the border is not drawn.
  out->bordertype = p.codes % 2;
  out->showborder = p.codes < 2 ? 1 : 0;
  out->usetext = p.text.empty() ? 0 : 1;
  out->clip1 = p.w1;
  out->clip2 = p.w2;
  out->position = p.position;
  out->word = 1;
  return true;
}

// The block keeps the first detail's values, and later details are compared with those. A cleared
// flag is not set again, so one differing detail is enough to mark the value as mixed.
void mergedetailsel(const zseldetailprops* one, zseldetailprops* all, bool first) {
  if (first) {
    *all = *one;
    return;
  }
  if (std::fabs(one->scale - all->scale) >= 0.0005f) all->same[0] = 0;
  if (one->shape != all->shape) all->same[1] = 0;
  if (one->bordertype != all->bordertype) all->same[2] = 0;
  if (one->usetext != all->usetext) all->same[3] = 0;
  if (one->showborder != all->showborder) all->same[4] = 0;
  all->word = 2;
}
