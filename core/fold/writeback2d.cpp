// A folded 3D design written back into its flat design: the flat design's
// main section "S" is rebuilt from the faces, the fold state goes into the
// "FOLDA." variables (so that the flat design folds again into the same
// pose), the board values into the board variables, and print graphics of
// the faces become graphics overlays where the flat design has none.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/fold/arcruns.h"
#include "core/fold/boardlook.h"
#include "core/fold/designextent.h"
#include "core/fold/editservices.h"
#include "core/fold/faceedgemodel.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldvars.h"
#include "core/fold/longitems.h"
#include "core/fold/modelediting.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/printimages3d.h"
#include "core/fold/renderrecord.h"
#include "core/fold/sourcedocs3d.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/style/typetables.h"
#include "korvid/context.h"

namespace {

constexpr int kClassGraphics = 8;
constexpr int kClassGraphicsOld = 12;
constexpr int kClassInsideGraphics = 17;
constexpr int kClassInterior = 1000;
constexpr float kCreaseTolerance = 0.02f;
constexpr size_t kBaseListLimit = 4095;
constexpr float kArcJointAngle = 0.15f;
constexpr float kArcRadiusLimit = 35.0f;
constexpr float kHoleCloseTolerance = 0.08f;
constexpr float kOverlapTolerance = 0.1f;
constexpr int16_t kRegImageNumber = 5;
constexpr int kImageNumber = 100;
// The atlas a packed side is drawn from is no picture of the design.
constexpr int16_t kAtlasCode = 199;

std::string nameof(const zitemtree* n) {
  if (n == nullptr || n->header == nullptr) return {};
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The top-level sections of a document in number order.
std::vector<zitemtree*> topsections(zdoc_tag* doc) {
  std::vector<zitemtree*> out;
  if (doc == nullptr || doc->rootsection == nullptr) return out;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF && n->header != nullptr) out.push_back(n);
  });
  return out;
}

zitemtree* topsection(zdoc_tag* doc, const char* name) {
  for (zitemtree* n : topsections(doc))
    if (nameof(n) == name) return n;
  return nullptr;
}

// The last top-level section of one of the classes, or none.
zitemtree* lastoverlayofclass(zdoc_tag* doc, int a, int b) {
  zitemtree* found = nullptr;
  for (zitemtree* n : topsections(doc))
    if (n->header->classcode == a || n->header->classcode == b) found = n;
  return found;
}

zitem* copyitems(const zitem* l) {
  zitem* tail = nullptr;
  return l != nullptr ? icopyitemlist_impl(l, &tail) : nullptr;
}

void appendlist(zitem** head, zitem* more) {
  while (*head != nullptr) head = &(*head)->next;
  *head = more;
}

// Within tol of the segment a..b.
bool nearsegment(zcoord_tag p, float ax, float ay, float bx, float by, float tol) {
  const float dx = bx - ax, dy = by - ay;
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 0.0f ? ((p.x - ax) * dx + (p.y - ay) * dy) / l2 : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  const float ex = ax + t * dx - p.x, ey = ay + t * dy - p.y;
  return ex * ex + ey * ey <= tol * tol;
}

// An item stands for the fold when its middle lies within the tolerance of
// one of the fold's crease items (or of the fold's own line when it carries
// none).
bool onfold(const zitem* item, const zfold* f) {
  zcoord_tag mid{};
  igetmidpt_impl(item, &mid);
  bool any = false;
  for (const zitem* c = f->items; c != nullptr; c = c->next) {
    any = true;
    zcoord_tag s{}, e{};
    itemends(c, &s, &e);
    if (nearsegment(mid, s.x, s.y, e.x, e.y, kCreaseTolerance)) return true;
  }
  return !any && nearsegment(mid, f->start[0], f->start[1], f->end[0], f->end[1], kCreaseTolerance);
}

// The longest line or Bezier of the section lying on the fold.
zitem* findcreaseitem(zitemtree* section, const zfold* f) {
  zitem* best = nullptr;
  float bestlength = -1.0f;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr) return;
    zitem* i = n->item;
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) return;
    if (!onfold(i, f)) return;
    const float l = itemlength(i);
    if (l > bestlength) {
      bestlength = l;
      best = i;
    }
  });
  return best;
}

