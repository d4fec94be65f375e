/*
 * Builds the text of a LOOPHATCH command from a hatch property record and hands it back as a
 * string, leaving the running of it to the caller. The mode picks the opening words, and the
 * fields of the record then append their clauses in a fixed order. For a plain line type the name
 * is first turned into a code, then checked against the current layer, and the user may be asked
 * to confirm it. An empty string means that there is no command to run.
 */
#include "tools/loophatch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/cadview.h"
#include "app/desview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/propdefaults.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/ruletypes.h"
#include "iface/selectionqueries.h"
#include "platform/base/codepage.h"
#include "platform/base/winmsg.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/texthelpers.h"
#include "ui/props/hatchpage.h"
#include "ui/props/layerclasses.h"
#include "ui/props/layerwarningdlg.h"

namespace {

// Looks a line type up in the design by name, converting from UTF-8 to the core's code page first.
// A null document, an empty name or any result but 1 gives 0. The message state is cleared after
// the lookup, so a failed search leaves nothing behind for the next core call.
int codeofname(zdoc_tag* doc, const std::string& name) {
  if (doc == nullptr || name.empty()) return 0;
  int code = 0;
  const int found = ifindtcode(doc, qb::fromutf8(name).c_str(), &code);
  clearmsg();
  return found == 1 ? code : 0;
}

// A text field of the core's record: code page 936 bytes, zero-terminated
// within the field (or filling it), as the UTF-8 the command text is.
std::string field(const char* text, size_t size) { return qb::toutf8(std::string(text, strnlen(text, size))); }

}  // namespace

int ResolveLineTypeForView(CKMView* view, const std::string& name) {
  if (view == nullptr) return 0;
  // By the names the hatch pages show, so that the command takes the type
  // the user chose there; else the design's own lookup.
  int code = 0;
  if (RuleTypeCodeByName(view, name, &code)) return code;
  return codeofname(view->GetZDoc(), name);
}

int ResolveLineTypeForDocument(CMainFrame* frame, zdoc_tag* doc, zview_tag* zview, const std::string& name) {
  (void)frame;
  (void)zview;
  if (doc == nullptr) return 0;
  // No view means no hatch-page names to search, so the design's own lookup is the single source
  // here.
  return codeofname(doc, name);
}

// Answers true at the first reason not to warn: warnings switched off, a view that is no design
// view, a layer that already holds the type, or a layer class that would keep the code unchanged.
// False therefore means that LineTypeForLayerClass would choose another type.
bool CheckLayerLineType(CKMView* view, int code) {
  CKMApp* app = GetKMApp();
  if (app != nullptr && !app->LayerWarningOn()) return true;
  if (view == nullptr || dynamic_cast<CDesView*>(view) == nullptr || view->GetZDoc() == nullptr) return true;
  zdoc_tag* doc = view->GetZDoc();
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view->GetZView(), table.get());
  clearmsg();
  const int layer = doc->curoneup;
  // The table is read just for a layer from 0 up to its count; any other layer counts as kind 0.
  const int kind = layer >= 0 && layer <= table->count ? table->kinds[layer] : 0;
  const int holds = iCheckLayerHasLinetype(doc, static_cast<int16_t>(layer), code);
  clearmsg();
  if (holds != 0) return true;
  LayerLineTypes remembered;
  if (CKMDoc* d = view->GetDocument()) {
    remembered.design = d->remembereddesigntype;
    remembered.counter = d->rememberedcountertype;
  }
  return LineTypeForLayerClass(doc, &remembered, code, kind, 0) == code;
}

