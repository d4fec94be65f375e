// Printed art of the flat design on the faces of its 3D designs.
#include "core/fold/facefills.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/rangefault.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/boxcells.h"
#include "core/geom/itemends.h"
#include "core/geom/pointchains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/textoutlines.h"
#include "core/geom/transform.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/codedgroups.h"
#include "core/style/fonts.h"
#include "core/style/plotconvert.h"

namespace {

constexpr float kJoin = 0.005f;
constexpr int kMaxFillNumber = 28999;

bool joins(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kJoin && std::fabs(a.y - b.y) < kJoin; }

bool geometric(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// Only the geometric items of a list, copied.
zitem* copygeometric(const zitem* list) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (geometric(i)) appenditemtail(icopyitem_impl(i), &head, &tail);
  return head;
}

zitem* copyrule(const zitem* list, int code) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (geometric(i) && static_cast<const zitemhdr*>(i)->typecode == code) appenditemtail(icopyitem_impl(i), &head, &tail);
  return head;
}

bool hasrule(const zitem* list, int code, bool other) {
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (geometric(i) && ((static_cast<const zitemhdr*>(i)->typecode == code) != other)) return true;
  return false;
}

bool closedloop(const zitem* items) {
  if (items == nullptr) return false;
  zcoord_tag s{}, e{};
  chainends(items, &s, &e);
  return joins(s, e);
}

void extentof(const zitem* list, zsize_tag* box) {
  *box = {1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (!geometric(i)) continue;
    zsize_tag b{};
    iitemextent_impl(i, &b);
    box->xmin = std::min(box->xmin, b.xmin);
    box->xmax = std::max(box->xmax, b.xmax);
    box->ymin = std::min(box->ymin, b.ymin);
    box->ymax = std::max(box->ymax, b.ymax);
  }
}

bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

// The items of the loop records, copied and joined into one list; the
// records are released.
zitem* takeloopitems(zholesec** loops) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zholesec* r = *loops; r != nullptr; r = r->next)
    for (const zitem* i = r->items; i != nullptr; i = i->next) appenditemtail(icopyitem_impl(i), &head, &tail);
  CleanUpHoleSecStruct_impl(loops);
  return head;
}

// The face's outline as the clipping sees it: its items and their extent.
struct zfaceentry {
  zfoldface* face;
  zsize_tag box;
};

// x -> -x.
constexpr ztransform_tag kMirror{0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f};

struct zfacefill {
  zdoc_tag* doc = nullptr;
  zdoc_tag* source = nullptr;  // the flat design: its fonts
  int mode = 0;         // 0 lines, 1 front print, 2 back print
  int pass = 0;
  bool laterpass = false;
  std::vector<zfaceentry> faces;
  // The faces' boxes filed in cells, so that a batch reads only the faces
  // near it: a design of many faces is not read whole for every batch.
  zboxcells facecells{1.0f};
  int16_t grouplevel = 0;
  int16_t cls = 1000;
  int16_t fillcode = 0;
  int16_t codeclass = 0;   // class of the first coded group
  float codevalue = 0.0f;  // the value that travels with its code
  zitem* collected = nullptr;
  zitem* tail = nullptr;
  float loose = 0.0f;
  float kept = 0.0f;
};

void collect(zfacefill* c, zitem* item) { appenditemtail(item, &c->collected, &c->tail); }

// The faces whose boxes overlap the box (strictly, on all four sides) and
// that are no holes, in face-list order.
std::vector<zfaceentry*> facesover(zfacefill* c, const zsize_tag& box) {
  std::vector<int> ids;
  c->facecells.meeting(box, 0.0f, &ids);
  std::sort(ids.begin(), ids.end());
  std::vector<zfaceentry*> out;
  for (int k : ids) {
    zfaceentry& e = c->faces[static_cast<size_t>(k)];
    if (e.face->hole == 0 && overlaps(e.box, box)) out.push_back(&e);
  }
  return out;
}