// The line or Bezier of the section nearest the point, with its distance
// (1000 when the section has none).
const zitem* nearestline(zitemtree* section, zcoord_tag p, float* distance) {
  const zitem* best = nullptr;
  *distance = 1000.0f;
  if (section == nullptr) return nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr) return;
    zitem* i = n->item;
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) return;
    // This item alone, not the list after it.
    zitem* rest = i->next;
    i->next = nullptr;
    const float d = idistfromlines_impl(p, i);
    i->next = rest;
    if (d < *distance) {
      *distance = d;
      best = i;
    }
  });
  return best;
}

// A design of at most one fold finds its base face again by the longest cut
// of its first face: that line's reference becomes the design's one long
// item and "FOLDA.LI1$" (with the count the variables are read by).
void writelongestcutvar(zdoc_tag* flat, zitemtree* face1, zfolddesign* d) {
  // The reference of an earlier write never outlives a face that lost its cuts.
  idelitemlist_impl(&d->longitems);
  const zitem* best = nullptr;
  float bestlength = -1.0f;
  foreachsectionentry(face1, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr) return;
    if (n->item->type != ITEM_LINE && n->item->type != ITEM_BEZIER) return;
    const int16_t rule = static_cast<const zitemhdr*>(n->item)->typecode;
    if (rule != 1 && rule != 261) return;
    const float l = itemlength(n->item);
    if (l > bestlength) {
      bestlength = l;
      best = n->item;
    }
  });
  // An item without a positive number cannot be found again by it.
  if (best == nullptr || static_cast<const zitemhdr*>(best)->itemnum <= 0) return;
  char ref[64];
  std::snprintf(ref, sizeof ref, "(S:U:U1:FACE1,%4.2f)", static_cast<const zitemhdr*>(best)->itemnum * 0.01);
  appendtextitem(ref, &d->longitems);
  settextvarbyname(flat, "FOLDA.LI1$", ref);
  setrealvarbyname(flat, "FOLDA.NLONG", 1.0f);
}

// Whether the flat design already draws the fold with a fold-type line:
// for some crease item, the nearer of the two faces' lines nearest its
// middle carries a fold rule type.
bool foldonfoldline(zitemtree* first, zitemtree* second, const zfold* f) {
  for (const zitem* c = f->items; c != nullptr; c = c->next) {
    zcoord_tag mid{};
    igetmidpt_impl(c, &mid);
    float d1 = 0.0f, d2 = 0.0f;
    const zitem* a = nearestline(first, mid, &d1);
    const zitem* b = nearestline(second, mid, &d2);
    const zitem* nearer = d2 < d1 ? b : a;
    if (nearer != nullptr && isfoldtype(static_cast<const zitemhdr*>(nearer)->typecode) != 0) return true;
  }
  return false;
}

void placesection(zitemtree* node, const char* name, int number, zitemtree* parent) {
  addsectionnode(node, name, number, parent);
  if (node->header != nullptr) node->header->parentnode = parent;
}

zitemtree* newsection(const char* name, int number, zitemtree* parent) {
  zitemtree* n = newtreenode();
  placesection(n, name, number, parent);
  return n;
}

