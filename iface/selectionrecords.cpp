/*
 * Builds selection filters from keywords and text, runs them against the document, and reports
 * back what a selection holds: masks, properties, hatches, attributes in use, images and
 * highlighted extents. Public calls check their pointers and then work inside frbracket, or inside
 * frforward when neither document nor view is passed. Most reports walk the entries with
 * foreachrefnode and fold each node into one record, where a count of zero marks the first of its
 * kind and so decides whether values are taken or compared. Filters and reference lists made on
 * the way are released here, except a filter handed over to the caller.
 */
#include "iface/selectionrecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/cmds/detail.h"
#include "core/geom/toolgeom.h"
#include "core/geom/transform.h"
#include "core/lang/filtertext.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/mfg/counterchannels.h"
#include "core/mfg/loops.h"
#include "core/mfg/rulepathchecks.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemrefs.h"
#include "core/model/itemfilter.h"
#include "core/model/picking.h"
#include "core/model/selectionlists.h"
#include "core/model/plothints.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/typefilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/model/seltext.h"
#include "core/style/textselprops.h"
#include "core/graphics/panelcmds.h"
#include "core/graphics/panelselprops.h"
#include "core/graphics/panelupdate.h"
#include "core/style/dimselprops.h"
#include "core/style/dynartselprops.h"
#include "core/style/hatchprops.h"
#include "core/style/hatchsection.h"
#include "core/style/doccolours.h"
#include "iface/frame.h"
#include "iface/selectionqueries.h"

namespace {

void emptytext(char* text) {
  if (text != nullptr) text[0] = '\0';
}

// The filter of the keyword text and record into a fresh record; false,
// with the code set and nothing kept, when the text does not compile.
bool buildkeywordfilter(zdoc_tag* doc, const zselkeywords* keywords, const char* text, zseldata* out) {
  // The parser works in the interpreter's command record: the caller's
  // command is put back whatever the text holds.
  auto saved = std::make_unique<zparsedcmd>(gwork->parsedcmd);
  // A null text is parsed as an empty one, so a call with keywords alone still gets a properly
  // built filter.
  const bool parsed = parsetypefilter(doc, text != nullptr ? text : "", out);
  gwork->parsedcmd = *saved;
  if (!parsed) {
    // The parser may have attached blocks before it failed. Releasing them here means callers can
    // simply return on false without any cleanup.
    idelseldata_impl(out);
    return false;
  }
  if (keywords != nullptr) {
    // The record's kinds replace those from the text only when at least one flag is set. An
    // all-zero record therefore means that no kinds were given, not that nothing may match, and
    // the text's kinds stand.
    bool named = false;
    for (uint8_t k : keywords->kindflags) named = named || k != 0;
    if (named) {
      for (int i = 0; i < kSelKinds; ++i) out->kindflags[i] = keywords->kindflags[i] != 0 ? 1 : 0;
    }
    // The level is taken from the record even when no kind is named, overriding the one from the
    // text. It is clamped before narrowing to 16 bits: -5 becomes 0 and 40000 becomes 32767
    // instead of wrapping to a negative value.
    out->level = static_cast<int16_t>(keywords->level < 0 ? 0 : keywords->level > 32767 ? 32767 : keywords->level);
  }
  return true;
}

// The filter's kind index of an item, -1 for kinds a filter does not name.
int itemkindindex(const zitem* item) {
  switch (item->type) {
    case ITEM_LINE:
      // Straight lines and arcs share one item type; a negative radius marks the straight ones, so
      // a radius of 0 counts as an arc.
      return static_cast<const zlineitem*>(item)->geom.radius < 0.0f ? SELF_STRAIGHT : SELF_ARC;
    case ITEM_BEZIER: return SELF_BEZIER;
    case ITEM_CONLINE: return SELF_CONSTRUCT;
    case ITEM_TEXT: return SELF_TEXT;
    case ITEM_DIM1: case ITEM_DIM2: case ITEM_DIM3: case ITEM_DIM4: return SELF_DIMENSION;
    case ITEM_ARROW: return SELF_ARROW;
    case ITEM_IMAGE: return SELF_IMAGE;
    case ITEM_MASK: return SELF_MASK;
    case ITEM_FILEWIN: return SELF_FILEWIN;
    default: return -1;
  }
}

// Folds a shared value: the first one seen, -1 once two differ.
template <typename T>
void sharevalue(T value, bool* seen, T* shared) {
  // The -1 is sticky: for 2, 2, 3, 3 the third value gives -1, and the fourth differs from -1 and
  // sets it again. A -1 alone cannot tell a mix from items that all hold -1.
  if (!*seen) {
    *shared = value;
    *seen = true;
  } else if (*shared != value) {
    *shared = static_cast<T>(-1);
  }
}

// The target must hold kFilterTextSize bytes. Longer text is cut one byte short of that so the
// terminator always fits.
void copyout(const std::string& from, char* text) {
  const size_t n = from.size() < kFilterTextSize - 1 ? from.size() : kFilterTextSize - 1;
  std::memcpy(text, from.data(), n);
  text[n] = '\0';
}

}  // namespace

