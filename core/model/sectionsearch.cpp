#include "core/lang/cmdrefs.h"
#include "core/model/sectionsearch.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/geom/itemends.h"
#include "core/geom/itempieces.h"
#include "core/geom/outputgeom.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/plotconvert.h"
#include "core/style/rulekinds.h"
#include "core/style/ruleservices.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"
#include "korvid/screenfonts.h"

namespace {

constexpr float kTol = 0.005f;
// A search without selection and references covers these item numbers.
constexpr uint16_t kFullRangeFrom = 100;
constexpr uint16_t kFullRangeTo = 10100;

bool specialrule(int code) { return code >= 41 && code <= 79; }

zsize_tag emptybox() { return zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT}; }

bool boxinside(const zsize_tag& inner, const zsize_tag& outer) {
  return inner.xmin >= outer.xmin && inner.xmax <= outer.xmax && inner.ymin >= outer.ymin &&
         inner.ymax <= outer.ymax;
}

bool haswindow(const zsearch* s) { return s->selection.windows != nullptr; }

// The caller's pending message is kept aside while a step runs, so that only
// what the step reports counts as its failure.
struct zstepguard {
  char saved[6];
  zstepguard() {
    std::memcpy(saved, gwork->messagecode, 6);
    clearmsg();
  }
  void settle() {
    if (msgok()) std::memcpy(gwork->messagecode, saved, 6);
  }
};

// The item's parts inside the search's window (the item is consumed).
zitem* clipped(zsearch* s, zitem* item) {
  zitem* pieces = nullptr;
  iclipitem_impl(item, &s->window, &pieces);
  return pieces;
}

// Each item of the list clipped to the window in turn.
zitem* clippedlist(zsearch* s, zitem* list) {
  zitem* out = nullptr;
  while (list != nullptr && msgok()) {
    zitem* item = list;
    list = list->next;
    item->next = nullptr;
    iappitemlist_impl(clipped(s, item), &out);
  }
  idelitemlist_impl(&list);
  return out;
}

// A new inner near search over the environment with the section search's
// selection and transform (the identity when the stages convert).
zsearch* innersearch(const zenviron* env, const zseldata* selection, int rangesmode, const ztransform_tag* transform,
                     bool stagesconvert, zdoc_tag* doc) {
  if (env->node == nullptr) {
    // A reference into an include whose file could not be read.
    setmsg("UFAINC");
    return nullptr;
  }
  zseldata sel;
  iinitseldata_impl(&sel);
  icopyseldata_impl(selection, &sel);
  if (stagesconvert) iremselblks_impl(&sel.windows);
  zsearch* st = nullptr;
  startnearsearch(env, nullptr, kTol, &sel, rangesmode, stagesconvert ? &identitytrans : transform, 1, &st);
  idelseldata_impl(&sel);
  if (st == nullptr) return nullptr;
  if (st->startenv.document == nullptr) {
    st->startenv.document = doc;
    st->environment.document = doc;
    st->filterdoc = doc;
    if (st->filterlevel != nullptr) st->filterlevel->document = doc;
  }
  return st;
}

void limittorange(zsearch* st, const zitemrangenode* range) {
  if (range == nullptr) return;
  st->refcount = 1;
  st->reffrom[0] = range->from;
  st->refto[0] = range->to;
}

// The next reference range: the entry and the range (none: the whole
// section); the list position moves on. "UISWRT" in mode 3 for an entry
// inside an included document.
bool takeref(zsearch* s, const zselitemref** ref, const zitemrangenode** range) {
  *ref = s->nextref;
  *range = s->nextrange;
  if (*ref == nullptr) return false;
  if (s->mode == 3 && (*ref)->env.depth > 0) {
    setmsg("UISWRT");
    return false;
  }
  if (*range != nullptr && (*range)->next != nullptr) {
    s->nextrange = (*range)->next;
  } else {
    s->nextref = (*ref)->next;
    s->nextrange = s->nextref != nullptr ? s->nextref->ranges : nullptr;
  }
  return true;
}

