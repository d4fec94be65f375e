/*
 * Makes counters and chamfers, saves and restores their parameters, compares counter subtypes
 * between designs, and drags crease ends. Calls that build or store something run in frbracket
 * with the document and view, while most queries and drags use frforward. Steel counters report
 * through a caller-owned error record, which is initialised before the maker runs. Crease-end work
 * goes in order: select fills the record, the drag calls use it, and release ends it.
 */
#include "iface/counters.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/mfg/counterchamfer.h"
#include "core/mfg/countermake.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/mfgoutput.h"
#include "core/model/chainselect.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/mfg/creaseends.h"
#include "core/mfg/counterframe.h"
#include "core/mfg/steelcounter.h"
#include "core/mfg/mfglayers.h"
#include "iface/mfgtooling.h"
#include "iface/frame.h"
#include "korvid/context.h"

namespace {

// Works on the current view rather than on a parameter, so it is called inside the bracket. The
// hints reference is dropped before a counter is made.
void dropviewhints() {
  if (zview_tag* v = getcurview()) v->hintsref = nullptr;
}

// Makes a steel counter around the maker: an empty error report over the
// design's extent first, the view marked when no error was filed. The
// report keeps the core's layout, so the makers' entries and count are the
// ones the caller reads back.
template <class F>
void steelcounter(zdoc_tag* doc, zview_tag* view, zlaserprocesserrors* errors, F&& make) {
  frbracket(doc, view, [&] {
    dropviewhints();
    if (errors != nullptr) {
      initlaserprocesserrors(errors);
      // Must follow the initialisation, which would otherwise wipe the extent. A document without
      // a root section leaves the report as initialised.
      if (doc != nullptr && doc->rootsection != nullptr) *laserreportextent(errors) = doc->rootsection->extent;
    }
    make();
    // Judged after the maker has run, by the entries it filed. With any entry the view's refresh
    // and rezoom flags stay as they were.
    if (laserreportcount(errors) == 0 && view != nullptr) {
      view->refresh = 1;
      view->rezoom = 0;
    }
  });
}

}  // namespace

void imakecounter(zdoc_tag* doc, zview_tag* view, zcounterparams* counter, int oneup, int creasesonly) {
  frbracket(doc, view, [&] {
    dropviewhints();
    if (doc != nullptr && counter != nullptr) imakecounter_impl(counter, oneup, creasesonly != 0);
  });
}

void imakechamfer(zdoc_tag* doc, zview_tag* view, zcounterparams* counter, int oneup) {
  frbracket(doc, view, [&] {
    if (doc != nullptr && counter != nullptr) imakechamfer_impl(counter, oneup);
  });
}

void iMakeSteelCounter(zdoc_tag* doc, zview_tag* view, zcounterparams* counter, int oneup, int applymode,
                       zlaserprocesserrors* errors) {
  // The argument test sits inside the maker, so the report is initialised even when the document
  // or counter is missing.
  steelcounter(doc, view, errors, [&] {
    if (doc != nullptr && counter != nullptr) imakesteelcounter_impl(doc, counter, oneup, applymode, errors);
  });
}

void iMakeSteelCounterMfg(zdoc_tag* doc, zview_tag* view, zcounterparams* counter, int applymode,
                          zlaserprocesserrors* errors) {
  frbracket(doc, view, [&] {
    // Done before the argument test, so an early return still leaves the caller an initialised
    // report and not entries of an earlier run.
    if (errors != nullptr) initlaserprocesserrors(errors);
    if (doc == nullptr || counter == nullptr) return;
    // The view shows the counter only where designs gave one.
    if (imakesteelcountermfg_impl(doc, counter, applymode, errors) && view != nullptr) {
      view->refresh = 1;
      view->rezoom = 0;
    }
  });
}

void* iAddMfgCounterLayer(zdoc_tag* doc) {
  return frforward([&]() -> void* { return addmfgcounterlayer(doc); });
}

int isavecounterparams(zdoc_tag* doc, zview_tag* view, zcounterparams* counter) {
  return frbracket(doc, view, [&] {
    if (doc == nullptr || counter == nullptr) return 0;
    isavecounterparams_impl(doc, counter);
    // The option is cleared for counter type 1 or document mode 3, and only after the parameters
    // are saved. Without a view the save still counts as done and 1 is returned.
    if (view != nullptr && (counter->type == 1 || doc->docmode == 3)) view->plot.dialogopts[3] = 0;
    return 1;
  });
}