// Cuts the collected items to every face and empties the collection: in a
// print pass closed regions become fill groups, in the lines pass loose
// lines are kept with the faces they lie on.
void clipfilltofaces(zfacefill* c, int16_t cls) {
  zitem* items = c->collected;
  c->collected = c->tail = nullptr;
  const bool ingroup = c->grouplevel > 0;
  if (items == nullptr) return;
  if ((ingroup && c->mode == 0) || (!ingroup && c->mode > 0)) {
    idelitemlist_impl(&items);
    return;
  }
  expandbeziers(c->doc, &items);
  clearmsg();
  zsize_tag box{};
  extentof(items, &box);
  if (!ingroup) {
    c->loose += listlength(items);
  } else if (calcchainarea(items) < 0.0f) {
    reverseitemlist(&items);
  }
  // Loose lines are clipped one by one, only those near each face: their
  // boxes are filed in cells once, so a design of many faces does not read
  // every line for every face.
  std::vector<const zitem*> loose;
  std::vector<zsize_tag> looseboxes;
  zboxcells cells(1.0f);
  std::vector<int> near;
  if (!ingroup) {
    for (const zitem* i = items; i != nullptr; i = i->next) {
      zsize_tag b{};
      iitemextent_impl(i, &b);
      loose.push_back(i);
      looseboxes.push_back(b);
    }
    cells = zboxcells(zboxcells::widthfor(looseboxes));
    for (size_t k = 0; k < looseboxes.size(); ++k) cells.insert(static_cast<int>(k), looseboxes[k]);
  }
  for (zfaceentry* ep : facesover(c, box)) {
    zfaceentry& e = *ep;
    zfoldface* f = e.face;
    zitem* tail = nullptr;
    zitem* copy = nullptr;
    if (ingroup) {
      copy = icopyitemlist_impl(items, &tail);
    } else {
      near.clear();
      cells.meeting(e.box, 0.0f, &near);
      // In list order, as the lines came.
      std::sort(near.begin(), near.end());
      for (int k : near) {
        const zsize_tag& b = looseboxes[static_cast<size_t>(k)];
        if (b.xmin <= e.box.xmax && e.box.xmin <= b.xmax && b.ymin <= e.box.ymax && e.box.ymin <= b.ymax)
          appenditemtail(icopyitem_impl(loose[static_cast<size_t>(k)]), &copy, &tail);
      }
      if (copy == nullptr) continue;
    }
    if (ingroup) {
      zholesec* regions = nullptr;
      cliploopstoface(copy, f, c->laterpass, &regions);
      idelitemlist_impl(&copy);
      for (zholesec* r = regions; r != nullptr; r = r->next) {
        zitem* part = r->tree != nullptr ? icopyitemlist_impl(r->items, &tail) : r->items;
        if (r->tree == nullptr) r->items = nullptr;
        if (part == nullptr) continue;
        zitemtree* tree = nullptr;
        treeadditems(c->doc, part, 1, &tree);
        if (tree == nullptr) continue;
        try {
          addfill(tree, cls, 10, c->mode, f);
        } catch (...) {
          ideletetree_impl(&tree);
          CleanUpHoleSecStruct_impl(&regions);
          idelitemlist_impl(&items);
          throw;
        }
      }
      CleanUpHoleSecStruct_impl(&regions);
    } else {
      zitem* outline = copygeometric(f->outlineitems);
      clipitemsbyloops(outline, nullptr, true, false, 0, false, &copy);
      idelitemlist_impl(&outline);
      clearmsg();
      dropoutlinearcs(f->outlineitems, &copy);
      c->kept += listlength(copy);
      iappitemlist_impl(copy, &f->insidelines);
    }
  }
  idelitemlist_impl(&items);
}

zitem* sectionstartitem(int16_t cls, int16_t code, float value) {
  zsectionitem* s = static_cast<zsectionitem*>(newsectionitem());
  s->typecode = cls;
  s->include = 0;
  s->u.sub.strokecode = code;
  s->u.sub.strokewidth = value;
  return s;
}

zitem* sectionenditem() {
  zitem* e = nullptr;
  allocitem(&e, ITEM_SECEND);
  return e;
}