// Hands what a section search owns from one state to the state that goes
// on with the next reference.
void movesettings(zsearch* from, zsearch* to) {
  to->sectionsearch = 1;
  idelseldata_impl(&to->selection);
  to->selection = from->selection;
  iinitseldata_impl(&from->selection);
  to->rangesmode = from->rangesmode;
  to->searchtransform = from->searchtransform;
  to->references = from->references;
  to->nextref = from->nextref;
  to->nextrange = from->nextrange;
  to->ownsreferences = from->ownsreferences;
  to->stages = from->stages;
  to->stagesinput = from->stagesinput;
  to->stagesconvert = from->stagesconvert;
  to->stagesclip = from->stagesclip;
  to->view = from->view;
  to->textmode = from->textmode;
  to->bridgemode = from->bridgemode;
  to->nickcut = from->nickcut;
  to->rulebridgemode = from->rulebridgemode;
  to->marknicks = from->marknicks;
  to->nickmarking = from->nickmarking;
  to->outlineflag = from->outlineflag;
  to->scaledoutput = from->scaledoutput;
  to->limit = from->limit;
  to->fillcode = from->fillcode;
  to->fillclass = from->fillclass;
  to->savedoutline = from->savedoutline;
  to->lasttaken = from->lasttaken;
  to->stagesran = from->stagesran;
  to->prepared = from->prepared;
  to->firstchildplain = from->firstchildplain;
  to->expanded = from->expanded;
  to->mode = from->mode;
  to->pending = from->pending;
  to->count += from->count;
  to->window = from->window;
  to->grownwindow = from->grownwindow;
  to->savingepsf = from->savingepsf;
  from->references = nullptr;
  from->ownsreferences = 0;
  from->stages = nullptr;
  from->stagesinput = nullptr;
  from->savedoutline = nullptr;
  from->sectionsearch = 0;
}

void setcliptowindow(zsearch* s) {
  s->cliptowindow = (s->mode == 1 || s->mode == 5) && haswindow(s) && !s->stagesconvert ? 1 : 0;
}

// The inner search goes on with the next reference: a new near search is
// started there and the old state recycled. None (the slot cleared) on a
// failure.
zsearch* restartatnextref(zsearch** slot) {
  zsearch* old = *slot;
  const zselitemref* ref = nullptr;
  const zitemrangenode* range = nullptr;
  if (!takeref(old, &ref, &range)) {
    endsearch(slot);
    return nullptr;
  }
  zsearch* st = innersearch(&ref->env, &old->selection, old->rangesmode, &old->searchtransform,
                            old->stagesconvert != 0, ref->env.document);
  if (st == nullptr) {
    endsearch(slot);
    return nullptr;
  }
  movesettings(old, st);
  st->document = ref->env.document;
  limittorange(st, range);
  setcliptowindow(st);
  endsearch(slot);
  *slot = st;
  return st;
}

// The walk is over (or its limit passed): stages and a reference list the
// search made go; the state is recycled unless the caller keeps it.
void finishsearch(zsearch** slot, bool limitpassed) {
  zsearch* s = *slot;
  if (s->stages != nullptr) freestages(s->document, &s->stages);
  s->stagesinput = nullptr;
  if (s->ownsreferences) idelselitemlst_impl(&s->references);
  s->references = nullptr;
  s->ownsreferences = 0;
  s->nextref = nullptr;
  s->nextrange = nullptr;
  if (s->pending < 2 || limitpassed) {
    endsearch(slot);
  } else {
    s->done = 1;
  }
}

// A graphics section that is drawn by its stroke: class 1000-1999 with a
// stroke code above 0, when the stages do not convert coordinates and no
// view is being painted.
bool strokedsection(const zsearch* s, const zitem* item) {
  if (item == nullptr || item->type != ITEM_SECTION) return false;
  const zsectionitem* si = assection(item);
  const int stroke = si->include ? 0 : si->u.sub.strokecode;
  return si->typecode >= 1000 && si->typecode <= 1999 && stroke > 0 && !s->stagesconvert && gwork->paintingflag == 0;
}

// The section whose reference item was just handed out.
zitemtree* pendingsection(const zsearch* s) { return s->top > 0 ? s->nodes[s->top] : nullptr; }

// Notes whether the pending section's first child holds no sections below.
void marksinglechildsection(zsearch* s) {
  const zitemtree* n = pendingsection(s);
  const zitemtree* c = n != nullptr && n->header != nullptr && n->header->placement == nullptr ? n->left : nullptr;
  s->firstchildplain = c != nullptr && (c->kind == TREE_LEAF || c->kind == TREE_INNER) ? 1 : 0;
}

