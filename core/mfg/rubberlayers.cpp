// The rubber layers and stripping regions drawn over a layout on its view:
// the rubber pieces on the die board ("RUBBER"), the pieces nested on the
// rubber sheets ("RLAYOUT") and the plastic cover ("RCOVER"), each in the
// colour of its rubber type, and the element numbers of the pieces.
#include "core/mfg/striplayers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/bridgedpieces.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercolours.h"
#include "core/mfg/rubbersections.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/outdevices.h"
#include "korvid/screendraw.h"
#include "plot/channels.h"
#include "plot/itemdraw.h"
#include "plot/plotoptions.h"

namespace {

constexpr float kTol = 0.005f;
constexpr int kMaxNumber = 30000;
constexpr int kRuleOpenOut = 221;
// Texts are at most this high (the limit of a text item's size).
constexpr float kMaxTextHeight = 1e6f;

void nameof(const zitemtree* n, char out[11]) {
  std::memset(out, 0, 11);
  if (n != nullptr && n->header != nullptr) std::memcpy(out, n->header->name, 10);
  for (int i = 9; i >= 0 && (out[i] == ' ' || out[i] == 0); --i) out[i] = 0;
}

bool issub(const zitemtree* n) { return n != nullptr && n->kind != TREE_LEAF && n->header != nullptr; }

std::vector<zitemtree*> subsections(zitemtree* section) {
  std::vector<zitemtree*> out;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (issub(n) && n->firstnum <= kMaxNumber) out.push_back(n);
  });
  return out;
}

// Copies of the lines and curves below the node, in number order.
void flatten(zitemtree* node, zitem** list) {
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && (n->item->type == ITEM_LINE || n->item->type == ITEM_BEZIER)) {
        zitem* c = icopyitem_impl(n->item);
        c->next = nullptr;
        appenditem(list, c);
      }
    } else if (n->kind != TREE_INCLUDE) {
      flatten(n, list);
    }
  });
}

int rulecode(const zitem* item) { return static_cast<const zitemhdr*>(item)->typecode; }

// The type number of a child of the layer; 0 when it names none.
int layertype(int kind, const char* name) {
  int t = 0, s = 0;
  char tail = 0;
  if (kind == 1) return std::sscanf(name, "RT%d%c", &t, &tail) == 1 ? t : 0;
  if (kind == 2) return name[0] == 'S' && std::sscanf(name, "S%dRT%d%c", &s, &t, &tail) == 2 ? t : 0;
  return std::strncmp(name, "COVER", 5) == 0 ? 1 : 0;
}

// The element number of a piece ("R<k>N<n>", a group letter may follow); 0
// when the name reads none.
int elementnumber(const zitemtree* piece) {
  char name[11];
  nameof(piece, name);
  int k = 0, n = 0;
  return std::sscanf(name, "R%dN%d", &k, &n) == 2 ? n : 0;
}

bool meets(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax + kTol && a.xmax >= b.xmin - kTol && a.ymin <= b.ymax + kTol && a.ymax >= b.ymin - kTol;
}

bool validextent(const zsize_tag& e) {
  return e.xmin <= e.xmax && e.ymin <= e.ymax && std::isfinite(e.xmax - e.xmin) && std::isfinite(e.ymax - e.ymin);
}

zsize_tag mappedextent(const ztransform_tag* t, const zsize_tag& e) {
  zsize_tag out{};
  itransextent_impl(t, &e, &out);
  return out;
}

bool closedchain(const zitem* list) {
  if (list == nullptr) return false;
  zcoord_tag first{};
  itemstartpt(list, &first);
  for (const zitem* p = list; p != nullptr; p = p->next) {
    if (rulecode(p) == 99) return false;
    zcoord_tag end{}, next = first;
    itemendpt(p, &end);
    if (p->next != nullptr) itemstartpt(p->next, &next);
    if (std::fabs(end.x - next.x) > kTol || std::fabs(end.y - next.y) > kTol) return false;
  }
  return true;
}

bool straight(const zitem* p) { return p->type == ITEM_LINE && asline(p)->geom.radius <= 0; }