// A coded group's items are wrapped as the group they came from, handed to
// the coded-group fitting, and unwrapped again: each run of lines between a
// group's start and the next end is clipped in the class of the start that
// came before it.
void flushfacefill(zfacefill* c) {
  if (c->grouplevel <= 0 || c->mode == 0 || c->fillcode == 0 || c->collected == nullptr) {
    clipfilltofaces(c, c->cls);
    return;
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  appenditemtail(sectionstartitem(c->codeclass, c->fillcode, c->codevalue), &head, &tail);
  const bool inner = c->fillcode > 10;
  if (inner) appenditemtail(sectionstartitem(c->cls, 20, 0.0f), &head, &tail);
  tail->next = c->collected;
  tail = c->tail;
  c->collected = c->tail = nullptr;
  appenditemtail(sectionenditem(), &head, &tail);
  if (inner) appenditemtail(sectionenditem(), &head, &tail);
  fitcodedgroups(c->source, &head);
  int16_t cls = c->cls;
  bool seen = false;
  try {
    while (head != nullptr) {
      while (head != nullptr && !geometric(head)) {
        if (head->type == ITEM_SECTION && !seen) {
          cls = static_cast<const zitemhdr*>(head)->typecode;
          seen = true;
        }
        zitem* drop = head;
        head = head->next;
        drop->next = nullptr;
        ideleteitem_impl(&drop);
      }
      if (head == nullptr) break;
      zitem* last = head;
      while (last->next != nullptr && last->next->type != ITEM_SECEND) last = last->next;
      c->collected = head;
      c->tail = last;
      head = last->next;
      last->next = nullptr;
      clipfilltofaces(c, cls);
      seen = false;
    }
  } catch (...) {
    idelitemlist_impl(&head);
    throw;
  }
}

bool looserule(int code) {
  if (code >= 1 && code <= 9) return code != 7;
  if (code >= 251 && code <= 255) return true;
  switch (code) {
    case 15:
    case 100:
    case 108:
    case 109:
    case 205:
    case 206:
    case 223:
    case 224:
    case 261:
      return true;
    default:
      return false;
  }
}

struct zwalk {
  zfacefill* c;
  const ztransform_tag* placement;
  zfacefillresult* result;
  int depth = 0;
  int backdepth = -1;    // depth where a class-17 section began, -1 none
  int printdepth = -1;   // depth of the outermost print colour section, -1 none
};

void walksection(zwalk* w, zitemtree* section);
void faceclipgroup(zwalk* w, zitemtree* group);

void sectionstart(zwalk* w, zitemtree* n) {
  zfacefill* c = w->c;
  const zsechead* h = n->header;
  const int cls = h->classcode;
  bool skip = false;
  if (cls == 17) {
    w->backdepth = w->depth;
    if (c->pass == 1 || c->pass == 3) c->mode = 2;
  } else if (cls >= 1001 && cls <= 1999) {
    if (h->stroke > 0) {
      flushfacefill(c);
      if (c->fillcode == 0 && h->stroke % 10 != 0) {
        c->fillcode = h->stroke;
        c->codeclass = static_cast<int16_t>(cls);
        c->codevalue = h->strokewidth;
      }
      c->grouplevel = static_cast<int16_t>(w->depth + 1);
    }
    c->cls = static_cast<int16_t>(cls);
    // Cutting the print to the pieces of a design (passes 2 and 3) leaves
    // the background out as well: each piece's design takes its colour from
    // the flat design's own pass, and it is never filled.
    if (isbgsection(h->name) && h->stroke == 10) {
      if (c->mode == 2) {
        w->result->insideclass = static_cast<int16_t>(cls);
      } else {
        w->result->outsideclass = static_cast<int16_t>(cls);
      }
      skip = true;
    }
    if (w->printdepth < 0) w->printdepth = w->depth;
  } else if (cls == kSectionClassImages) {
    // A clip group is one picture, never print colour regions.
    if (c->mode > 0) faceclipgroup(w, n);
    skip = true;
  }
  ++w->depth;
  if (!skip) walksection(w, n);
  // The section's end.
  --w->depth;
  if (w->backdepth >= 0 && w->depth <= w->backdepth) {
    w->backdepth = -1;
    if (c->pass == 1 || c->pass == 3) c->mode = 1;
  }
  if (w->depth < c->grouplevel) {
    flushfacefill(c);
    c->grouplevel = 0;
    c->fillcode = 0;
  }
  if (w->printdepth >= 0 && w->depth <= w->printdepth) {
    w->printdepth = -1;
    c->cls = 1000;
  }
}

// Each character of a plot text line as its glyph outlines, handed to the
// clipping as a fill group of the current colour.
void facetextline(zfacefill* c, ztextitem* line, zfont* font) {
  if (c->faces.empty()) return;
  // Front print is seen from the other side of the board: each character is
  // laid backwards along the line, outlined as it reads in the mirror, and
  // its outlines mirrored back, so the text reads true on the outside.
  const bool front = c->mode == 1;
  std::vector<zfacetextchar> chars = facetextchars(line, font, front);
  for (const zfacetextchar& ch : chars) {
    ztextitem* one = makechartext(line, font, ch, front);
    if (front) itranspitem_impl(&kMirror, one);
    zitem* glyphs = nullptr;
    zenviron env{};
    env.document = c->source;
    textoutlines(&env, nullptr, font, 0, one, false, &glyphs);
    clearmsg();
    // Stroke glyphs outline no area: only the groups that carry a fill are
    // filled on the faces.
    glyphs = outlinegroups(static_cast<int16_t>(c->cls), glyphs);
    zitem* run = copygeometric(glyphs);
    idelitemlist_impl(&glyphs);
    if (run == nullptr) continue;
    if (front) {
      for (zitem* i = run; i != nullptr; i = i->next) itranspitem_impl(&kMirror, i);
      // The mirror turns the outlines clockwise; the fill wants them the
      // other way round.
      reverseitemlist(&run);
    }
    collect(c, run);
    while (c->tail->next != nullptr) c->tail = c->tail->next;
    ++c->grouplevel;
    flushfacefill(c);
    --c->grouplevel;
  }
}

// The outline of the image (or of its clip group) cut to every face it
// covers; each face gets a clip group of its own with the outline's part as
// "CLIP" and a copy of the image cropped to the pixels that part covers.
void clipimagetofaces(zfacefill* c, zitem* outline, const zimageitem* image) {
  if (outline == nullptr || image == nullptr) {
    idelitemlist_impl(&outline);
    return;
  }
  expandbeziers(c->doc, &outline);
  clearmsg();
  if (calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
  closegaps(outline);
  setoutlinerule(outline);
  zsize_tag box{};
  extentof(outline, &box);
  for (zfaceentry* ep : facesover(c, box)) {
    zfoldface* f = ep->face;
    zholesec* loops = nullptr;
    cliploopstoface(outline, f, c->laterpass, &loops);
    zitem* part = takeloopitems(&loops);
    if (part == nullptr) continue;
    closegaps(part);
    int32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
    const int range = imagepixelrange(part, image, &r0, &c0, &r1, &c1);
    if (range == 2) {
      idelitemlist_impl(&part);
      continue;
    }
    zitemtree* cliptree = nullptr;
    treeadditems(c->doc, part, 1, &cliptree);
    if (cliptree == nullptr) continue;
    zimageitem* copy = asimage(icopyitem_impl(image));
    copy->next = nullptr;
    copy->itemnum = 200;
    if (range == 1 && !cropimage(r0, c0, r1 + 1, c1 + 1, 0, copy)) clearmsg();
    zitemtree* group = newtreenode();
    addsectionnode(group, "G", 1, nullptr);
    addsectionnode(cliptree, "CLIP", 100, group);
    cliptree->header->classcode = kSectionClassOwnExtent;
    zitem* item = copy;
    zitemtree* node = nullptr;
    additemnode(c->doc, item, group, &node);
    if (node != nullptr) node->extent = cliptree->extent;
    group->extent = cliptree->extent;
    try {
      addfill(group, kSectionClassImages, 0, c->mode, f);
    } catch (...) {
      ideletetree_impl(&group);
      idelitemlist_impl(&outline);
      throw;
    }
    group->extent = cliptree->extent;
  }
  idelitemlist_impl(&outline);
}

// The four edges of a lone image as its outline.
zitem* imageedges(const zimageitem* image) {
  zitem* head = nullptr;
  const zcoord_tag* p = image->corners;
  addedgeline(p[0], p[1], &head);
  addedgeline(p[1], p[3], &head);
  addedgeline(p[3], p[2], &head);
  addedgeline(p[2], p[0], &head);
  return head;
}

void faceimage(zwalk* w, const zitem* item) {
  zfacefill* c = w->c;
  flushfacefill(c);
  zitem* copy = icopyitem_impl(item);
  itranspitem_impl(w->placement, copy);
  clipimagetofaces(c, imageedges(asimage(copy)), asimage(copy));
  ideleteitem_impl(&copy);
}

// A clip group: its lines are the outline, its (last) image the picture.
void faceclipgroup(zwalk* w, zitemtree* group) {
  zfacefill* c = w->c;
  flushfacefill(c);
  zitem* outline = nullptr;
  zitem* tail = nullptr;
  zitem* image = nullptr;
  struct collectgroup {
    static void walk(zitemtree* n, zwalk* w, zitem** outline, zitem** tail, zitem** image) {
      foreachsectionentry(n, [&](zitemtree* e) {
        if (e->kind == TREE_LEAF) {
          const zitem* i = e->item;
          if (i == nullptr) return;
          if (geometric(i)) {
            zitem* copy = icopyitem_impl(i);
            itranspitem_impl(w->placement, copy);
            appenditemtail(copy, outline, tail);
          } else if (i->type == ITEM_IMAGE) {
            ideleteitem_impl(image);
            *image = icopyitem_impl(i);
            itranspitem_impl(w->placement, *image);
          }
        } else if (e->kind == TREE_SECTION && e->header != nullptr) {
          walk(e, w, outline, tail, image);
        }
      });
    }
  };
  collectgroup::walk(group, w, &outline, &tail, &image);
  if (image == nullptr) {
    idelitemlist_impl(&outline);
    return;
  }
  clipimagetofaces(c, outline, asimage(image));
  ideleteitem_impl(&image);
}

void facetext(zwalk* w, const zitem* item) {
  zfacefill* c = w->c;
  flushfacefill(c);
  zitem* copy = icopyitem_impl(item);
  itranspitem_impl(w->placement, copy);
  if (gwork->wsreadingflag == 0 && c->source != nullptr) {
    measuretextitem(getfont(c->source, ashdr(copy)->typecode), astext(copy));
    clearmsg();
  }
  // Front print: the lines are laid out as the text reads in the mirror.
  if (c->mode == 1) itranspitem_impl(&kMirror, copy);
  zitem* lines = nullptr;
  igetplottextitem_impl(c->source, nullptr, copy, &lines);
  clearmsg();
  ideleteitem_impl(&copy);
  for (zitem* l = lines; l != nullptr; l = l->next)
    if (l->type == ITEM_TEXT) {
      if (c->mode == 1) itranspitem_impl(&kMirror, l);
      zfont* font = c->source != nullptr ? getfont(c->source, ashdr(l)->typecode) : nullptr;
      clearmsg();
      facetextline(c, astext(l), font);
    }
  idelitemlist_impl(&lines);
}

void takeitem(zwalk* w, const zitem* item) {
  zfacefill* c = w->c;
  if (item->type == ITEM_TEXT) {
    if (c->mode > 0) facetext(w, item);
    return;
  }
  if (item->type == ITEM_IMAGE) {
    if (c->mode > 0) faceimage(w, item);
    return;
  }
  if (!geometric(item)) return;
  const int code = static_cast<const zitemhdr*>(item)->typecode;
  if (c->grouplevel > 0) {
    if (code == 98) return;
    zitem* copy = icopyitem_impl(item);
    itranspitem_impl(w->placement, copy);
    if (copy->type == ITEM_LINE) asline(copy)->bridgekind = 0;
    if (code < 20) ashdr(copy)->typecode = 14;
    collect(c, copy);
    return;
  }
  if (!(itemlength(item) > kJoin)) return;
  if (c->pass == 0 && code == 206) return;
  if (!looserule(code)) return;
  zitem* copy = icopyitem_impl(item);
  itranspitem_impl(w->placement, copy);
  if (c->pass <= 1 && copy->type == ITEM_LINE) asline(copy)->bridgekind = 0;
  if (code == 100) ashdr(copy)->typecode = 3;
  collect(c, copy);
}

void walksection(zwalk* w, zitemtree* section) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) takeitem(w, n->item);
    } else if (n->kind == TREE_SECTION && n->header != nullptr) {
      sectionstart(w, n);
    }
  });
}