// "FACE%d" [10 n] and, with inside lines, "DINT%d" [10 n + 1] of face n.
zitemtree* addfacesecs(zdoc_tag* doc, const zfaceedgemodel* model, zfoldface* face, int n, zitemtree* u1) {
  zitem* items = nullptr;
  for (zitem* i = copyitems(faceedgeitems(model, n)); i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    // Construction items of the conversion do not belong to the flat design.
    if (i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN && static_cast<zitemhdr*>(i)->typecode == 99) idelitemlist_impl(&i);
    else appendlist(&items, i);
    i = next;
  }
  // Holes were cut into arc pieces for the mesh: the flat design gets its
  // arcs back, each hole one closed chain.
  for (const zholesec* h = face->loops; h != nullptr; h = h->next) {
    zitem* hole = copyitems(h->items);
    if (hole == nullptr) continue;
    mergearcruns(hole, kArcJointAngle, kArcRadiusLimit);
    mergeandclose(&hole, kHoleCloseTolerance, 3);
    clearmsg();
    appendlist(&items, hole);
  }
  char name[16];
  std::snprintf(name, sizeof name, "FACE%d", n);
  zitemtree* sec = nullptr;
  if (items != nullptr) treeadditems(doc, items, 0, &sec);
  if (sec == nullptr) sec = newtreenode();
  placesection(sec, name, 10 * n, u1);
  if (face->insidelines != nullptr) {
    zitem* inner = copyitems(face->insidelines);
    for (zitem* i = inner; i != nullptr; i = i->next)
      if (i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN) static_cast<zitemhdr*>(i)->typecode = 0;
    zitemtree* dint = nullptr;
    treeadditems(doc, inner, 0, &dint);
    if (dint != nullptr) {
      std::snprintf(name, sizeof name, "DINT%d", n);
      placesection(dint, name, 10 * n + 1, u1);
      dint->header->classcode = kClassInterior;
    }
  }
  updateancestors(sec);
  return sec;
}

// The side's graphics section "G", made on first use.
zitemtree* graphicsroot(zitemtree** graphics) {
  if (*graphics == nullptr) {
    *graphics = newtreenode();
    addsectionnode(*graphics, "G", 15000, nullptr);
  }
  return *graphics;
}

bool rgbpicture(const zitem* item) {
  if (item == nullptr || item->type != ITEM_IMAGE) return false;
  const zimageitem* im = static_cast<const zimageitem*>(item);
  return im->pixels != nullptr && im->bits == 24 && im->width > 0 && im->height > 0 &&
         im->rowbytes >= 3 * static_cast<int64_t>(im->width);
}

// A picture of its own (pixels copied) of the rendered picture, its pixels
// fitted to the placement; none when the pixels cannot be had.
zimageitem* fittedcopy(const zimageitem* from, const zsize_tag& place, int mode) {
  zrasterimage r;
  imageextent(from, &r.box);
  r.width = from->width;
  r.height = from->height;
  r.rowbytes = 3 * from->width;
  const size_t bytes = static_cast<size_t>(r.rowbytes) * static_cast<size_t>(r.height);
  r.pixels = static_cast<uint8_t*>(std::malloc(bytes));
  if (r.pixels == nullptr) return nullptr;
  for (int32_t row = 0; row < r.height; ++row)
    std::memcpy(r.pixels + static_cast<size_t>(row) * r.rowbytes, from->pixels + static_cast<size_t>(row) * from->rowbytes,
                static_cast<size_t>(r.rowbytes));
  reframeimage(&r, place, mode);
  zimageitem* im = newimage(r.width, r.height, 24, from->xres, from->polarity);
  if (im != nullptr) {
    for (int32_t row = 0; row < r.height; ++row)
      std::memcpy(im->pixels + static_cast<size_t>(row) * im->rowbytes, r.pixels + static_cast<size_t>(row) * r.rowbytes,
                  static_cast<size_t>(r.rowbytes));
    im->yres = from->yres;
    im->unitflag = from->unitflag;
    im->fourcorner = 1;
    im->corners[0] = {place.xmin, place.ymin};
    im->corners[1] = {place.xmax, place.ymin};
    im->corners[2] = {place.xmin, place.ymax};
    im->corners[3] = {place.xmax, place.ymax};
  }
  std::free(r.pixels);
  std::free(r.second);
  return im;
}