// Compiles the keyword filter, combines it with the view's own, and adds what matches in the
// view's working environment to the selection. Nothing changes when the text does not compile or
// the view has no working node. The options argument is ignored.
void isetselection(zdoc_tag* doc, zview_tag* view, const zselkeywords* keywords, const zseloptions*,
                   const char* text, zselection* selection, zplothints* hints) {
  if (doc == nullptr || view == nullptr || selection == nullptr) return;
  frbracket(doc, view, [&] {
    zseldata filter{};
    if (!buildkeywordfilter(doc, keywords, text, &filter)) return;
    intersectseldata(&view->viewfilter, &filter);
    if (view->workenv.node == nullptr) {
      idelseldata_impl(&filter);
      return;
    }
    // In modes other than 1 the search works on the caller's selection and hints directly. Mode 1
    // goes through a temporary list, because its hits still have to be tested one by one.
    if (selection->mode != 1) {
      selectnearitems(nullptr, selection->mode, 0, &view->workenv, selection, hints, &filter);
    } else {
      // The walk weighs kinds and item numbers only: single items are then
      // held to the filter's other words (types, lengths, angles ...).
      zselection found{selection->mode, nullptr};
      // Hints are withheld from this first walk; otherwise areas of items rejected below would be
      // reported as changed too.
      selectnearitems(nullptr, selection->mode, 0, &view->workenv, &found, nullptr, &filter);
      foreachrefnode(found.refs, [&](const zselitemref& entry, zitemtree*, int number, zitemtree* node) {
        if (node == nullptr) return;
        // Only single items can be tested against the filter's words. An entry for a whole section
        // is passed on as it is.
        if (node->kind == TREE_LEAF && !itempassesselfilter(doc, filter, node->item)) return;
        iaddtoselection(1, &entry.env, number, &entry.env, number, node->item, &selection->refs, hints);
      });
      // The temporary list belongs to this function. The accepted entries were added to the
      // caller's list separately, by environment and number.
      idelselitemlst_impl(&found.refs);
    }
    idelseldata_impl(&filter);
  });
}

// Replaces the caller's filter with one compiled from the keywords and text. The new filter is
// complete before the old one is released, so a text that does not compile leaves the caller's
// filter as it was. The filter must already be initialised, since its old contents are freed.
void isetseldata(zdoc_tag* doc, zview_tag* view, const zselkeywords* keywords, const zseloptions*, const char* text,
                 zseldata* filter, int) {
  if (doc == nullptr || filter == nullptr) return;
  frbracket(doc, view, [&] {
    zseldata built{};
    if (!buildkeywordfilter(doc, keywords, text, &built)) return;
    // The blocks of the new filter pass to the caller with the plain assignment that follows,
    // which is why the local copy is not released.
    idelseldata_impl(filter);
    *filter = built;
  });
}

// Writes a filter back as keyword text, taking the view's filter when none is given. With neither,
// the text is empty.
void itextseldata(zdoc_tag* doc, zview_tag* view, const zseldata* filter, char* text) {
  if (text == nullptr) return;
  text[0] = '\0';
  if (filter == nullptr && view == nullptr) return;
  frbracket(doc, view, [&] {
    // The view's filter is read through a shallow copy: its lists stay its own.
    zseldata viewcopy{};
    if (filter == nullptr) {
      viewcopy = view->viewfilter;
      // Construction lines and masks are dropped from the wording of the view's filter only. The
      // flags are cleared in the copy, so the view goes on selecting as before; releasing the copy
      // would free the view's own blocks.
      viewcopy.kindflags[SELF_CONSTRUCT] = 0;
      viewcopy.kindflags[SELF_MASK] = 0;
      filter = &viewcopy;
    }
    std::string words;
    // Lengths are worded with the document's unit scale, or with 1 when there is no document.
    filtertext(words, false, doc != nullptr ? doc->unitscale : 1.0f, filter);
    if (filter->graphicsmode == 1) words += " GRAPH";
    if (filter->graphicsmode == 2) words += " NOGRAPH";
    // Each word is appended with a space before it, as in " GRAPH", so the first character is
    // dropped. The test for an empty string is needed because substr(1) throws on one.
    copyout(words.empty() ? words : words.substr(1), text);
  });
}