void addfaceentries(zfacefill* c, zfoldface* faces) {
  for (zfoldface* f = faces; f != nullptr; f = f->next) {
    zfaceentry e{f, {}};
    extentof(f->outlineitems, &e.box);
    c->faces.push_back(e);
  }
  std::vector<zsize_tag> boxes;
  for (const zfaceentry& e : c->faces) boxes.push_back(e.box);
  c->facecells = zboxcells(zboxcells::widthfor(boxes));
  for (size_t k = 0; k < boxes.size(); ++k) c->facecells.insert(static_cast<int>(k), boxes[k]);
}

zitemtree* looseprinttree(const char* name, int number) {
  zitemtree* t = newtreenode();
  addsectionnode(t, name, number, nullptr);
  t->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  return t;
}

int highestnumber(const zitemtree* tree) {
  if (tree == nullptr || tree->kind == TREE_LEAF || tree->left == nullptr) return 0;
  const zitemtree* last = tree->right != nullptr ? tree->right : tree->left;
  return last->lastnum;
}

}  // namespace

std::vector<zfacetextchar> facetextchars(const ztextitem* line, const zfont* font, bool front) {
  std::vector<zfacetextchar> out;
  if (line == nullptr) return out;
  const int n = longstrlen(line->text);
  if (n <= 0) return out;
  // The whole text, however long: no fixed buffer.
  std::string text(static_cast<size_t>(n), '\0');
  copylongtext(line->text, text.data(), n);
  text.push_back(' ');
  const float h = line->cell.size;
  float dx = h * std::cos(line->cell.angle), dy = h * std::sin(line->cell.angle);
  if (front) {
    dx = -dx;
    dy = -dy;
  }
  const float factor = line->widthscale;
  zcoord_tag at{line->cell.anchorx, line->cell.anchory};
  const size_t end = text.size() - 1;  // the appended blank is not placed
  for (size_t k = 0; k < end;) {
    const unsigned char b = static_cast<unsigned char>(text[k]);
    // Code page 936: a lead byte 0x81..0xFE starts a two-byte character.
    const size_t len = b >= 0x81 && b <= 0xFE && k + 1 < end ? 2 : 1;
    const int code = len == 2 ? (b << 8) | static_cast<unsigned char>(text[k + 1]) : b;
    const size_t k2 = k + len;
    int next = 0;
    if (k2 < text.size()) {
      const unsigned char nb = static_cast<unsigned char>(text[k2]);
      next = nb >= 0x81 && nb <= 0xFE && k2 + 1 < end ? (nb << 8) | static_cast<unsigned char>(text[k2 + 1]) : nb;
    }
    zfacetextchar ch;
    ch.origin = at;
    ch.first = static_cast<int>(k);
    ch.length = static_cast<int>(len);
    ch.text = text.substr(k, len);
    out.push_back(ch);
    const float advance = font != nullptr ? charadvance(font, code, 1.0f, next) : 1.0f;
    const float step = (advance + line->expand) * factor;
    at.x += step * dx;
    at.y += step * dy;
    k = k2;
  }
  return out;
}