std::string BuildLoopHatchCommand(float unit, CKMView* view, CMainFrame* frame, zdoc_tag* doc, zview_tag* zview,
                                  const zhatchprops* r, int mode, const std::string& reference,
                                  const std::string& offset, const std::string& offset2) {
  if (r == nullptr) return std::string();
  // A factor of 0 would divide by zero below, so it counts as 1.
  const float u = unit != 0.0f ? unit : 1.0f;
  // The suffix tells which unit the written lengths are in. With u = 25.4 a width of 50.8 is
  // written as 2 with "*#I"; with u = 1 it stays 50.8 with "*#M".
  const std::string suffix = std::fabs(u - 25.4f) < 0.005f ? "*#I" : "*#M";
  std::string text;
  if (mode < 0) text = "LOOPHATCH " + reference + " UPDATE";
  else if (mode == 1) text = "LOOPHATCH " + reference + " KEEP";
  else if (mode == 0) text = "LOOPHATCH KEEP FROM " + reference;
  else return std::string();
  if (view != nullptr && view->GetZDoc() != nullptr) {
    // The core call is given no size, so this buffer must be large enough for whatever layer text
    // it writes.
    std::vector<char> layer(4200, '\0');
    igetlayertext(view->GetZDoc(), view->GetZView(), layer.data());
    clearmsg();
    text += " LAYER " + qb::toutf8(layer.data());
  }
  if (r->nohat == 0) {
    text += " WIDTH " + FormatLengthForUnits(r->wid / u, -1) + suffix + " AT " + FormatValue(r->angl, 'D', 2);
    if (r->crh != 0) text += " FINISH " + FormatValue(r->angc, 'D', 2);
  }
  if (r->outl == 0) text += " OFF";
  // The scale is a plain ratio: it is not divided by the unit factor and gets no unit suffix.
  text += " SCALE " + FormatLengthForUnits(r->sca, -1);
  char buffer[512];
  if (r->bkopt == 1) {
    std::snprintf(buffer, sizeof buffer, " FCMYK %d %d %d %d ", r->fcmyk[0], r->fcmyk[1], r->fcmyk[2], r->fcmyk[3]);
    text += buffer;
  }
  if (r->popt == 1) text += " INCLUDE '" + field(r->pfile, sizeof r->pfile) + "' ";
  const std::string description = field(r->name, sizeof r->name);
  if (!description.empty()) text += " DESC '" + description + "' ";
  if (r->htype != 0) {
    // Join and cap share one number: join 2 with ecap 1 gives 2 + 3 + 1 = 6. The pairs stay
    // distinct as long as join is 0 to 2.
    std::snprintf(buffer, sizeof buffer, " STROKE %d SWIDTH %6.4f%s CMYK %d %d %d %d", r->join + 3 * r->ecap + 1,
                  r->swid / u, suffix.c_str(), r->cmyk[0], r->cmyk[1], r->cmyk[2], r->cmyk[3]);
    text += buffer;
  } else {
    const std::string name = field(r->ltype, sizeof r->ltype);
    int code = 0;
    bool warn = view != nullptr;
    // Text that reads as a whole number from -1 up is taken as the code itself; other text is
    // looked up as a name, through the view if there is one, else the document.
    if (!ParseIntAtLeast(name, -1, code)) {
      if (view != nullptr) {
        code = ResolveLineTypeForView(view, name);
      } else if (doc != nullptr) {
        code = ResolveLineTypeForDocument(frame, doc, zview, name);
      } else {
        code = std::atoi(name.c_str());
      }
    }
    // This has to follow the lookup, since the layer is checked by code. Without a view nothing is
    // asked, and any answer but OK drops the text built so far.
    if (warn && !CheckLayerLineType(view, code)) {
      CLinetypeWarningDlg warning(view, code, nullptr);
      if (warning.RunModal() != qb::kAnswerOk) return std::string();
    }
    if (r->stype >= 1) std::snprintf(buffer, sizeof buffer, " TYPE %d POI %d SUBTYPE %d", code, r->poi, r->stype);
    else std::snprintf(buffer, sizeof buffer, " TYPE %d POI %d", code, r->poi);
    text += buffer;
  }
  if (!offset.empty()) text += " OFFSET " + offset;
  if (!offset2.empty()) text += " OFFSET2 " + offset2;
  return text;
}