// Words the block of a single kind, at scale 1. Returns 0 with an empty text when the filter has
// no such block.
int itextseldatatype(int kind, const zseldata* filter, char* text) {
  if (text != nullptr) text[0] = '\0';
  if (filter == nullptr || text == nullptr) return 0;
  return frforward([&] {
    const zselblock* block = findselblock(filter, kind);
    if (block == nullptr) return 0;
    std::string words;
    appendfilterblocks(words, block, 1.0f);
    copyout(words, text);
    return 1;
  });
}

// Adds the selection's items to a mask and returns whether there was a single item among them.
// Counts start from the given mask, so one mask can be carried through several selections; a null
// mask starts from zero. The mask is copied even when the function then returns false for a
// missing document or selection.
bool igetselmask(zdoc_tag* doc, zview_tag* view, const zselection* selection, const zselmask* mask, zselmask* out,
                 float* value) {
  if (value != nullptr) *value = 0.0f;
  if (out == nullptr) return false;
  if (mask == nullptr) {
    std::memset(out, 0, sizeof *out);
  } else if (mask != out) {
    // The input may overlap the output, hence memmove; when both are the same record its contents
    // are simply kept and added to.
    std::memmove(out, mask, sizeof *out);
  }
  if (doc == nullptr || selection == nullptr) return false;
  return frbracket(doc, view, [&] {
    bool any = false;
    bool seen = false;
    float pointage = 0.0f;
    foreachrefnode(selection->refs, [&](const zselitemref&, zitemtree*, int, zitemtree* node) {
      if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) return;
      any = true;
      const zitem* item = node->item;
      const int k = itemkindindex(item);
      if (k >= 0) ++out->kindcount[k];
      if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
        const int t = static_cast<const zitemhdr*>(item)->typecode;
        // One bit for each rule type: code 42 sets bit 2 of byte 5. Negative codes are left out,
        // as they would index before the array.
        if (t >= 0) out->typebits[t / 8] = static_cast<uint8_t>(out->typebits[t / 8] | (1u << (t % 8)));
      }
      if (item->type == ITEM_LINE) {
        const int16_t stored = static_cast<const zlineitem*>(item)->pointage;
        // A stored 255 stands for a pointage of 1.5, which the integer field cannot hold. It is
        // converted before comparing, so the shared value is in real units.
        sharevalue(stored == 255 ? 1.5f : static_cast<float>(stored), &seen, &pointage);
      }
    });
    // Lines with different pointages leave -1 here, and the caller then sees 0, the same as for a
    // selection without lines.
    if (value != nullptr && pointage > 0.0f) *value = pointage;
    return any;
  });
}

int icopyselmask(const zselmask* mask, zselmask* out) {
  if (mask == nullptr || out == nullptr) return 0;
  return frforward([&] {
    if (mask != out) std::memmove(out, mask, sizeof *out);
    return 1;
  });
}

