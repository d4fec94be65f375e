/*
 * Answers the design tools' queries about selections, images, stock colours, bleeds and panels by
 * passing them to the matching bodies. As with the previews, the call sits in a by-reference
 * lambda given to frforward, frbracket or, for the overlap panels, frinline. Several exports offer
 * a narrower parameter list than their body: they fill the remaining arguments with fixed values
 * or point unwanted outputs at locals. The panel sets, texts and lists are the caller's, and
 * nothing is remembered between calls.
 */
#include "iface/designtools.h"

#include "core/cmds/dimformattexts.h"
#include "core/cmds/imagecmds.h"
#include "core/cmds/layerqueries.h"
#include "core/cmds/measure.h"
#include "core/cmds/reshapes.h"
#include "core/cmds/sidevars.h"
#include "core/fold/overlappanels.h"
#include "core/graphics/bleedoutline.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/flaplog.h"
#include "core/graphics/panelcmds.h"
#include "core/graphics/panelset.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "iface/designvars.h"
#include "iface/frame.h"

int iSetBaseSection(zdoc_tag* doc, zview_tag* view, const char* path) {
  // A null path is turned into an empty one, so the body always gets a real string. The view is
  // used for the bracket only.
  return frbracket(doc, view, [&] { return iSetBaseSection_impl(doc, path != nullptr ? path : ""); });
}

int icheckRoundedDims(zdoc_tag* doc, zseldata* record, zselitemref** list) {
  return frforward([&] { return icheckRoundedDims_impl(doc, record, list); });
}

bool icheckselgroup(zdoc_tag* doc, zview_tag* view, const zselection* selection) {
  return frbracket(doc, view, [&] { return icheckselgroup_impl(doc, view, selection); });
}

// The four colour outputs are all int pointers, so a swapped pair would compile and simply
// exchange two inks; the order is cyan, magenta, yellow, black.
int icheckstockcolor(zdoc_tag* doc, zview_tag* view, int layer, int* cyan, int* magenta, int* yellow, int* black) {
  return frbracket(doc, view,
                   [&] { return icheckstockcolor_impl(doc, view, layer, cyan, magenta, yellow, black); });
}

int iIsOutlinePieceSelected(zdoc_tag* doc, const zselection* selection, int* kind, char* text) {
  return frforward([&] { return iIsOutlinePieceSelected_impl(doc, selection, kind, text); });
}

int ifindimageinlayer(zdoc_tag* doc, zview_tag* view, int layer, zitem** image) {
  return frbracket(doc, view, [&] { return ifindimageinlayer_impl(doc, view, layer, image); });
}

int ihasonlyoneimage(zdoc_tag* doc, zview_tag* view, zselitemref* refs, zimageitem* image, char* reftext) {
  return frbracket(doc, view, [&] { return ihasonlyoneimage_impl(doc, view, refs, image, reftext); });
}

int iisclipimageok(zdoc_tag* doc, zview_tag* view, const zitem* image, zselitemref* refs) {
  return frbracket(doc, view, [&] { return iisclipimageok_impl(doc, view, image, refs); });
}

int iisclipimageok1(zdoc_tag* doc, zview_tag* view, const zitem* outline) {
  return frbracket(doc, view, [&] { return iisclipimageok1_impl(doc, view, outline); });
}

int ifindbleedlines(zdoc_tag* doc, zview_tag* view, int printitem, int kind, zitem** out) {
  return frbracket(doc, view, [&] { return ifindbleedlines_impl(doc, view, printitem, kind, out); });
}

void igetbleedlayertext(zdoc_tag* doc, zview_tag* view, int printitem, int kind, char* text) {
  frbracket(doc, view, [&] { igetbleedlayertext_impl(doc, view, printitem, kind, text); });
}

int igetireflayernum(const char* reftext) {
  // Null text gives -1 without reaching the body. No document is involved, as the number is worked
  // out from the text alone.
  return frforward([&] { return reftext != nullptr ? igetireflayernum_impl(reftext) : -1; });
}

void iGetBleedFlapLog(zdoc_tag* doc, zview_tag* view, const int* codes, zpanelset* set, const int* sides,
                      const float* angles, zflaplogtexts* texts) {
  frbracket(doc, view, [&] {
    // Takes the numeric results that this export does not offer; only the texts reach the caller.
    zflaplognum discarded{};
    // The body's order differs from the export's: codes moves from third place to just before
    // texts, and nullptr and 0 fill the two arguments ahead of it.
    iGetBleedFlapLog_impl(doc, view, set, sides, angles, nullptr, 0, codes, texts, &discarded);
  });
}

int iGetSelectOverlapPanels(zdoc_tag* doc, const zselitemref* selection, zpanelset* set) {
  return frforward([&] {
    // Tested before the document's workenv is addressed; without a document the answer is 0 and
    // the set is not touched.
    if (doc == nullptr) return 0;
    return iGetSelectOverlapPanels_impl(doc, &doc->workenv, selection, set);
  });
}

int iGetSelectPanels(zdoc_tag* doc, const zselitemref* selection) {
  return frforward([&] {
    if (doc == nullptr) return 0;
    // Passes nullptr as the last argument, so the caller learns only the returned number and gets
    // no further output.
    return iGetSelectPanels_impl(doc, &doc->workenv, selection, nullptr);
  });
}

int iFixRepeatPanels(zdoc_tag* doc, const zpanelset* set, std::string* text, std::vector<float>* values) {
  return frforward([&] { return iFixRepeatPanels_impl(doc, set, text, values); });
}

int igetfillpanelpoint(zdoc_tag* doc, zview_tag* view, zitemtree* tree, zcoord_tag point, int filtermode, char* text) {
  return frbracket(doc, view, [&] {
    zfillpanelrequest r;
    // The request is declared without an initialiser, so each field is assigned here. A field
    // added to the struct needs its own line unless the struct gives it a default.
    r.doc = doc;
    r.view = view;
    r.tree = tree;
    r.printitem = 0;
    r.point = point;
    r.filtermode = filtermode;
    r.countstart = false;
    r.text = text;
    // Gives the body a place for its point, which is then dropped. It must stay in the same scope
    // as the request, because outpoint refers to it until the call ends.
    zcoord_tag discarded{};
    r.outpoint = &discarded;
    r.outlist = nullptr;
    return igetfillpanelpoint_impl(r);
  });
}

// The flag named four stands between d3 and d4. Since bool and float convert into each other
// silently, a misplaced argument here still compiles.
int imakebleed(zdoc_tag* doc, zview_tag* view, zpanelset* set, zflaplogtexts* texts, const int* sides,
               const float* angles, int ncodes, float d1, float d2, float d3, bool four, float d4, float reach,
               bool setflag, const char* pointtext, const int* codes, std::vector<zitem*>* panels, zitem** result) {
  return frbracket(doc, view, [&] {
    return imakebleed_impl(doc, view, set, texts, sides, angles, ncodes, d1, d2, d3, four, d4, reach, setflag,
                           pointtext, codes, panels, result);
  });
}

int iGetOverlapPanels(zdoc_tag* doc, zview_tag* view, int kind, int flag, zpanelset* set) {
  return frinline([&] {
    int kept = 0;
    // Only kinds 0 to 2 build overlap panels into the set. Kind 3, for example, skips this step
    // and the export returns 0.
    if (kind >= 0 && kind <= 2) kept = buildoverlappanels(doc, view, kind, set);
    // Runs for every kind, after the build, on the same set. Its own result is not used: the
    // caller receives the number from buildoverlappanels.
    iGetOverlapPanels_impl(doc, view, kind, flag, set);
    return kept;
  });
}