// The outline of the stroked section about to be entered, as one chain.
zitem* strokedoutline(zsearch* s) {
  zitemtree* node = pendingsection(s);
  if (node == nullptr || node->header == nullptr) return nullptr;
  zenviron env;
  icopyenviron_impl(&s->environment, &env);
  env.node = node;
  const float t = 1.7f * node->header->strokewidth;
  zseldata filter;
  iinitseldata_impl(&filter);
  const bool window = s->cliptowindow && haswindow(s);
  if (window) {
    filter.windows = allocselblock();
    filter.windows->kind = SELK_WINDOW;
    filter.windows->u.box = s->selection.windows->u.box;
  }
  zsearch* ns = nullptr;
  startnearsearch(&env, nullptr, t, &filter, 1, &identitytrans, 1, &ns);
  idelseldata_impl(&filter);
  if (ns == nullptr) return nullptr;
  if (s->window.xmin < UNSETEXTENT) {
    const zsize_tag w{s->window.xmin - t, s->window.xmax + t, s->window.ymin - t, s->window.ymax + t};
    setsearchwindow(&w, ns);
  }
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  zitem* item = nullptr;
  while (ns != nullptr) {
    nextnearitem(&ns, &item);
    if (item == nullptr) break;
    if (chain == nullptr && item->type == ITEM_SECTION && !assection(item)->include)
      assection(item)->u.sub.strokecode = static_cast<int16_t>(assection(item)->u.sub.strokecode % 10);
    appenditemtail(item, &chain, &tail);
  }
  if (ns != nullptr) endsearch(&ns);
  if (!msgok()) {
    idelitemlist_impl(&chain);
    return nullptr;
  }
  zitem* outline = strokeoutline(chain);
  if (!msgok()) {
    idelitemlist_impl(&outline);
    return nullptr;
  }
  if (window) filloutlinechain(s, &outline);
  return outline;
}

// --- Texts for the output device ---------------------------------------------

void reducetoplainletters(ztextitem* t) {
  const int n = longstrlen(t->text);
  if (n <= 0) return;
  std::string text(static_cast<size_t>(n), ' ');
  int16_t got = 0;
  igettextstr_impl(t->text, text.data(), &got);
  text.resize(static_cast<size_t>(got));
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      ++i;  // a double-byte character stays as it is
      continue;
    }
    text[i] = static_cast<char>(plainletter(c));
  }
  setlongstr(&t->text, text.data(), static_cast<int>(text.size()));
}

bool singleslash(const ztextitem* t) {
  if (longstrlen(t->text) != 1) return false;
  char c[2] = {0, 0};
  int16_t got = 0;
  igettextstr_impl(t->text, c, &got);
  return got == 1 && c[0] == '/';
}