namespace {

// One arrow's values merged into those of the arrows before it. A
// coloured arrow lies in a section of a colour class, as a text does.
void mergearrowsel(zdoc_tag* doc, const zarrowitem* arrow, const zitemtree* section, zselarrowprops* all, bool first) {
  // The -1 values mean no colour. An arrow without a colour thus matches another without one and
  // differs from every coloured one whose entry was read.
  int32_t cmyk[4] = {-1, -1, -1, -1};
  const int classcode = section != nullptr && section->header != nullptr ? section->header->classcode : 0;
  float c = 0, m = 0, y = 0, k = 0;
  // The class code carries the colour number above 1000, so a section of class 1005 reads colour
  // entry 5.
  if (doc != nullptr && classcode >= 1001 && classcode <= 1999 &&
      readcolourentry(doc, false, classcode - 1000, &c, &m, &y, &k, nullptr)) {
    cmyk[0] = static_cast<int32_t>(std::lround(c));
    cmyk[1] = static_cast<int32_t>(std::lround(m));
    cmyk[2] = static_cast<int32_t>(std::lround(y));
    cmyk[3] = static_cast<int32_t>(std::lround(k));
  }
  // A failed colour look-up is an ordinary outcome here, so its message must not stay behind.
  clearmsg();
  // The first arrow supplies the values and marks them all as shared. Later arrows can only clear
  // marks, never set them again.
  if (first) {
    all->hasSize = all->hasThickness = all->hasHead = all->hasColour = 1;
    all->size = arrow->headsize;
    all->thickness = arrow->width;
    all->head = arrow->headflags;
    std::memcpy(all->cmyk, cmyk, sizeof cmyk);
    return;
  }
  // Comparison is with the first arrow's value, not the previous one, so small differences cannot
  // add up: 1.000, 1.004, 1.008 fails at the third. The value stays in the record when its mark is
  // cleared, so the mark has to be read first.
  if (std::fabs(all->size - arrow->headsize) > 0.005f) all->hasSize = 0;
  if (std::fabs(all->thickness - arrow->width) > 0.005f) all->hasThickness = 0;
  if (all->head != arrow->headflags) all->hasHead = 0;
  if (std::memcmp(all->cmyk, cmyk, sizeof cmyk) != 0) all->hasColour = 0;
}

// The hatch a node of the entries is, read back from its section: false
// for anything else.
bool readselhatch(zdoc_tag* doc, zitemtree* node, zselhatchprops* out) {
  // The class code is tested first, so the attribute read is tried only on hatch sections.
  if (node == nullptr || node->kind == TREE_LEAF || node->header == nullptr ||
      node->header->classcode != kHatchSectionClass)
    return false;
  zenviron env;
  initenviron(doc, node, &env);
  zhatchprops props{};
  const bool ok = gethatchprops(&env, &props) != 0;
  clearmsg();
  if (!ok) return false;
  *out = zselhatchprops{};
  hatchselvalues(&props, out);
  return true;
}

constexpr int kPanelSectionClass = 908;

// A print area panel merged into the record: false for anything else.
bool readselpanel(zdoc_tag* doc, zview_tag* view, zitemtree* node, zitemproperties* out) {
  if (node == nullptr || node->kind == TREE_LEAF || node->header == nullptr ||
      node->header->classcode != kPanelSectionClass)
    return false;
  zenviron env;
  initenviron(doc, node, &env);
  zpanelattrs attrs;
  const bool ok = getpanelattrs(&env, &attrs);
  clearmsg();
  if (!ok) return false;
  zselprintareaprops one;
  panelselvalues(&attrs, &one);
  // The offsets are not stored with the panel: they are measured from the
  // die lines around its print area.
  float cut = 0.0f, crease = 0.0f;
  // When measuring fails the panel still counts; its offsets and their two marks are just not
  // filled in here.
  if (getprintareaoffsets(doc, view, &env, &cut, &crease)) {
    one.offset = cut;
    one.offset2 = crease;
    one.same[16] = one.same[17] = 1;
  }
  clearmsg();
  // The count must be raised after the merge, because a count of 0 is what tells the merge that
  // this is the first panel.
  mergepanelsel(&one, &out->printarea, out->printareacount == 0);
  ++out->printareacount;
  return true;
}

constexpr int kChannelSectionClass = 1000;

// A channel counted into the record, the first giving the values: false
// for anything else, a graphic section of the class included.
bool readselchannel(zdoc_tag* doc, zitemtree* node, zitemproperties* out) {
  if (node == nullptr || node->kind == TREE_LEAF || node->header == nullptr ||
      node->header->classcode != kChannelSectionClass)
    return false;
  float width = 0, second = 0, depth = 0;
  const bool ok = channelproperties(doc, node, &width, &second, &depth);
  clearmsg();
  if (!ok) return false;
  // Later channels are counted without being compared, so width and depth describe the first
  // channel even if others differ. The second value read is not reported.
  if (out->channelcount == 0) {
    out->channel.width = width;
    out->channel.depth = depth;
  }
  ++out->channelcount;
  return true;
}

// A detail window merged into the record, the first also named alone by
// its reference: false for anything else.
bool readseldetail(const zselitemref& entry, int number, zitemtree* node, zitemproperties* out) {
  zseldetailprops one;
  if (!detailselvalues(node, &one)) return false;
  if (out->detailcount == 0) {
    // A one-entry selection is made only to have the reference formatted. Its list was allocated
    // here and is released as soon as the text is written.
    zselection alone{};
    alone.refs = makeselitemref(&entry.env, number);
    iformatseltext(&alone, 0, one.reference, kSelDetailRefSize);
    idelselitemlst_impl(&alone.refs);
    clearmsg();
  }
  mergedetailsel(&one, &out->detail, out->detailcount == 0);
  ++out->detailcount;
  return true;
}

}  // namespace

