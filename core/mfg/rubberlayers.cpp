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
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubberlayerbits.h"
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

using namespace rubberlayer;

// Texts are at most this high (the limit of a text item's size).
constexpr float kMaxTextHeight = 1e6f;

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

// A piece drawn on the view: its outline in the colour, then its open-outs.
void drawpiece(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
               const zplotoptions* options, zitemtree* piece, uint32_t colour) {
  zitem* items = nullptr;
  flatten(piece, &items);
  if (items == nullptr) return;
  const bool closed = closedchain(items);
  zitem* openouts = extractdoublesplits(&items);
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