// The rendered picture of one side of the design laid flat as "REGIMAGE"
// [5] of the side's graphics section: on the box of the master's sizing
// picture when the print names its file (mode 2), else on the faces' flat
// extent (mode 1). True when it was made.
bool addregimage(zdoc_tag* doc, zfolddesign* design, int side, zitemtree** graphics) {
  zfolddesign* m = design->masterp != nullptr ? design->masterp : design;
  const zitem* rendered = m->renderrecord != nullptr ? m->renderrecord->images[side] : nullptr;
  bool unusable = false;
  const zimageitem* print = getsideprint(doc, m, side, &unusable);
  clearmsg();
  const zitem* sizing =
      rendered != nullptr && print != nullptr && print->name != nullptr ? itemnumbered(m->facesection, side == 0 ? 30000 : 29999)
                                                                        : nullptr;
  zsize_tag place;
  int mode = 1;
  if (sizing != nullptr && sizing->type == ITEM_MASK) {
    // The tile the print was sized to: centre, width across, length up.
    const zmaskitem* tile = static_cast<const zmaskitem*>(sizing);
    place = {tile->pos.x - 0.5f * tile->width, tile->pos.x + 0.5f * tile->width, tile->pos.y - 0.5f * tile->length,
             tile->pos.y + 0.5f * tile->length};
    mode = 2;
  } else {
    sizing = nullptr;
    if (rendered == nullptr || static_cast<const zitemhdr*>(rendered)->typecode == kAtlasCode) return false;
    designfaceextent(m, &place);
  }
  if (unusable || !rgbpicture(rendered) || !(place.xmax > place.xmin) || !(place.ymax > place.ymin)) return false;
  zimageitem* im = fittedcopy(static_cast<const zimageitem*>(rendered), place, mode);
  if (im == nullptr) {
    clearmsg();
    return false;
  }
  if (mode == 2) {
    im->name = copylongstr(print->name);
    im->extreals[0] = print->extreals[0];
    im->extreals[1] = print->extreals[1];
    std::memcpy(im->ext3d, print->ext3d, sizeof im->ext3d);
  }
  if (side == 0) {
    // The outside is seen from the other face of the board: mirrored left
    // to right, the first corner carried onto the second.
    const float shift = im->corners[1].x + im->corners[0].x;
    for (zcoord_tag& c : im->corners) c.x = shift - c.x;
  }
  im->itemnum = kImageNumber;
  zitemtree* holder = newsection("REGIMAGE", kRegImageNumber, graphicsroot(graphics));
  zitemtree* added = nullptr;
  additemnode(nullptr, im, holder, &added);
  updateancestors(holder);
  return true;
}

// Every overlay of the flat design shown in its view.
void showalloverlays(zdoc_tag* flat, zview_tag* view) {
  isetcurrdocview(flat, view);
  zseldata* filter = view != nullptr ? &view->viewfilter : nullptr;
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused_impl(flat, filter, table.get());
  if (msgok()) {
    for (int k = 0; k <= table->count && k < kOverlaySlots; ++k) table->shown[k] = 1;
    isetoverlaysused_impl(flat, table.get(), filter, overlayshowslow(filter) ? 1 : 0);
  }
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
}

// The print groups of face n on one side copied into the side's graphics
// section "G" (made on first use) under "FACE%d" [10 n].
void copyfacegraphics(zfoldface* face, int n, int side, bool groupsonly, zitemtree** graphics) {
  zitemtree* print = side == 0 ? face->printitems : face->backprintitems;
  if (print == nullptr) return;
  std::vector<zitemtree*> entries;
  foreachsectionentry(print, [&](zitemtree* e) {
    if (e->firstnum < 99 || e->firstnum > 30000) return;
    if (e->kind == TREE_LEAF) {
      if (!groupsonly) entries.push_back(e);
      return;
    }
    if (e->header != nullptr && (e->header->classcode > 1000 || !groupsonly)) entries.push_back(e);
  });
  if (entries.empty()) return;
  char name[16];
  std::snprintf(name, sizeof name, "FACE%d", n);
  zitemtree* holder = newsection(name, 10 * n, graphicsroot(graphics));
  for (zitemtree* e : entries) {
    zitemtree* copy = duplicatetree(e, nullptr);
    if (copy == nullptr) continue;
    if (e->kind == TREE_LEAF) {
      zitemtree* added = nullptr;
      zitem* item = copy->item;
      copy->item = nullptr;
      freeleafnode(&copy);
      additemnode(nullptr, item, holder, &added);
    } else {
      const int cls = e->header->classcode;
      placesection(copy, nameof(e).c_str(), e->firstnum, holder);
      copy->header->classcode = static_cast<int16_t>(cls);
    }
  }
  updateancestors(holder);
}