// Fills one record with the merged properties of everything the entries select. Each node is tried
// as a rule path, detail, hatch, panel, channel and dynamic art before it is treated as a single
// item. Those composite kinds return early, so they are not included in the item count. The record
// is reset first, and stays that way without a document.
void igetallproperties(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, zitemproperties* out) {
  if (out == nullptr) return;
  *out = zitemproperties{};
  if (doc == nullptr) return;
  frbracket(doc, view, [&] {
    bool typeseen = false;
    bool poiseen = false;
    bool subseen = false;
    // The rule path layer's cutting paths are made from the design, not
    // edited as its items: the sheet tells them by their own count.
    // A design without the layer is the usual case, not a failure: the
    // look-up leaves no message behind.
    char keep[sizeof gwork->messagecode];
    std::memcpy(keep, gwork->messagecode, sizeof keep);
    // Only a layer found in this document itself, at depth 0, is accepted. Otherwise the pointer
    // is null and the rule path tests below all answer false.
    zenviron rulepath{};
    const zitemtree* pathlayer =
        igetsecenv_impl(doc, ":RULEPATH", &rulepath) != 0 && rulepath.depth == 0 ? rulepath.node : nullptr;
    std::memcpy(gwork->messagecode, keep, sizeof keep);
    auto inrulepath = [pathlayer](const zitemtree* node) {
      // Walks up the parents, so a node at any depth below the layer is recognised, as is the
      // layer itself.
      for (const zitemtree* at = node; pathlayer != nullptr && at != nullptr; at = at->parent)
        if (at == pathlayer) return true;
      return false;
    };
    foreachrefnode(entries, [&](const zselitemref& entry, zitemtree* section, int number, zitemtree* node) {
      // A rule path is a section the rule section holds (asked only inside
      // the layer, the pending message kept); the layer's other sections
      // are its making, not the design's, and count with them.
      if (node != nullptr && node->kind != TREE_LEAF && inrulepath(node)) {
        std::memcpy(keep, gwork->messagecode, sizeof keep);
        const bool path = isrulepathholder(doc, section);
        std::memcpy(gwork->messagecode, keep, sizeof keep);
        if (path) {
          ++out->rulepathsections;
          return;
        }
      }
      if (node != nullptr && entry.env.depth == 0 && inrulepath(node)) {
        // A single item of the layer gets its own count and still falls through to the ordinary
        // item handling, so it appears in both totals. A section ends here.
        if (node->kind == TREE_LEAF && node->item != nullptr) {
          ++out->rulepathitems;
        } else {
          ++out->rulepathsections;
          return;
        }
      }
      if (readseldetail(entry, number, node, out)) return;
      zselhatchprops one;
      if (readselhatch(doc, node, &one)) {
        mergehatchsel(&one, &out->hatch, out->hatchcount == 0);
        ++out->hatchcount;
        return;
      }
      if (readselpanel(doc, view, node, out)) return;
      if (readselchannel(doc, node, out)) return;
      if (zseldynartprops art; dynartselvalues(doc, node, &art)) {
        clearmsg();
        mergedynartsel(&art, &out->dynart, out->dynartcount == 0);
        ++out->dynartcount;
        return;
      }
      // Sections that none of the readers above recognised add nothing to the record.
      if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) return;
      const zitem* item = node->item;
      ++out->count;
      const int k = itemkindindex(item);
      if (k >= 0) ++out->kindcount[k];
      if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
        const int32_t code = static_cast<const zitemhdr*>(item)->typecode;
        // Ends as the common rule type, or -1 when two lines or Beziers differ.
        sharevalue(code, &typeseen, &out->ruletype);
        // One code in the range 40 to 80 is enough to set this, even when the types are mixed and
        // the shared type reads -1.
        if (code >= 40 && code <= 80) out->specialtype = 1;
      }
      if (item->type == ITEM_LINE) {
        const int16_t stored = static_cast<const zlineitem*>(item)->pointage;
        sharevalue(stored == 255 ? 1.5f : static_cast<float>(stored), &poiseen, &out->pointage);
        // A line keeps its subtype where a bridge word would be.
        sharevalue(static_cast<int32_t>(static_cast<const zlineitem*>(item)->bridgeset), &subseen, &out->subtype);
      }
      if (item->type == ITEM_FILEWIN) {
        mergefilewinsel(static_cast<const zfilewinitem*>(item), &out->filewin, out->filewincount == 0);
        ++out->filewincount;
      }
      if (item->type == ITEM_TEXT) {
        // The section goes along with the item because a text's properties are not read from the
        // item alone.
        zseltextprops text;
        textselvalues(doc, static_cast<const ztextitem*>(item), section, &text);
        mergetextsel(&text, &out->text, out->textcount == 0);
        ++out->textcount;
      }
      if (item->type == ITEM_ARROW) {
        mergearrowsel(doc, static_cast<const zarrowitem*>(item), section, &out->arrow, out->arrowcount == 0);
        ++out->arrowcount;
      }
      if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) {
        zseldimprops dim;
        dimselvalues(doc, static_cast<const zdimitem*>(item), section, &dim);
        mergedimsel(&dim, item->type, &out->dimension, out->dimcount == 0);
        ++out->dimcount;
      }
    });
  });
}