void preparedevicetexts(zsearch* s, zitem** list) {
  zdoc_tag* doc = s->document;
  const bool devicetexts = gwork->drawmode >= 1 && !haskey(KEY_TILE);
  const bool punching = gwork->parsedcmd.cmdcode == VERB_PUNCH;
  bool substitute = gwork->devtextflag != 0 || gwork->wssaving != 0;
  bool screensized = false;
  zitem** link = list;
  while (*link != nullptr && msgok()) {
    zitem* it = *link;
    if (it->type != ITEM_TEXT) {
      link = &it->next;
      continue;
    }
    ztextitem* t = astext(it);
    zfont* font = getfont(doc, t->typecode);
    if (!msgok()) return;
    if (!gwork->wsreadingflag) {
      measuretextitem(font, t);
      if (!msgok()) return;
    }
    if (font == nullptr && (devicetexts || s->textmode == 5)) reducetoplainletters(t);
    bool keep = false;
    bool nofont = font == nullptr;
    bool replace = false;
    if (devicetexts) {
      const float u = t->cell.size / 0.29f;
      if (s->view != nullptr && s->view->viewoptions.screentext && std::fabs(t->cell.angle) < 1e-5f) {
        float a = 0.0f, b = 20.0f;
        screenfontsizes(&a, &b);
        if (!msgok()) return;
        if (guirunning) {
          keep = u <= b + 2.0f;
        } else {
          float x = u - b - 2.0f;
          if (x < 0.0f) x = a - u;
          keep = x / b < 0.25f;
        }
      }
      if (font != nullptr && font->devicefont) {
        if (std::fabs(t->cell.slant) <= 0.01f) {
          keep = true;
        } else {
          float a = 0.0f, b = 20.0f;
          screenfontsizes(&a, &b);
          if (!msgok()) return;
          keep = u <= a;
        }
        screensized = keep;
        if (keep) {
          int fa = 0, fb = 0, first = 0, second = 0;
          float width = 0.0f;
          groupcodesofenviron(&s->environment, &fa, &fb, &first, &second, &width);
          setscreenfont(t, font->devicedata, font->devicevalue, second > 0);
          if (!msgok()) return;
        }
      }
      if (font != nullptr && !keep) nofont = font->minsize > t->widthscale * u * u;
      if (font != nullptr && font->devicefont) nofont = false;
      if ((nofont || keep) && specialrule(t->typecode) && !screensized) t->typecode = 20;
      replace = !keep && ((font != nullptr && !substitute) || nofont);
    } else if (font != nullptr && substitute) {
      if (font->substitute < 0) {
        substitute = false;
        replace = true;
      } else {
        t->typecode = font->substitute;
      }
    } else if (font != nullptr) {
      if (gwork->devtextflag2 && font->devicefont) {
        keep = std::fabs(t->cell.slant) < 0.01f;
        if (singleslash(t) && std::fabs(t->cell.slant) < 0.06f) keep = true;
      }
      replace = !keep;
    } else if (punching) {
      replace = false;
    } else if (s->textmode == 5) {
      replace = true;
    } else {
      const float w = t->widthscale * (gwork->devtextflag ? 1.115f : 1.0f);
      if (substitute) {
        t->widthscale = w;
        t->typecode = 41;
        t->cell.size *= 1.07f;
      } else {
        replace = std::fabs(w - 1.0f) >= 0.001f;
      }
    }
    if (!replace) {
      link = &it->next;
      continue;
    }
    bool clip = false;
    if (s->cliptowindow) {
      zsize_tag e;
      itemextent(doc, it, 0, &e);
      clip = !boxinside(e, s->window);
    }
    zitem* next = it->next;
    it->next = nullptr;
    *link = next;
    zitem* outlines = nullptr;
    textoutlines(doc, s, font, nofont, it, clip, &outlines);
    if (!msgok()) {
      idelitemlist_impl(&outlines);
      return;
    }
    if (outlines != nullptr) {
      zitem* tail = nullptr;
      lastitem(outlines, &tail);
      tail->next = next;
      *link = outlines;
      link = &tail->next;
    }
  }
}

// An annotation (types 3-8) as plot output; the item is consumed.
zitem* convertannotation(zsearch* s, zitem* item) {
  zitem* products = nullptr;
  if (s->textmode == 4 || s->textmode == 6)
    dimensionplotlines(s->document, s->view, item, s->textmode == 4 ? 1 : 2, s->fillclass, &products);
  else
    igetplottextitem_impl(s->document, s->view, item, &products);
  ideleteitem_impl(&item);
  if (!msgok()) {
    idelitemlist_impl(&products);
    return nullptr;
  }
  if (s->partlyoutside) clipproductlist(&s->window, &products);
  if (s->textmode > 1 && s->textmode != 6 && msgok()) {
    preparedevicetexts(s, &products);
    if (products != nullptr) {
      s->prepared = 1;
      if (s->textmode == 3) wrapinsection(&products);
    }
  }
  if (!msgok()) idelitemlist_impl(&products);
  return products;
}

// --- Post-processing ------------------------------------------------------------

enum class zstep { handout, queued, nothing, failed };