ztextitem* makechartext(const ztextitem* line, zfont* font, const zfacetextchar& ch, bool front) {
  ztextitem* t = astext(icopyitem_impl(line));
  t->next = nullptr;
  t->itemnum = 100;
  // Front print: the character ends at its origin, so that in the mirror it
  // starts there.
  t->justify = front ? 8 : 6;
  t->cell.anchorx = ch.origin.x;
  t->cell.anchory = ch.origin.y;
  freelongstr(&t->text);
  freelongstr(&t->calctext);
  makelongstr(ch.text.data(), static_cast<int>(ch.text.size()), &t->text);
  // Measured at full width, then narrowed about the 0.53 h that a glyph's
  // side bearings keep whatever the width.
  const float factor = t->widthscale;
  t->widthscale = 1.0f;
  measuretextitem(font, t);
  clearmsg();
  t->widthscale = factor;
  if (factor != 1.0f) {
    const float h = t->cell.size;
    t->cell.width = (t->cell.width - 0.53f * h) * factor + 0.53f * h;
  }
  return t;
}

void addedgeline(zcoord_tag from, zcoord_tag to, zitem** list) {
  zlineitem* l = newlinexy(from.x, from.y, to.x, to.y);
  l->typecode = 14;
  iappitemlist_impl(l, list);
}