// The open-outs of a piece: pairs of straight rule-221 items running over
// each other in opposite directions; the first of each pair is kept for
// drawing, both leave the outline.
zitem* takeopenouts(zitem** list) {
  zitem* openouts = nullptr;
  for (zitem* a = *list; a != nullptr;) {
    zitem* partner = nullptr;
    if (straight(a) && rulecode(a) == kRuleOpenOut) {
      const zgeomline& g = asline(a)->geom;
      for (zitem* b = a->next; b != nullptr && partner == nullptr; b = b->next) {
        if (!straight(b) || rulecode(b) != kRuleOpenOut) continue;
        const zgeomline& h = asline(b)->geom;
        if (std::fabs(g.startx - h.endx) <= kTol && std::fabs(g.starty - h.endy) <= kTol &&
            std::fabs(g.endx - h.startx) <= kTol && std::fabs(g.endy - h.starty) <= kTol)
          partner = b;
      }
    }
    if (partner == nullptr) {
      a = a->next;
      continue;
    }
    zitem* next = a->next == partner ? partner->next : a->next;
    unlinkitem(partner, list);
    ideleteitem_impl(&partner);
    unlinkitem(a, list);
    a->next = nullptr;
    appenditem(&openouts, a);
    a = next;
  }
  return openouts;
}

// Lines in the colour on the screen; curves are flattened.
void drawincolour(zview_tag* view, zoutdevice* ch, uint32_t colour, const zitem* list) {
  const uint8_t held = gwork->penchangesheld;
  resetpen();
  setrgbcolor(colour);
  gwork->penchangesheld = 1;
  for (const zitem* p = list; p != nullptr && msgok(); p = p->next) {
    if (p->type == ITEM_LINE) {
      plotitem(view, ch, &asline(p)->geom, 1);
    } else if (p->type == ITEM_BEZIER) {
      plotbezierchords(view, ch, asbezier(p)->p, 16, 1);
    }
  }
  gwork->penchangesheld = held;
  resetplotcolour(ch);
}

const char* layername(int kind) { return kind == 1 ? "RUBBER" : kind == 2 ? "RLAYOUT" : "RCOVER"; }

// A piece drawn on the view: its outline in the colour, then its open-outs.
void drawpiece(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
               const zplotoptions* options, zitemtree* piece, uint32_t colour) {
  zitem* items = nullptr;
  flatten(piece, &items);
  if (items == nullptr) return;
  const bool closed = closedchain(items);
  zitem* openouts = takeopenouts(&items);
  // The rubber is cut where its outline carries bridges: they show as gaps.
  applybridgegaps(0.0f, &items);
  if (items == nullptr) {
    idelitemlist_impl(&openouts);
    return;
  }
  // An open piece is drawn as the loops it forms; on the view those are its
  // items without the auxiliary cuts.
  if (!closed)
    for (zitem* p = items; p != nullptr;) {
      zitem* next = p->next;
      if (rulecode(p) == 99) {
        unlinkitem(p, &items);
        ideleteitem_impl(&p);
      }
      p = next;
    }
  bool drawable = false;
  for (const zitem* p = items; p != nullptr && !drawable; p = p->next) drawable = p->type == ITEM_LINE;
  if (drawable) {
    const int element = elementnumber(piece);
    uint32_t c = colour;
    if (element > 0 && doc->rubberhltelmt == element) c = kRubberHighlightColour;
    else if (element > 0 && options != nullptr && options->rubberpalette) c = rubberpalettecolour(element);
    itranspitem_impl(transform, items);
    for (zitem* p = items->next; p != nullptr; p = p->next) itranspitem_impl(transform, p);
    drawincolour(view, ch, c, items);
    for (zitem* p = openouts; p != nullptr; p = p->next) itranspitem_impl(transform, p);
    drawincolour(view, ch, c, openouts);
  }
  idelitemlist_impl(&items);
  idelitemlist_impl(&openouts);
}

zitemtree* layersection(zdoc_tag* doc, int kind, bool labels) {
  if (doc == nullptr || doc->rootsection == nullptr || kind < 1 || kind > 3) return nullptr;
  zitemtree* s = findsection(doc, doc->rootsection, labels && kind == 3 ? "RCOVER:COVER" : layername(kind));
  clearmsg();
  return s;
}

}  // namespace