// A line or arc item: cut at its bridges or nicks, with nick marks, clipped.
zstep lineproducts(zsearch* s, zitem** slot, zitem** products) {
  zitem* item = *slot;
  zlineitem* line = asline(item);
  zdoc_tag* doc = s->document;
  s->overridecount = 1;
  s->ruleoverride = zruleoverride{line->typecode, 0, 0.0f};
  const bool bridged = line->bridgekind > 0 || line->bridge != nullptr;
  zbridgedata rec;
  bool haverec = false;
  auto bridges = [&]() -> const zbridgedata& {
    if (!haverec) {
      copybridgedata(line->bridgekind, line->bridge, &rec);
      haverec = true;
    }
    return rec;
  };
  bool cut = false;
  if (bridged && line->typecode != 99) {
    if (s->bridgemode != 0 && line->typecode <= 272) {
      cut = s->bridgemode == 2 || (s->bridgemode == 1 && s->nickcut != 0);
    } else {
      const int category = getrulekind(line->typecode);
      cut = category >= 2 && category <= 4 && bridges().count > 0;
    }
  }
  zitem* queue = nullptr;
  if (s->marknicks) {
    zitem* marks = nickmarks(doc, s, item, s->nickmarking, &s->searchtransform);
    if (!msgok()) {
      idelitemlist_impl(&marks);
      return zstep::failed;
    }
    if (marks != nullptr) {
      if (!cut) {
        *slot = nullptr;
        item->next = nullptr;
        queue = item;
      }
      iappitemlist_impl(marks, &queue);
    }
  }
  if (cut) {
    zitem* pieces = nullptr;
    if (s->nickcut == 0 || s->bridgemode != 1) {
      const zbridgedata& r = bridges();
      s->ruleoverride.bridgecount = r.count;
      if (r.count != 0) s->ruleoverride.bridgewidth = r.width;
      const int16_t special = line->typecode;
      zruletype* type = nullptr;
      const bool keepspecial = s->view != nullptr && s->view->viewoptions.keepspecial != 0;
      if (specialrule(special) && !keepspecial) {
        if (gwork->drawmode != 0) type = findruletype(doc, special);
        setspecialrulebasetype(doc, item);
        if (!msgok()) {
          idelitemlist_impl(&queue);
          return zstep::failed;
        }
      }
      cutatbridges(item, line->typecode, &pieces);
      if (msgok() && type != nullptr && type->kind == RKIND_SIDBEV) setitemstype(pieces, special);
      ideleteitem_impl(slot);
    } else {
      const zruletype* type = findruletype(doc, line->typecode);
      if (bridges().nickcount >= 1 && (type == nullptr || type->kind != RKIND_PLAIN)) {
        zitem* chain = item;
        *slot = nullptr;
        item->next = nullptr;
        cutatnicks(doc, s->nickcut, searchscale(s), &chain);
        pieces = chain;
      } else {
        *slot = nullptr;
        item->next = nullptr;
        pieces = item;
      }
    }
    if (!msgok()) {
      idelitemlist_impl(&pieces);
      idelitemlist_impl(&queue);
      return zstep::failed;
    }
    iappitemlist_impl(pieces, &queue);
  }
  if (queue != nullptr) {
    if (s->partlyoutside) queue = clippedlist(s, queue);
    if (!msgok()) {
      idelitemlist_impl(&queue);
      return zstep::failed;
    }
    *products = queue;
    return zstep::queued;
  }
  if (s->partlyoutside && !s->stagesclip && !specialrule(line->typecode)) {
    *products = clipped(s, item);
    *slot = nullptr;
    return msgok() ? zstep::queued : zstep::failed;
  }
  return zstep::handout;
}