void setoutlinerule(zitem* items) {
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (!geometric(i)) continue;
    if (ashdr(i)->typecode != 99) ashdr(i)->typecode = 14;
    if (i->type == ITEM_LINE) {
      // A clipping outline carries no bridges: their shared record is let go.
      setitembridges(nullptr, i);
      zlineitem* l = asline(i);
      l->bridgekind = 0;
      l->bridgeset = 0;
    }
  }
}

int imagepixelrange(const zitem* outline, const zimageitem* image, int32_t* firstrow, int32_t* firstcolumn,
                    int32_t* lastrow, int32_t* lastcolumn) {
  *firstrow = *firstcolumn = 0;
  *lastrow = *lastcolumn = -1;
  if (outline == nullptr || image == nullptr || image->width <= 0 || image->height <= 0) return 2;
  // The image's frame: u across from its bottom-left corner, t up.
  const zcoord_tag o = image->corners[0];
  const zcoord_tag a{image->corners[1].x - o.x, image->corners[1].y - o.y};
  const zcoord_tag b{image->corners[2].x - o.x, image->corners[2].y - o.y};
  const double det = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  if (!(std::fabs(det) > 1e-12)) return 2;
  double umin = 1e30, umax = -1e30, tmin = 1e30, tmax = -1e30;
  auto take = [&](zcoord_tag p) {
    const double dx = p.x - o.x, dy = p.y - o.y;
    const double u = (dx * b.y - dy * b.x) / det, t = (a.x * dy - a.y * dx) / det;
    umin = std::min(umin, u);
    umax = std::max(umax, u);
    tmin = std::min(tmin, t);
    tmax = std::max(tmax, t);
  };
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    take({g.startx, g.starty});
    take({g.endx, g.endy});
    if (g.radius > 0.0f && std::isfinite(g.sweep)) {
      const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      for (int k = 1; k < 16; ++k) {
        const double at = a0 + g.sweep * k / 16.0;
        take({static_cast<float>(g.centrex + g.radius * std::cos(at)), static_cast<float>(g.centrey + g.radius * std::sin(at))});
      }
    }
  }
  const double w = image->width, h = image->height;
  umin = std::max(umin, 0.0);
  umax = std::min(umax, 1.0);
  tmin = std::max(tmin, 0.0);
  tmax = std::min(tmax, 1.0);
  // Less than one whole pixel across or up: nothing to show.
  constexpr double kSlack = 1e-3;
  if ((umax - umin) * w < 1.0 - kSlack || (tmax - tmin) * h < 1.0 - kSlack) return 2;
  // Rows count from the top; every pixel the outline reaches into is kept,
  // the outline trims it.
  *firstcolumn = static_cast<int32_t>(std::clamp(std::floor(umin * w + kSlack), 0.0, w - 1));
  *lastcolumn = static_cast<int32_t>(std::clamp(std::ceil(umax * w - kSlack) - 1, 0.0, w - 1));
  *firstrow = static_cast<int32_t>(std::clamp(std::floor((1.0 - tmax) * h + kSlack), 0.0, h - 1));
  *lastrow = static_cast<int32_t>(std::clamp(std::ceil((1.0 - tmin) * h - kSlack) - 1, 0.0, h - 1));
  if (*lastrow < *firstrow || *lastcolumn < *firstcolumn) return 2;
  const bool whole = *firstrow == 0 && *firstcolumn == 0 && *lastrow == image->height - 1 &&
                     *lastcolumn == image->width - 1;
  return whole ? 0 : 1;
}

bool isbgsection(const char* name) {
  if (name == nullptr || name[0] != 'B' || name[1] != 'G') return false;
  char rest[12] = {};
  int n = 0;
  for (int k = 2; k < 10; ++k) {
    const unsigned char ch = static_cast<unsigned char>(name[k]);
    if (ch == '\0') break;
    if (ch <= ' ') continue;
    rest[n++] = static_cast<char>(ch);
  }
  if (n == 0) return true;
  char* end = nullptr;
  const double v = std::strtod(rest, &end);
  return end != nullptr && *end == '\0' && v > 0.0;
}

void addfill(zitemtree* group, int16_t cls, int16_t stroke, int mode, zfoldface* face) {
  if (group == nullptr || face == nullptr) return;
  zitemtree** slot = mode == 2 ? &face->backprintitems : &face->printitems;
  if (*slot == nullptr) *slot = looseprinttree(mode == 2 ? "BACKPRINT" : "PRINT", mode == 2 ? 400 : 300);
  zitemtree* tree = *slot;
  const int b = tree->left == nullptr ? 1 : highestnumber(tree) - 98;
  char name[16];
  int number = 90;
  if (mode == 1 || mode == 2) {
    std::snprintf(name, sizeof name, "F%d", b);
    number = b + 99;
  } else {
    std::snprintf(name, sizeof name, "BG");
  }
  limitcheck(number <= kMaxFillNumber, "addfill");
  addsectionnode(group, name, number, tree);
  group->header->classcode = cls;
  group->header->stroke = stroke;
}