int irescounterparams(zdoc_tag* doc, zcounterparams* counter) {
  // The pointages come from the given design's creases.
  return frbracket(doc, nullptr, [&] {
    if (doc == nullptr || counter == nullptr) return 0;
    const int complete = irescounterparams_impl(doc, counter);
    // Must come after the restore, so that the pointages found in the creases replace those the
    // restore left. The returned completeness was taken before this step and does not reflect it.
    findcreasepointages(0, &counter->pntw, &counter->pntx, &counter->pnt2);
    clearmsg();
    return complete;
  });
}

int icheckmakecounter(zdoc_tag* doc) {
  return frforward([&] { return icheckmakecounter_impl(doc); });
}

namespace {

// The embedded designs of the document's chain in list order.
std::vector<zdoc_tag*> chaindesigns(zdoc_tag* doc) {
  std::vector<zdoc_tag*> out;
  // A document without a top pointer is its own top, so starting from an embedded design or from
  // the top gives the same list. The top itself is left out, because the walk begins at its
  // successor.
  zdoc_tag* top = doc->docchaintop != nullptr ? doc->docchaintop : doc;
  for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext) out.push_back(d);
  return out;
}

}  // namespace

int iCounterSubtypeConflict(zdoc_tag* doc, const char* filename, zcntconflict** list) {
  return frforward([&] {
    if (doc == nullptr || filename == nullptr || list == nullptr) return 0;
    zdoc_tag* b = igetdocdata1_impl(doc, filename);
    // A name that finds no design counts as no conflicts, so the lookup's message is cleared and 0
    // is returned.
    clearmsg();
    if (b == nullptr) return 0;
    int count = 0;
    // Every comparison gets the same list pointer, and the result is the sum of their counts. The
    // named design is always the second of the pair.
    for (zdoc_tag* a : chaindesigns(doc)) count += countersubtypeconflicts(a, b, list, false);
    return count;
  });
}

int iCounterSubtypeConflictMfg(zdoc_tag* doc, zcntconflict** list) {
  return frforward([&] {
    if (doc == nullptr || list == nullptr) return 0;
    const std::vector<zdoc_tag*> designs = chaindesigns(doc);
    int count = 0;
    // Each pair is compared once and no design with itself: three designs give 0-1, 0-2 and 1-2.
    // Fewer than two designs give 0.
    for (size_t i = 0; i < designs.size(); ++i)
      for (size_t j = i + 1; j < designs.size(); ++j)
        count += countersubtypeconflicts(designs[i], designs[j], list, true);
    return count;
  });
}

int iGetEmbedCounterLayers(zdoc_tag* doc, zcounterlayerlist* list) {
  return frforward([&] {
    // Cleared before the document is tested, so a caller that loops over the count finds none when
    // there is no document.
    if (list != nullptr) list->count = 0;
    if (doc == nullptr || list == nullptr) return 0;
    const int n = getembedcounterlayers(doc, list);
    clearmsg();
    return n;
  });
}

int iSelectCreaseEnd(zdoc_tag* doc, zview_tag* view, const zcoord_tag* point, zcreaseend* record) {
  return frbracket(doc, view, [&] {
    if (doc == nullptr || point == nullptr || record == nullptr) return 0;
    // A miss returns before the layer text is built, so layerstext is written only for a selected
    // crease end.
    if (selectcreaseend(doc, view, *point, record) == 0) return 0;
    // The layers the view shows, cut to the record's field.
    char names[kLayersTextSize] = "", numbers[kLayersTextSize] = "";
    // Both texts are produced but only the names are kept. Without a view the filter is null.
    igetlayersontext_impl(doc, view != nullptr ? &view->viewfilter : nullptr, names, numbers);
    clearmsg();
    copyfieldtext(record->layerstext, sizeof record->layerstext, names);
    return 1;
  });
}

float iDragCreaseEnd1(zdoc_tag* doc, zview_tag* view, const zcoord_tag* point, zcreaseend* record) {
  return frforward([&] {
    if (doc == nullptr || point == nullptr || record == nullptr) return 0.0f;
    return dragcreaseend1(doc, view, *point, record);
  });
}

zitem* iDdragCreaseEnd2(zdoc_tag* doc, int usedragkind, float gap, zcreaseend* record) {
  // The return type is spelled out because nullptr and an item pointer would otherwise deduce two
  // different types.
  return frforward([&]() -> zitem* {
    if (doc == nullptr || record == nullptr) return nullptr;
    return dragcreaseend2(doc, usedragkind, gap, record);
  });
}

void iReleaseCreaseEnd(zcreaseend* record) {
  frforward([&] {
    releasecreaseend(record);
    return 0;
  });
}