// Step 5 of the walk for the item in *slot: what is handed out, queued or
// dropped. *stroked tells that the item is a stroked graphics section.
zstep postprocess(zsearch** stateslot, zitem** slot, zitem** products, bool* stroked) {
  zsearch* s = *stateslot;
  zitem* item = *slot;
  *stroked = false;
  *products = nullptr;
  switch (item->type) {
    case ITEM_SECEND:
      if (s->mode == 0 || s->mode == 1) searchsectiondepth(s);
      break;
    case ITEM_SECTION: {
      if (s->graphicsmode != 1) break;
      zsectionitem* si = assection(item);
      if (strokedsection(s, item)) {
        const int stroke = si->u.sub.strokecode;
        const int units = stroke % 10;
        const int tens = stroke - units;
        const bool outline = units != 0 && s->outlineflag;
        if (stroke >= 10 || outline) {
          notesectionstroke(s, si->typecode, stroke);
          if (!msgok()) return zstep::failed;
        }
        if (stroke >= 10) marksinglechildsection(s);
        if (outline) {
          zitem* chain = strokedoutline(s);
          if (!msgok()) return zstep::failed;
          si->u.sub.strokecode = static_cast<int16_t>(tens);
          s->fillcode = static_cast<int16_t>(tens);
          if (tens == 0) {
            // The outline stands for the whole section: its content is not
            // walked, and its reference item and end marker go.
            skipsearchnode(s);
            ideleteitem_impl(slot);
            zitem* end = nullptr;
            nextnearitem(stateslot, &end);
            if (end != nullptr) ideleteitem_impl(&end);
            if (*stateslot == nullptr || !msgok()) {
              idelitemlist_impl(&chain);
              return zstep::failed;
            }
            *products = chain;
            return chain != nullptr ? zstep::queued : zstep::nothing;
          }
          idelitemlist_impl(&s->savedoutline);
          s->savedoutline = chain;
          idelitemlist_impl(&s->pendingout);
          s->lasttaken = ITEM_SECTION;
        }
        *stroked = true;
        return zstep::handout;
      }
      if (si->typecode == kSectionClassOwnExtent) {
        notesectionstroke(s, si->typecode, 10);
        if (!msgok()) return zstep::failed;
        marksinglechildsection(s);
      }
      return zstep::handout;
    }
    case ITEM_LINE:
      return lineproducts(s, slot, products);
    case ITEM_BEZIER:
      if (s->partlyoutside && !specialrule(ashdr(item)->typecode)) {
        *products = clipped(s, item);
        *slot = nullptr;
        return msgok() ? zstep::queued : zstep::failed;
      }
      return zstep::handout;
    case ITEM_CONLINE:
      if (haswindow(s)) {
        const zconline con = conlineofitem(static_cast<const zconitem*>(item));
        if (!conlineinextent(&con, &s->window)) {
          ideleteitem_impl(slot);
          return zstep::nothing;
        }
        if (s->mode == 5 || (s->mode == 1 && s->textmode > 0)) {
          *products = clipped(s, item);
          *slot = nullptr;
          return msgok() ? zstep::queued : zstep::failed;
        }
      }
      return zstep::handout;
    default:
      break;
  }
  if (s->textmode > 0 && item->type >= ITEM_TEXT && item->type <= ITEM_DIM4) {
    *slot = nullptr;
    *products = convertannotation(s, item);
    if (!msgok()) return zstep::failed;
    return *products != nullptr ? zstep::queued : zstep::nothing;
  }
  *stroked = strokedsection(s, item);
  return zstep::handout;
}

// Step 6: the products through the output stages into the pending list.
void runoutputstages(zsearch* s, zitem* products) {
  float scale = 1.0f;
  bool scaled = false;
  if (s->scaledoutput) {
    scale = iscalefact_impl(&s->searchtransform);
    scaled = std::fabs(scale - 1.0f) > 1e-5f;
  }
  while (products != nullptr) {
    zitem* item = products;
    products = products->next;
    item->next = nullptr;
    stageappend(s->stages, item);
  }
  s->stagesran = 1;
  for (;;) {
    zitem* product = nullptr;
    runstage(s, s->view, s->stages, &product);
    if (product == nullptr || !msgok()) break;
    zitem* copy = icopyitem_impl(product);
    copy->next = nullptr;
    if (!s->stagesconvert) {
      if (s->partlyoutside) copy = clipped(s, copy);
    } else {
      const bool bridged = copy->type == ITEM_LINE &&
                           (asline(copy)->bridgekind > 0 || asline(copy)->bridge != nullptr);
      if (scaled && bridged)
        placelineitem(asline(product), &s->searchtransform, 4, true, asline(copy), scale);
      else
        itranspitem_impl(&s->searchtransform, copy);
      if (s->mode == 1 || s->mode == 5) copy = clipped(s, copy);
    }
    if (!msgok()) {
      idelitemlist_impl(&copy);
      break;
    }
    iappitemlist_impl(copy, &s->pendingout);
  }
}

}  // namespace

// --- Starting ------------------------------------------------------------------