zholesec* itemloops(const zitem* items, bool closedonly) {
  zitem* copy = copygeometric(items);
  if (copy == nullptr) return nullptr;
  zholesec* runs = nullptr;
  chainstoloops(false, 0, true, copy, &runs);
  idelitemlist_impl(&copy);
  // Only closed loops take part; a run missing its start by a hair is closed.
  zholesec* kept = nullptr;
  zholesec** tail = &kept;
  while (runs != nullptr) {
    zholesec* r = runs;
    runs = r->next;
    r->next = nullptr;
    if (r->tree == nullptr && r->items != nullptr) closegaps(r->items);
    const bool keep = closedloop(r->items) && (!closedonly || calcchainarea(r->items) >= 0.0f);
    if (!keep) {
      CleanUpHoleSecStruct_impl(&r);
      continue;
    }
    *tail = r;
    tail = &r->next;
  }
  if (closedonly || kept == nullptr) return kept;
  int16_t counter = 0;
  nestloops(1, &kept, &counter);
  mergeloopgroups(kept);
  return kept;
}

zitem* closedloopitems(const zitem* items) {
  zholesec* loops = itemloops(items, true);
  return takeloopitems(&loops);
}

void closegaps(zitem* loop) {
  for (zitem* i = loop; i != nullptr; i = i->next) {
    if (!geometric(i)) continue;
    const zitem* next = i->next != nullptr ? i->next : loop;
    if (next == i) {
      // A single item closes on its own start.
      zcoord_tag s{}, e{};
      itemstartpt(i, &s);
      itemendpt(i, &e);
      if (pointdistance(s, e) < 0.01f && pointdistance(s, e) > 0.0f) setitemend(1, &s, i);
      continue;
    }
    zcoord_tag e{}, s{};
    itemendpt(i, &e);
    itemstartpt(next, &s);
    const float d = pointdistance(e, s);
    if (d < 0.01f && d > 0.0f) setitemend(1, &s, i);
  }
}

void dropoutlinearcs(const zitem* outline, zitem** items) {
  if (outline == nullptr || items == nullptr) return;
  zitem* shape = copygeometric(outline);
  auto near = [&](zcoord_tag p) {
    zcoord_tag q{};
    const zitem* hit = nearestitem(shape, p, &q, nullptr);
    return hit != nullptr && pointdistance(p, q) <= 0.1f;
  };
  zitem** slot = items;
  while (*slot != nullptr) {
    zitem* i = *slot;
    bool drop = false;
    if (i->type == ITEM_LINE) {
      const zgeomline& g = asline(i)->geom;
      if (g.radius > 0.0f && std::fabs(g.sweep) < 1.0f) {
        zcoord_tag m{};
        igetmidpt_impl(i, &m);
        drop = near({g.startx, g.starty}) && near({g.endx, g.endy}) && near(m);
      }
    }
    if (drop) {
      *slot = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
    } else {
      slot = &i->next;
    }
  }
  idelitemlist_impl(&shape);
}

void cliploopstoface(const zitem* items, zfoldface* face, bool laterpass, zholesec** result) {
  *result = nullptr;
  if (items == nullptr || face == nullptr || face->outlineitems == nullptr) return;
  const zitem* outline = face->outlineitems;
  zholesec** tail = result;
  auto append = [&](zholesec* list) {
    *tail = list;
    while (*tail != nullptr) tail = &(*tail)->next;
  };
  if (ischainbroken(items) || ischainbroken(outline) || laterpass) {
    // Several pieces or loops: each region of the items against the closed
    // loops of the outline (only its cut lines in a later pass).
    zitem* copy = laterpass && hasrule(outline, 1, true) ? copyrule(outline, 1) : copygeometric(outline);
    // Each outer loop keeps its holes in a later pass too: the print cut to
    // the pieces of a design is cut to their faces again, and a hole lost
    // here (the counter of a letter) would come back filled.
    zholesec* regions = itemloops(items, false);
    zitem* faceloops = closedloopitems(copy);
    idelitemlist_impl(&copy);
    if (faceloops != nullptr) {
      for (zholesec* r = regions; r != nullptr; r = r->next) {
        zitem* t = nullptr;
        zitem* part = icopyitemlist_impl(r->items, &t);
        zholesec* out = nullptr;
        combineloops(faceloops, nullptr, part, nullptr, 0, &out);
        clearmsg();
        append(out);
      }
    }
    idelitemlist_impl(&faceloops);
    CleanUpHoleSecStruct_impl(&regions);
    return;
  }
  // Both single chains.
  zitem* faceloops = hasrule(outline, 99, false) ? closedloopitems(outline) : copygeometric(outline);
  if (faceloops == nullptr) return;
  zitem* t = nullptr;
  zitem* part = icopyitemlist_impl(items, &t);
  zitem* probeitems = icopyitemlist_impl(items, &t);
  zitem* probeface = icopyitemlist_impl(faceloops, &t);
  zholesec* out = nullptr;
  combineloops(faceloops, nullptr, part, nullptr, 0, &out);
  clearmsg();
  if (out == nullptr) {
    // No crossing: either the face lies wholly inside the region or apart.
    zitemtree* facetree = nullptr;
    buildlooptree(&probeface, &facetree);
    zitemtree* itemtree = nullptr;
    buildlooptree(&probeitems, &itemtree);
    if (facetree != nullptr && itemtree != nullptr) {
      zcoord_tag inside{};
      findinsidepointex(facetree, false, &inside);
      clearmsg();
      if (pointinlooptest(inside, itemtree, kJoin) == 1) {
        zholesec* whole = nullptr;
        newloop(&whole);
        whole->items = faceloops;
        faceloops = nullptr;
        out = whole;
      }
    }
    ideletetree_impl(&facetree);
    ideletetree_impl(&itemtree);
    probeface = probeitems = nullptr;
  }
  idelitemlist_impl(&probeface);
  idelitemlist_impl(&probeitems);
  idelitemlist_impl(&faceloops);
  append(out);
}