bool buildstripregions(zdoc_tag* doc, zview_tag* view) {
  // The regions are a picture over the layout: a stripping variable the
  // layout lacks (the building reads several) shows what could be built and
  // does not end the paint.
  const bool layout = refreshviewwaste(doc, view) != 0;
  clearmsg();
  return layout;
}

void drawrubberlayer(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                     const zplotoptions* options, int kind) {
  if (ch == nullptr || transform == nullptr) return;
  zitemtree* layer = layersection(doc, kind, false);
  if (layer == nullptr) return;
  ensurerubbernumbers(doc);
  clearmsg();
  const zsize_tag& window = ch->extent2;
  for (zitemtree* type : subsections(layer)) {
    if (!msgok()) break;
    char name[11];
    nameof(type, name);
    const int t = layertype(kind, name);
    if (t <= 0) continue;
    const uint32_t colour = kind == 3 ? rubbercovercolour(doc) : rubbertypecolour(doc, t);
    foreachsectionentry(type, [&](zitemtree* n) {
      if (!msgok() || !issub(n) || n->firstnum > kMaxNumber) return;
      if (!validextent(n->extent) || !meets(mappedextent(transform, n->extent), window)) return;
      char child[11];
      nameof(n, child);
      if (std::strcmp(child, "SHEET") == 0) {
        zitem* items = nullptr;
        flatten(n, &items);
        for (zitem* p = items; p != nullptr;) {
          zitem* next = p->next;
          p->next = nullptr;
          itranspitem_impl(transform, p);
          if (msgok()) plotitembytype(doc, view, ch, nullptr, true, p, 1, nullptr);
          else ideleteitem_impl(&p);
          p = next;
        }
        return;
      }
      // A piece, or a group of pieces when its first entry is a section.
      zitemtree* first = nullptr;
      foreachsectionentry(n, [&](zitemtree* e) {
        if (first == nullptr) first = e;
      });
      if (issub(first)) {
        for (zitemtree* sub : subsections(n)) drawpiece(doc, view, ch, transform, options, sub, colour);
      } else {
        drawpiece(doc, view, ch, transform, options, n, colour);
      }
    });
  }
}

void drawrubberlayer2(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, int flag,
                      const zplotoptions* options, int conversion, int labelrule, int kind) {
  // Drawn on the view the numbers stay texts: the keep flag, conversion
  // mode and label rule type only concern output geometry.
  (void)flag;
  (void)conversion;
  (void)labelrule;
  if (ch == nullptr || transform == nullptr || options == nullptr) return;
  zitemtree* layer = layersection(doc, kind, true);
  if (layer == nullptr) return;
  ensurerubbernumbers(doc);
  clearmsg();
  const float h = iscalefact_impl(transform) * options->rubbertextsize * 0.254f;
  if (!(h > kTol) || h > kMaxTextHeight) return;
  std::vector<zitemtree*> types;
  if (kind == 3) {
    types.push_back(layer);
  } else {
    for (zitemtree* type : subsections(layer)) {
      char name[11];
      nameof(type, name);
      if (layertype(kind, name) > 0) types.push_back(type);
    }
  }
  const zsize_tag& window = ch->extent2;
  for (zitemtree* type : types) {
    for (zitemtree* piece : subsections(type)) {
      if (!msgok()) return;
      char name[11];
      nameof(piece, name);
      if (std::strcmp(name, "SHEET") == 0) continue;
      const int element = elementnumber(piece);
      if (element <= 0 || !validextent(piece->extent)) continue;
      if (!meets(mappedextent(transform, piece->extent), window)) continue;
      zitem* items = nullptr;
      flatten(piece, &items);
      if (items == nullptr) continue;
      zcoord_tag at{};
      findinsidepointchain(items, &at);
      idelitemlist_impl(&items);
      clearmsg();
      zcoord_tag p{};
      transpoint(at.x, at.y, transform, &p);
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      char text[16];
      const int len = std::snprintf(text, sizeof text, "%d", element);
      zitem* t = nullptr;
      newtextitem(nullptr, 0.0f, 1.0f, text, len, p, ztextsas{h, 0.0f, 0.0f}, 20, &t);
      clearmsg();
      if (t == nullptr) continue;
      astext(t)->justify = 4;
      plotitembytype(doc, view, ch, nullptr, true, t, 3, nullptr);
    }
  }
}