zsearch* startsearch(const zenviron* env, const zseldata* selection, zselitemref* references, int rangesmode,
                     const ztransform_tag* transform, zoutstage* stages, int mode, zsearch** result) {
  if (result != nullptr) *result = nullptr;
  zdoc_tag* doc = getcurdoc();
  if (env == nullptr || env->node == nullptr) {
    freestages(doc, &stages);
    setmsg("UFAINC");
    return nullptr;
  }
  const bool window = selection != nullptr && selection->windows != nullptr;
  if (!window) {
    if (mode == 1) mode = 0;
    if (mode == 5) mode = 2;
  }
  if (stages != nullptr) {
    initstages(&stages);
    if (!msgok()) return nullptr;
  }
  const ztransform_tag t = transform != nullptr ? *transform : identitytrans;
  const bool convert = hasconvertingstages(stages);
  zseldata all;
  iinitseldata_impl(&all);
  const zseldata* sel = selection != nullptr ? selection : &all;

  // Where the walk starts: the first reference's range, or the section.
  zsearch probe{};
  probe.mode = references != nullptr && mode != 3 && mode != 4 ? (mode == 1 ? 5 : 2) : mode;
  probe.nextref = references;
  probe.nextrange = references != nullptr ? references->ranges : nullptr;
  const zenviron* start = env;
  const zitemrangenode* range = nullptr;
  if (references != nullptr) {
    const zselitemref* ref = nullptr;
    if (!takeref(&probe, &ref, &range)) {
      freestages(doc, &stages);
      return nullptr;
    }
    start = &ref->env;
  }
  zsearch* s = innersearch(start, sel, rangesmode, &t, convert, start->document != nullptr ? start->document : doc);
  if (s == nullptr) {
    freestages(doc, &stages);
    return nullptr;
  }
  s->sectionsearch = 1;
  icopyseldata_impl(sel, &s->selection);
  s->rangesmode = static_cast<int16_t>(rangesmode);
  s->searchtransform = t;
  s->references = references;
  s->nextref = probe.nextref;
  s->nextrange = probe.nextrange;
  s->mode = probe.mode;
  s->stages = stages;
  s->stagesinput = stageinputend(stages);
  s->stagesconvert = convert ? 1 : 0;
  s->stagesclip = stages != nullptr && !convert ? 1 : 0;
  s->view = getcurview();
  s->document = start->document != nullptr ? start->document : doc;
  s->pending = 1;
  s->lasttaken = 4;
  if (window) {
    itransextent_impl(&t, &selection->windows->u.box, &s->window);
    s->grownwindow = zsize_tag{s->window.xmin - kTol, s->window.xmax + kTol, s->window.ymin - kTol,
                               s->window.ymax + kTol};
  } else {
    s->window = emptybox();
    s->grownwindow = emptybox();
  }
  limittorange(s, range);
  setcliptowindow(s);
  if (result != nullptr) *result = s;
  return s;
}

zsearch* startcmdsearch(const zenviron* env, const zseldata* selection, int rangesmode,
                        const ztransform_tag* transform, zoutstage* stages, int mode, zsearch** result) {
  if (result != nullptr) *result = nullptr;
  zselitemref* refs = nullptr;
  if (mode >= 2) {
    refs = getkeyitemrefs(kFreeValuesKey, 0, env);
    if (!msgok()) {
      idelselitemlst_impl(&refs);
      freestages(getcurdoc(), &stages);
      return nullptr;
    }
  }
  zsearch* s = startsearch(env, selection, refs, rangesmode, transform, stages, mode, result);
  if (s == nullptr) {
    idelselitemlst_impl(&refs);
    return nullptr;
  }
  s->ownsreferences = refs != nullptr ? 1 : 0;
  return s;
}

void setsearchfullrange(zsearch* s) {
  if (s == nullptr) return;
  s->refcount = 1;
  s->reffrom[0] = kFullRangeFrom;
  s->refto[0] = kFullRangeTo;
}

void startsearchholder(const zenviron* env, const zseldata* selection, zselitemref* references, int classcode,
                       zsearchholder* holder) {
  holder->classcode = static_cast<int16_t>(classcode);
  holder->state = nullptr;
  startsearch(env, selection, references, 1, &identitytrans, nullptr, 0, &holder->state);
  if (holder->state != nullptr && selection == nullptr && references == nullptr) setsearchfullrange(holder->state);
}

bool nextsectionofclass(zsearchholder* holder, zenviron* result) {
  zitem* item = nullptr;
  while (holder->state != nullptr) {
    nextsearchitem(&holder->state, &item);
    if (item == nullptr) return false;
    const bool found = item->type == ITEM_SECTION && ashdr(item)->typecode == holder->classcode;
    ideleteitem_impl(&item);
    if (!found || holder->state == nullptr) continue;
    zsearch* s = holder->state;
    zitemtree* node = pendingsection(s);
    skipsearchnode(s);
    icopyenviron_impl(&s->environment, result);
    result->node = node;
    return true;
  }
  return false;
}

// --- Stepping ------------------------------------------------------------------