// Returns the number of hatches selected, which can be larger than room; only the first room of
// them are written. Calling with a null array gives the count, so the caller can size the array
// first.
int igetselectedhatches(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, zselhatch* out, int room) {
  if (doc == nullptr) return 0;
  return frbracket(doc, view, [&] {
    int count = 0;
    foreachrefnode(entries, [&](const zselitemref& entry, zitemtree*, int number, zitemtree* node) {
      zselhatchprops one;
      if (!readselhatch(doc, node, &one)) return;
      if (out != nullptr && count < room) {
        zselhatch& h = out[count];
        // Merging as the first of its kind fills the entry with this hatch's values alone, with no
        // comparison to its neighbours.
        mergehatchsel(&one, &h.values, true);
        // The reference that names this hatch alone.
        zselection alone{};
        alone.refs = makeselitemref(&entry.env, number);
        h.reference[0] = '\0';
        iformatseltext(&alone, 0, h.reference, kSelHatchRefSize);
        idelselitemlst_impl(&alone.refs);
        clearmsg();
      }
      ++count;
    });
    return count;
  });
}

namespace {

// Inserts into an ascending list without duplicates: adding 3 to 2, 5 stops at index 1, moves the
// 5 up and gives 2, 3, 5. Once the list is full, new values are dropped without notice.
template <typename T>
void addsorted(T value, T* values, int32_t* count, int room) {
  int i = 0;
  while (i < *count && values[i] < value) ++i;
  if (i < *count && values[i] == value) return;
  if (*count >= room) return;
  std::memmove(values + i + 1, values + i, sizeof(T) * static_cast<size_t>(*count - i));
  values[i] = value;
  ++*count;
}

// Keeps two parallel arrays ordered by type code. The same code may appear once for each owning
// document, so the search runs past equal codes until the owner matches too, and a new pair goes
// after them. Both arrays must be shifted together or codes would end up with the wrong document.
void addusedtype(zattrsrecord* out, int16_t code, zdoc_tag* owner) {
  int i = 0;
  while (i < out->count && out->types[i] <= code) {
    if (out->types[i] == code && out->documents[i] == owner) return;
    ++i;
  }
  if (out->count >= kAttrsUsedTypes) return;
  const size_t after = static_cast<size_t>(out->count - i);
  std::memmove(out->types + i + 1, out->types + i, sizeof(int16_t) * after);
  std::memmove(out->documents + i + 1, out->documents + i, sizeof(zdoc_tag*) * after);
  out->types[i] = code;
  out->documents[i] = owner;
  ++out->count;
}

// Walks the items that pass the view's filter, or the flagged overlays when a layer record is
// given, and lists the attributes found on lines and Beziers. The filter is a private copy, and
// each way out releases it.
void collectattrsused(zdoc_tag* doc, zview_tag* view, const zoverlayuse* layers, int mask, zattrsrecord* out) {
  zseldata filter{};
  iinitseldata_impl(&filter);
  if (view != nullptr) icopyseldata_impl(&view->viewfilter, &filter);
  int rangesmode = view != nullptr ? 1 : 0;
  if (layers != nullptr) {
    // The record chooses the layers: the view's own layer ranges give way
    // to the sections of the flagged overlays.
    removeselblock(&filter, SELK_ITEMS);
    int16_t numbers[kOverlaySlots];
    // Slots the look-up does not fill stay at -1 and are skipped below like overlays without a
    // section.
    for (int16_t& n : numbers) n = -1;
    igetovitemnums_impl(doc, numbers);
    bool any = false;
    // The record's count is limited to the slots there are, since it indexes the number array as
    // well.
    const int last = std::min<int>(layers->count, kOverlaySlots - 1);
    // A design drawn without a base section has no item number for layer
    // 0: its own sections stand for it, as in the layer filter.
    const bool ownbase = numbers[0] <= 0 && (doc->docmode == 0 || doc->docmode == 1 || doc->docmode == 4) &&
                         findoverlaysec(doc, 0) == nullptr;
    for (int n = 0; n <= last; ++n) {
      if (n == 0 && ownbase && layers->shown[0] != 0) {
        for (const auto& r : baselayerranges(doc)) {
          if (any) {
            appendselrange(&filter, SELK_ITEMS, r.first, r.second);
          } else {
            // The first range has to create the block, which takes a single value; the upper end
            // is then widened. For a range 3 to 7 the block first holds 3, then its end is set to
            // 7. Later ranges are appended whole.
            setseltypevalue(&filter, SELK_ITEMS, r.first);
            findselblock(&filter, SELK_ITEMS)->u.i.rangeto = static_cast<int16_t>(r.second);
          }
          any = true;
        }
        continue;
      }
      if (layers->shown[n] == 0 || numbers[n] <= 0) continue;
      if (any) addselrange(&filter, SELK_ITEMS, numbers[n]);
      else setseltypevalue(&filter, SELK_ITEMS, numbers[n]);
      any = true;
    }
    // Layers were asked for but none has a section, so the lists stay empty and no search is
    // started.
    if (!any) {
      idelseldata_impl(&filter);
      return;
    }
    rangesmode = 1;
  }
  zenviron env{};
  // The search starts from the document's working environment, or from its root section if none is
  // set.
  if (doc->workenv.node != nullptr) icopyenviron_impl(&doc->workenv, &env);
  else initenviron(doc, doc->rootsection, &env);
  if (env.node == nullptr) {
    idelseldata_impl(&filter);
    return;
  }
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.0f, &filter, rangesmode, &identitytrans, 0, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) {
      // The section markers the search hands out are released here; ordinary items are not, as
      // they are only looked at.
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) continue;
    zselattrs attrs{};
    getselattrs(state, item, &attrs);
    if ((mask & kAttrsTypes) != 0) {
      // An item reached through a nested filter level may belong to another document, and its type
      // code has to be kept with that document.
      zdoc_tag* owner = state->filterlevel != nullptr && state->filterlevel->document != nullptr
                            ? state->filterlevel->document
                            : doc;
      addusedtype(out, attrs.typecode, owner);
    }
    // Beziers contribute their type only; pointage and bridge count are collected from lines.
    if (item->type != ITEM_LINE) continue;
    if ((mask & kAttrsPointages) != 0) addsorted(attrs.pointage, out->pointages, &out->pointagecount, kAttrsUsedValues);
    if ((mask & kAttrsBridges) != 0)
      addsorted(attrs.bridgecount, out->bridgecounts, &out->bridgecountcount, kAttrsUsedValues);
  }
  // The loop can stop on a null item with the search still open, so it is closed here. A search
  // that has already ended leaves a null state.
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
}

}  // namespace