void buildfacefills(zdoc_tag* doc3d, zdoc_tag* source, zitemtree* section, const ztransform_tag* placement,
                    zfoldface* faces, int pass, zfacefillresult* result) {
  zfacefillresult local;
  if (result == nullptr) result = &local;
  *result = zfacefillresult{};
  if (section == nullptr || faces == nullptr) return;
  static const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zfacefill c;
  c.doc = doc3d;
  c.source = source;
  c.pass = pass;
  c.mode = pass == 1 || pass == 3 ? 1 : 0;
  c.laterpass = pass > 1;
  addfaceentries(&c, faces);
  zwalk w{&c, placement != nullptr ? placement : &identity, result};
  try {
    walksection(&w, section);
    flushfacefill(&c);
  } catch (...) {
    idelitemlist_impl(&c.collected);
    throw;
  }
  if (pass == 0) {
    result->looselength = c.loose;
    result->keptlength = c.kept;
    result->looseflag = c.loose > 2.0f * c.kept + 5.0f ? 1 : 0;
  }
}

void addfacefills(zdoc_tag* doc3d, zdoc_tag* source, zitemtree* section, const ztransform_tag* placement,
                  zfolddesign* design, zfacefillresult* result, zitemtree* printsection) {
  zfacefillresult lines, print;
  buildfacefills(doc3d, source, section, placement, design->facelist, 0, &lines);
  if (printsection != nullptr) {
    buildfacefills(doc3d, source, printsection, nullptr, design->facelist, 1, &print);
  } else {
    buildfacefills(doc3d, source, section, placement, design->facelist, 1, &print);
  }
  if (result != nullptr) {
    *result = lines;
    if (print.outsideclass != 0) result->outsideclass = print.outsideclass;
    if (print.insideclass != 0) result->insideclass = print.insideclass;
  }
}

void cliplinestofaces(zdoc_tag* doc3d, zitem* lines, zfoldface* faces, int pass) {
  if (lines == nullptr) return;
  if (faces == nullptr) {
    idelitemlist_impl(&lines);
    return;
  }
  zfacefill c;
  c.doc = doc3d;
  c.pass = pass;
  c.mode = 0;
  c.laterpass = pass > 1;
  addfaceentries(&c, faces);
  for (zitem* i = lines; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (geometric(i)) {
      if (c.pass <= 1 && i->type == ITEM_LINE) asline(i)->bridgekind = 0;
      collect(&c, i);
    } else {
      ideleteitem_impl(&i);
    }
    i = next;
  }
  clipfilltofaces(&c, c.cls);
}

void attachfacefills(zfoldface* face, zitemtree* facesection) {
  if (face == nullptr || facesection == nullptr) return;
  if (face->printitems != nullptr && face->printitems->parent == nullptr)
    addsectionnode(face->printitems, "PRINT", 300, facesection);
  if (face->backprintitems != nullptr && face->backprintitems->parent == nullptr)
    addsectionnode(face->backprintitems, "BACKPRINT", 400, facesection);
}

void freefacefills(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->printitems != nullptr && f->printitems->parent == nullptr) ideletetree_impl(&f->printitems);
    if (f->backprintitems != nullptr && f->backprintitems->parent == nullptr) ideletetree_impl(&f->backprintitems);
  }
}

int listfillgroups(const zitemtree* tree, zfillgroupinfo* out, int max) {
  int n = 0;
  foreachsectionentry(const_cast<zitemtree*>(tree), [&](zitemtree* g) {
    if (g->kind == TREE_LEAF || g->header == nullptr) return;
    if (n < max && out != nullptr) {
      zfillgroupinfo& e = out[n];
      std::memcpy(e.name, g->header->name, 10);
      e.name[10] = '\0';
      for (int k = 9; k >= 0 && (e.name[k] == ' ' || e.name[k] == '\0'); --k) e.name[k] = '\0';
      e.number = g->firstnum;
      e.cls = g->header->classcode;
    }
    ++n;
  });
  return n;
}

void facetextfills(zdoc_tag* doc3d, zfont* font, ztextitem* line, int16_t cls, int mode, zfoldface* faces) {
  if (line == nullptr || faces == nullptr) return;
  zfacefill c;
  c.doc = doc3d;
  c.mode = mode;
  c.pass = mode == 2 ? 1 : mode;
  c.cls = cls;
  addfaceentries(&c, faces);
  try {
    facetextline(&c, line, font);
  } catch (...) {
    idelitemlist_impl(&c.collected);
    throw;
  }
  idelitemlist_impl(&c.collected);
}