int takependingitem(zsearch* s, zitem** slot) {
  *slot = nullptr;
  zitem* item = s->pendingout;
  if (item == nullptr) {
    // Nothing is taken: the level a section start opened is still due at
    // the next take, and counts once.
    s->prepared = 0;
    return -1;
  }
  if (!s->stagesran && s->lasttaken == ITEM_SECTION) ++s->sectionlevel;
  s->pendingout = item->next;
  item->next = nullptr;
  if (!s->stagesran && item->type == ITEM_SECEND && s->sectionlevel > 0) --s->sectionlevel;
  s->lasttaken = item->type;
  if (s->pendingout == nullptr) s->prepared = 0;
  *slot = item;
  return item->type;
}

void nextsearchitem(zsearch** slot, zitem** out) {
  *out = nullptr;
  if (slot == nullptr || *slot == nullptr) return;
  zstepguard guard;
  zsearch* s = *slot;
  if (s->pendingout != nullptr) {
    takependingitem(s, out);
    guard.settle();
    return;
  }
  for (;;) {
    zitem* item = nullptr;
    nextnearitem(slot, &item);
    s = *slot;
    if (s == nullptr) return;  // the walk failed: its state is gone
    if (s->mode == 3 || s->mode == 4) {
      while (s->done && s->nextref != nullptr) {
        s = restartatnextref(slot);
        if (s == nullptr) return;
        nextnearitem(slot, &item);
        s = *slot;
        if (s == nullptr) return;
      }
    } else if (s->references != nullptr) {
      // The references read as one section: the end marker of one and the
      // start marker of the next drop out.
      while (s->sectionlevel == 0 && s->nextref != nullptr &&
             (s->done || (item != nullptr && item->type == ITEM_SECEND))) {
        if (item != nullptr) ideleteitem_impl(&item);
        s = restartatnextref(slot);
        if (s == nullptr) return;
        nextnearitem(slot, &item);
        s = *slot;
        if (s == nullptr) return;
        if (item != nullptr && item->type == ITEM_SECTION && s->sectionlevel == 0) {
          ideleteitem_impl(&item);
          nextnearitem(slot, &item);
          s = *slot;
          if (s == nullptr) return;
        }
      }
    }
    if (item == nullptr) {
      finishsearch(slot, false);
      guard.settle();
      return;
    }
    zitem* products = nullptr;
    bool stroked = false;
    zstep step;
    const bool fill = s->fillcode >= 10;
    if (fill) {
      notefillitem(true, false, &item);
      step = !msgok() ? zstep::failed : item != nullptr ? zstep::handout : zstep::nothing;
    } else {
      step = postprocess(slot, &item, &products, &stroked);
      s = *slot;
    }
    if (step == zstep::failed || s == nullptr) {
      if (item != nullptr) ideleteitem_impl(&item);
      idelitemlist_impl(&products);
      if (!msgok() && *slot != nullptr) endsearch(slot);
      return;
    }
    if (step == zstep::nothing) continue;
    if (step == zstep::handout) {
      products = item;
      item = nullptr;
    }
    const bool throughstages =
        s->stages != nullptr && !fill && !stroked && s->groupdepth == 0 && products != nullptr;
    if (throughstages && !s->prepared) {
      runoutputstages(s, products);
      if (!msgok()) {
        endsearch(slot);
        return;
      }
    } else if (step == zstep::handout) {
      // A single item goes out as it is.
      s->stagesran = 0;
      *out = products;
      products = nullptr;
    } else {
      s->stagesran = 0;
      iappitemlist_impl(products, &s->pendingout);
    }
    if (*out == nullptr) {
      takependingitem(s, out);
      if (*out == nullptr) continue;  // the stages made nothing of it
    }
    if (s->limit > 0 && s->count > s->limit) finishsearch(slot, true);
    guard.settle();
    return;
  }
}

void releasesectionsearch(zsearch* s) {
  if (s == nullptr) return;
  if (s->stages != nullptr) freestages(s->document, &s->stages);
  s->stagesinput = nullptr;
  if (s->ownsreferences) idelselitemlst_impl(&s->references);
  s->references = nullptr;
  s->ownsreferences = 0;
  s->nextref = nullptr;
  s->nextrange = nullptr;
  idelitemlist_impl(&s->savedoutline);
  idelseldata_impl(&s->selection);
  s->sectionsearch = 0;
}