// The side's graphics section as a new overlay "O%d" of the flat design;
// the top-level sections it had move to 200, 300, ...
void addgraphicsoverlay(zdoc_tag* doc, zdoc_tag* flat, zitemtree* graphics, int cls) {
  float count = 0.0f;
  getrealvarbyname(flat, "ZNOL", &count);
  const int n = count > 0.0f ? static_cast<int>(count) : 0;
  // Taking a section out may move a neighbouring one to another node: the
  // sections left are listed afresh after each.
  std::vector<zitemtree*> old;
  std::vector<std::string> names;
  for (std::vector<zitemtree*> left = topsections(flat); !left.empty(); left = topsections(flat)) {
    zitemtree* s = left.front();
    names.push_back(nameof(s));
    unlinktreenode(s);
    old.push_back(s);
  }
  char name[16];
  std::snprintf(name, sizeof name, "O%d", n + 1);
  zitemtree* overlay = newsection(name, 100, flat->rootsection);
  placesection(graphics, "U1", 15000, overlay);
  overlay->header->classcode = static_cast<int16_t>(cls);
  updateancestors(graphics);
  // The graphics carry the 3D document's rule types, colours and fonts:
  // the flat design's tables take them and the items their numbers there.
  if (doc != nullptr && doc != flat) {
    zenviron dest{};
    initenviron(flat, graphics, &dest);
    mergeruletypes(doc, 0, &dest);
    clearmsg();
  }
  char var[16];
  std::snprintf(var, sizeof var, "O%dN$", n + 1);
  settextvarbyname(flat, var, cls == kClassGraphics ? "Graphics" : "Inside Graphics");
  setrealvarbyname(flat, "ZNOL", static_cast<float>(n + 1));
  for (size_t k = 0; k < old.size(); ++k) placesection(old[k], names[k].c_str(), 200 + 100 * static_cast<int>(k), flat->rootsection);
  definevarbyname(flat, "STATE.");
  std::string shown;
  for (int k = 1; k <= n + 1; ++k) shown += (k == 1 ? "" : ",") + std::to_string(k);
  settextvarbyname(flat, "STATE.OVSON$", shown.c_str());
}

int facenumberof(const zfolddesign* d, const zfoldface* face) {
  int k = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    ++k;
    if (f == face) return k;
  }
  return 0;
}

}  // namespace