// Clears the record and reports the kind flags before checking the document, so the kinds are
// valid even without one. Without a view every kind is reported as on.
void igetattrsused(zdoc_tag* doc, zview_tag* view, const zoverlayuse* layers, int mask, zattrsrecord* out,
                   uint8_t* kinds) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  if (kinds != nullptr) {
    for (int k = 0; k < kSelKinds; ++k) kinds[k] = view != nullptr ? view->viewfilter.kindflags[k] : 1;
  }
  if (doc == nullptr || out == nullptr) return;
  frbracket(doc, view, [&] { collectattrsused(doc, view, layers, mask, out); });
}

// Highlights the selection's items, but only if it holds something besides lines, arrows,
// dimensions and Beziers, or has mode 20. A whole section counts as something else. A selection of
// only those simple kinds adds no highlights and leaves the hints alone.
void iadd_extend_sel(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zselection* selection) {
  if (doc == nullptr || view == nullptr || selection == nullptr || selection->refs == nullptr) return;
  frbracket(doc, view, [&] {
    bool other = selection->mode == 20;
    foreachrefnode(selection->refs, [&](const zselitemref&, zitemtree*, int, zitemtree* node) {
      if (other || node == nullptr) return;
      if (node->kind != TREE_LEAF || node->item == nullptr) {
        other = true;
        return;
      }
      switch (node->item->type) {
        case ITEM_LINE: case ITEM_ARROW: case ITEM_DIM1: case ITEM_DIM2: case ITEM_DIM3: case ITEM_DIM4:
        case ITEM_BEZIER:
          return;
        default:
          other = true;
      }
    });
    if (!other) return;
    // This second pass takes all items, the lines and dimensions included, once one other kind has
    // been met.
    foreachrefnode(selection->refs, [&](const zselitemref& entry, zitemtree*, int, zitemtree* node) {
      if (node != nullptr && node->item != nullptr) iadd_extend_item_impl(node->item, &entry.env);
    });
    // Only the low byte is replaced, and the upper byte keeps its flags: 0x0305 becomes 0x0301.
    if (hints != nullptr) hints->hintword3 = static_cast<int16_t>((hints->hintword3 & ~0xff) | 1);
  });
}

// Removes the highlighted extents whose numbers the selection holds, looked up in the view's
// working environment, and adds their areas to the hints.
void ideleteSelectedExtends(zdoc_tag* doc, zview_tag* view, const zselection* selection, zplothints* hints) {
  if (view == nullptr || selection == nullptr || selection->refs == nullptr) return;
  frbracket(doc, view, [&] {
    // The walk holds the address of the link, not the record, so the head and later records are
    // unlinked the same way. After a removal the link already points to the next record and must
    // not be advanced.
    for (zextendrec** at = &view->extlist1; *at != nullptr;) {
      zextendrec* rec = *at;
      if (!iiteminselection(&view->workenv, rec->number, selection->refs)) {
        at = &rec->next;
        continue;
      }
      // The extent has to be read before the record is freed. An empty one, with minimum above
      // maximum, is not added.
      if (hints != nullptr && rec->item != nullptr) {
        zsize_tag e{};
        iitemextent_impl(rec->item, &e);
        if (e.xmin <= e.xmax && e.ymin <= e.ymax) iaddplothintsextent_impl(hints, &e);
      }
      *at = rec->next;
      // The record is cut off from its successors first, because freeextendlist takes a list and
      // would otherwise free the rest of the view's records.
      rec->next = nullptr;
      freeextendlist(&rec);
    }
  });
}

// Picks among the given entries and returns out, which is cleared first so that a call without a
// view gives an empty result. The alignment flag is reset too.
zpickresult* iprompt_select_sel(zpickresult* out, zdoc_tag* doc, zview_tag* view, zcoord_tag point, float option,
                                const zselitemref* entries, int snapflags, int, int* aligned, int dynamicart) {
  return frbracket(doc, view, [&] {
    if (aligned != nullptr) *aligned = 0;
    if (out == nullptr) return out;
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    if (view == nullptr) return out;
    // This must come before the pick and changes the view itself; the old options are not put back
    // in this function.
    if (dynamicart == 0) view->plot.daoptions = 0;
    iprompt_select_sel_impl(point, option, entries, snapflags, out, aligned);
    return out;
  });
}

// Counts the selected images and describes the first. The image and text are cleared beforehand,
// so they stay empty when the count is 0; a count above 1 tells the caller that the answer is not
// unique.
int ifindimageinselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, const char* /*key*/,
                          zitem** image, char* text) {
  if (image != nullptr) *image = nullptr;
  emptytext(text);
  if (doc == nullptr) return 0;
  return frbracket(doc, view, [&] {
    int count = 0;
    foreachrefnode(entries, [&](const zselitemref& entry, zitemtree*, int number, zitemtree* node) {
      if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_IMAGE)
        return;
      if (++count > 1) return;
      if (image != nullptr) *image = node->item;
      if (text == nullptr) return;
      char path[kRefPathSize];
      path[0] = '\0';
      // Without a view the path stays empty, and item number 1234 is written as "(,12.34)".
      if (view != nullptr) getrelativepath(&entry.env, &view->workenv, path, kRefPathSize);
      // The path is cut to leave room for the number.
      const int pathlen = static_cast<int>(strnlen(path, kRefBufferSize - 16));
      std::snprintf(text, kRefBufferSize, "(%.*s,%4.2f)", pathlen, path, number / 100.0);
    });
    return count;
  });
}