int iUpdate2dDesign_impl(zdoc_tag* doc, zview_tag* view, const char* name, zdoc_tag* flat, zview_tag* flatview) {
  if (doc == nullptr || doc->foldmodel == nullptr || name == nullptr || flat == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  zfolddesign* d = std::strcmp(name, ":BadDesign") == 0 ? iGetBadDesign_impl(doc) : findembeddesign(doc, name);
  if (d == nullptr) return 0;
  zitemtree* sec = topsection(flat, "S");
  if (sec == nullptr) return 0;

  // Sides whose overlay is missing get one built from the faces' prints.
  bool missing[2] = {lastoverlayofclass(flat, kClassGraphics, kClassGraphicsOld) == nullptr,
                     lastoverlayofclass(flat, kClassInsideGraphics, kClassInsideGraphics) == nullptr};
  zitemtree* graphics[2] = {nullptr, nullptr};
  bool regimage[2] = {false, false};
  for (int side = 0; side < 2; ++side)
    if (missing[side]) regimage[side] = addregimage(doc, d, side, &graphics[side]);
  trimoverlappedfaces(doc, d);
  clearmsg();

  cleartreenode(sec);
  sec->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  newsection("D", 100, sec);
  zitemtree* u = newsection("U", 200, sec);
  zitemtree* u1 = newsection("U1", 15000, u);

  // Each face is written from its outline pieces, an edge that two faces
  // share drawn by one of them.
  zfaceedgemodel* model = faceedgemodel(d);
  std::vector<zitemtree*> facesecs;
  int n = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    ++n;
    if (10L * n > 29999) break;
    facesecs.push_back(addfacesecs(flat, model, f, n, u1));
    for (int side = 0; side < 2; ++side)
      if (missing[side]) copyfacegraphics(f, n, side, regimage[side], &graphics[side]);
  }
  freefaceedgemodel(&model);
  updateancestors(u1);
  // A crease two faces share is drawn by both: the flat design keeps one.
  zseldata all;
  iinitseldata_impl(&all);
  checkoverlap(nullptr, nullptr, u1, u1, &all, kOverlapTolerance, true);
  clearmsg();

  definevarbyname(flat, "FOLDA.");
  std::vector<int16_t> savednumbers;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) savednumbers.push_back(f->number);

  int k = 0;
  std::string basetext;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->kind == 1 || f->firstface == nullptr || f->secondface == nullptr) continue;
    const int n1 = facenumberof(d, f->firstface), n2 = facenumberof(d, f->secondface);
    auto sectionof = [&](int fn) { return fn >= 1 && fn <= static_cast<int>(facesecs.size()) ? facesecs[fn - 1] : nullptr; };
    zitem* item = findcreaseitem(sectionof(n1), f);
    int fn = n1;
    if (item == nullptr) {
      item = findcreaseitem(sectionof(n2), f);
      fn = n2;
    }
    if (item == nullptr) continue;
    zitemhdr* h = static_cast<zitemhdr*>(item);
    if (!foldonfoldline(sectionof(n1), sectionof(n2), f) && isfoldtype(h->typecode) == 0) h->typecode = 2;
    ++k;
    f->number = static_cast<int16_t>(k);
    char ref[64];
    std::snprintf(ref, sizeof ref, "(S:U:U1:FACE%d,%4.2f)", fn, h->itemnum * 0.01);
    char var[32];
    std::snprintf(var, sizeof var, "FOLDA.A%d", k);
    setrealvarbyname(flat, var, f->angle);
    std::snprintf(var, sizeof var, "FOLDA.I%d$", k);
    settextvarbyname(flat, var, ref);
    std::snprintf(var, sizeof var, "FOLDA.O%d", k);
    setrealvarbyname(flat, var, static_cast<float>(k));
    std::free(f->name);
    f->name = strdup(ref);
    if (f->firstface == d->basefacep || f->secondface == d->basefacep) {
      char num[16];
      std::snprintf(num, sizeof num, basetext.empty() ? "%d" : " %d", k);
      if (basetext.size() + std::strlen(num) < kBaseListLimit) basetext += num;
    }
  }

  writebendvars(doc, flat, d, 1);
  int folds = 0;
  for (const zfold* f = d->foldlist; f != nullptr && folds < 2; f = f->masterlink) ++folds;
  if (folds <= 1 && !facesecs.empty()) writelongestcutvar(flat, facesecs[0], d);
  saveclosurevars(doc, flat, d, 1);
  setrealvarbyname(flat, "FOLDA.FIXGAP", s->fixgap);
  setrealvarbyname(flat, "FOLDA.EXTCR", s->extendcrease);
  setrealvarbyname(flat, "FOLDA.IGNCON", d->ignoreconnected != 0 ? 1.0f : 0.0f);
  if (k >= 1) {
    setrealvarbyname(flat, "FOLDA.NFOLDS", static_cast<float>(k));
    // A design standing on no face still writes its placement and an empty
    // base-fold list, so that entries of an earlier write-back do not stay.
    writebasefacevars(flat, d, 1, k, basetext.c_str());
  }
  if (view != nullptr) saveviewvars(doc, flat, view);
  size_t j = 0;
  for (zfold* f = d->foldlist; f != nullptr && j < savednumbers.size(); f = f->masterlink) f->number = savednumbers[j++];

  char unit[kVarTextSize];
  if (gettextvarbyname(flat, "UNI$", unit, static_cast<int>(sizeof unit) - 1) != 0) {
    const float divisor = unit[0] == 'I' ? 25.4f : 1.0f;
    const float cal = d->reals3[1] / divisor, il = d->reals3[2] / divisor;
    setrealvarbyname(flat, "CAL", cal);
    setrealvarbyname(flat, "IL", il);
    setrealvarbyname(flat, "OG", cal - il);
    setrealvarbyname(flat, "GRAIN", static_cast<float>(d->grain));
    writeboardappearance(doc, flat, d);
  }
  clearmsg();
  for (int side = 0; side < 2; ++side)
    if (missing[side] && graphics[side] != nullptr)
      addgraphicsoverlay(doc, flat, graphics[side], side == 0 ? kClassGraphics : kClassInsideGraphics);
  updateancestors(sec);
  showalloverlays(flat, flatview);
  return 1;
}
