/*
 * Keeps a flat design's property defaults, bridging values and rule choices in step with its core
 * document as it is created, loaded, saved and closed. A new design copies in the application's
 * records, a loaded one prefers the records it stores and falls back on the application's, and a
 * save writes the application's records and the core's bridging values out. These paths share one
 * test for a record that was ever given, so an absent one is skipped instead of copied. The rule
 * memory stands apart: a list of used types read from the core document, and the last choice for
 * the line and counter tools.
 */
#include "app/desdoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/appservices.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/options.h"
#include "app/sidegrain.h"
#include "core/model/doc.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/roots.h"
#include "defaults/catalogue/singledesign.h"
#include "iface/plotstyles.h"
#include "iface/selectionrecords.h"
#include "core/lang/message.h"
#include "iface/dbrecords.h"
#include "iface/docvars.h"
#include "iface/propdefaults.h"
#include "iface/documents.h"
#include "iface/fold3d.h"
#include "iface/loops.h"
#include "app/cadview.h"
#include "iface/overlays.h"
#include "platform/base/codepage.h"
#include "ui/props/layerclasses.h"

bool CDesDoc::OnNewDocument() {
  // The steps below are handed GetZDoc(), so the base class sets the document up first and its
  // failure ends everything here.
  if (!CKMDoc::OnNewDocument()) return false;
  // The core's new-design set-up (the installation's NEWDESDOC).
  if (inewdesdoc(GetZDoc()) == 0) {
    ShowErrorBox(std::string(), true);
    return false;
  }
  // A unit factor of 1.0 gives "M"; one of 25.4 leaves a difference of 24.4 and gives "I". The
  // 0.005 only absorbs rounding.
  isetitextvar(GetZDoc(), "UNI$", GetUnitFactor() - 1.0f <= 0.005f ? "M" : "I");
  ApplyPropertyDefaults();
  SetCoreKind(kKindDesign);
  return true;
}

namespace {

// A record the application never received is still all zero; one that
// names no font (the options leave it empty until the user picks one)
// would give the design's texts none, so it counts as not held either.
template <class R>
bool held(const R& record) {
  if constexpr (requires { record.fontname[0]; })
    if (record.fontname[0] == '\0') return false;
  // One nonzero byte anywhere makes the record count as held. Records without a fontname member
  // come straight to this test.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  for (size_t k = 0; k < sizeof record; ++k)
    if (bytes[k] != 0) return true;
  return false;
}

// The application's current property defaults (all zero without one).
propertydefaults appdefaults() {
  propertydefaults block;
  if (CCadApp* app = GetCadApp()) app->FillPropertyDefaultsBlock(&block, nullptr);
  return block;
}

// Unpacks two signed 16-bit values from one word, low half first: 0x00030002 becomes {2, 3}. A
// word of 0 becomes an all-zero record, which held() rejects.
zgeomprops geometryof(int32_t word) {
  return zgeomprops{static_cast<int16_t>(word & 0xFFFF), static_cast<int16_t>(word >> 16)};
}

// Each record the design stores, else the application's when it has one,
// goes into the design's own block.
template <class R, class Restore, class Set>
void refresh(zdoc_tag* doc, zview_tag* view, R record, const R& app, Restore restore, Set set) {
  // Only a result of 1 means that the design stores this record. When it does not and the
  // application has none either, returning before set leaves the design's block as it was.
  if (restore(doc, view, &record) != 1) {
    if (!held(app)) return;
    record = app;
  }
  set(doc, view, &record);
}

}  // namespace

void CDesDoc::ApplyPropertyDefaults() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  {
    // The loaded options are written to the application settings before appdefaults() collects the
    // records, so the order matters. A failed load is reported, yet the writing and the copying
    // below still run.
    CPropertyDefaults options(nullptr, "");
    if (options.Load(kOptionSystemThenUser, true) != 0) ShowText(LastOptionsErrorText(), kMessageError);
    options.WriteAppSettings();
  }
  const propertydefaults app = appdefaults();
  zview_tag* view = GetCoreView();
  if (held(app.dimension)) isetdimpropdefaults(doc, view, &app.dimension);
  // The geometry defaults arrive as one packed word, so a test against zero stands in for held().
  if (app.geometry != 0) {
    const zgeomprops geometry = geometryof(app.geometry);
    isetgeompropdefaults(doc, view, &geometry);
  }
  if (held(app.hatch)) isethatchpropdefaults(doc, view, &app.hatch);
  if (held(app.text)) isettextpropdefaults(doc, view, &app.text);
  if (held(app.arrow)) isetarrowpropdefaults(doc, view, &app.arrow);
  if (held(app.graphics)) isetgraphicspropdefaults(doc, view, &app.graphics);
  if (held(app.linetypelabel)) isetlinetypelabeldef(doc, view, &app.linetypelabel);
  if (held(app.mate)) isetmatedef(doc, view, &app.mate);
  clearmsg();
}

void CDesDoc::RefreshParameterSets() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  zview_tag* view = GetCoreView();
  const propertydefaults app = appdefaults();
  refresh(doc, view, zdimprops{}, app.dimension, irestoredimpropdefaults,
          [](zdoc_tag* d, zview_tag* v, const zdimprops* r) { isetdimpropdefaults(d, v, r); });
  // A zero word turns into an empty zgeomprops here, which refresh() treats as not held.
  refresh(doc, view, zgeomprops{}, app.geometry != 0 ? geometryof(app.geometry) : zgeomprops{},
          irestoregeompropdefaults, isetgeompropdefaults);
  zhatchprops hatch{};
  // Unlike the other records, which start out as zeros, the hatch record gets the core's initial
  // values before the restore is tried.
  iinithatchpropdefaults(&hatch);
  refresh(doc, view, hatch, app.hatch, irestorehatchpropdefaults, isethatchpropdefaults);
  refresh(doc, view, ztextpropdefaults{}, app.text, irestoretextpropdefaults,
          [](zdoc_tag* d, zview_tag* v, const ztextpropdefaults* r) { isettextpropdefaults(d, v, r); });
  refresh(doc, view, zarrowprops{}, app.arrow, irestorearrowpropdefaults, isetarrowpropdefaults);
  refresh(doc, view, zgraphicsprops{}, app.graphics, irestoregraphicspropdefaults, isetgraphicspropdefaults);
  refresh(doc, view, zltlabeldefaults{}, app.linetypelabel, irestorelinetypelabeldef, isetlinetypelabeldef);
  refresh(doc, view, zmatelabelprops{}, app.mate, irestorematedef, isetmatedef);
  clearmsg();
  zbridgeformula formula{};
  if (irestorebridgingformula(doc, view, &formula) == 1) {
    zbritune& b = doc->bridging;
    // Each copy is sized by its destination, here and in PrepareSave, which copies the other way.
    // The paired arrays of zbritune and zbridgeformula must therefore keep the same size and
    // element type.
    std::memcpy(b.widths, formula.widths, sizeof b.widths);
    std::memcpy(b.widthlengths, formula.widthlimits, sizeof b.widthlengths);
    b.method = formula.method;
    b.autobridging = formula.bridgeson;
    std::memcpy(b.countlengths, formula.llim, sizeof b.countlengths);
    std::memcpy(b.arclengths, formula.alim, sizeof b.arclengths);
    std::memcpy(b.spacing, formula.inset, sizeof b.spacing);
  } else {
    clearmsg();
    CSingleDesignParamSets table(nullptr, "");
    if (auto* bridging = FindOptionGroup<CDefaultBridging>(SingleDesignSetParameters(table, std::string()))) {
      const std::string key = bridging->GetText("BriFormulaRegKey");
      // An empty key leaves the variable's present text alone; the bridging group is applied to
      // the design either way.
      if (!key.empty()) SetVariableFromText("PSET.BRI$", key);
      bridging->ApplyToDocument(doc, true, true);
    }
  }
  clearmsg();
  auto attrs = std::make_unique<zattrsrecord>();
  // Zeroed first, so that count is 0 and the list of used types ends up empty if the call fills
  // nothing in.
  std::memset(attrs.get(), 0, sizeof *attrs);
  igetattrsused(doc, nullptr, nullptr, kAttrsTypes, attrs.get(), nullptr);
  clearmsg();
  // The clamp keeps the copy inside the types array: a count of -1 gives an empty list, and one
  // above kAttrsUsedTypes stops at the array's limit.
  usedtypes_.assign(attrs->types, attrs->types + std::clamp(attrs->count, 0, kAttrsUsedTypes));
}

void CDesDoc::PrepareSave() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  // The defaults the design is drawn with go into the file, so that it
  // opens elsewhere with them. A record never given (all zero) is left
  // out: read back, it would replace the opening program's own.
  CKMView* active = GetActiveKMView();
  propertydefaults block;
  if (CCadApp* app = GetCadApp()) app->FillPropertyDefaultsBlock(&block, active);
  zview_tag* view = GetCoreView();
  if (held(block.dimension)) isavedimpropdefaults(doc, view, &block.dimension);
  if (block.geometry != 0) {
    const zgeomprops geometry = geometryof(block.geometry);
    isavegeompropdefaults(doc, view, &geometry);
  }
  if (held(block.hatch)) isavehatchpropdefaults(doc, view, &block.hatch);
  if (held(block.text)) isavetextpropdefaults(doc, view, &block.text);
  if (held(block.arrow)) isavearrowpropdefaults(doc, view, &block.arrow);
  if (held(block.graphics)) isavegraphicspropdefaults(doc, view, &block.graphics);
  if (held(block.linetypelabel)) isavelinetypelabeldef(doc, view, &block.linetypelabel);
  if (held(block.mate)) isavematedef(doc, view, &block.mate);
  zbritune bridging{};
  getbridgedefaults(doc, &bridging);
  zbridgeformula formula{};
  // The same field pairs as in RefreshParameterSets, in the other direction; a pair changed in one
  // place must change in the other, or a design would not get back what it saved.
  std::memcpy(formula.widths, bridging.widths, sizeof formula.widths);
  std::memcpy(formula.widthlimits, bridging.widthlengths, sizeof formula.widthlimits);
  formula.method = bridging.method;
  // Compared with zero before narrowing to one byte, since a plain cast would turn a value such as
  // 256 into 0.
  formula.bridgeson = static_cast<uint8_t>(bridging.autobridging != 0 ? 1 : 0);
  std::memcpy(formula.llim, bridging.countlengths, sizeof formula.llim);
  std::memcpy(formula.alim, bridging.arclengths, sizeof formula.alim);
  std::memcpy(formula.inset, bridging.spacing, sizeof formula.inset);
  isavebridgingformula(doc, view, &formula);
  // The state of the view it was last worked in.
  if (active != nullptr && active->GetZView() != nullptr) isavecurrstate(doc, active->GetZView());
  clearmsg();
}

void CDesDoc::OnCloseDocument() {
  // The preview outlives nothing of the design it showed.
  if (CKMDoc* preview = GetPreviewDocument()) {
    preview->ForgetDesign(this);
    SetPreviewDocument(nullptr);
  }
  zdoc_tag* doc = GetZDoc();
  // A 3D model unfolded from this design must not reach back into it.
  for (CKMDoc* folded : OpenFoldedDocuments())
    if (folded != this && folded->GetZDoc() != nullptr && doc != nullptr) iClearUnfolddocPtr(folded->GetZDoc(), doc);
  clearmsg();
  // Comes last because the steps above still need this object and its core document.
  CKMDoc::OnCloseDocument();
}

bool CDesDoc::AfterLoad(const std::string& path) {
  // The check runs before RefreshParameterSets, so that whatever it changes in the design is what
  // gets read back. The inner block ends the macro scope before that refresh starts.
  if (!madebycopy_) {
    ProgramMacroScope scope(this);
    RunDocCommand("EXE DESIMPCHECK", nullptr);
  }
  RefreshParameterSets();
  SetCoreKind(kKindDesign);
  ifixlayerclass(GetZDoc());
  return CKMDoc::AfterLoad(path);
}

void CDesDoc::ApplyDefaultBoard() {
  // The factor is inches per millimetre (1 / 25.4), used when the unit factor is not 1. An inch
  // design thus gets a caliper of about 0.01614 and a loss and gain of about 0.00787.
  const float k = std::fabs(GetUnitFactor() - 1.0f) > 0.005f ? 0.03937008f : 1.0f;
  zidbboard board;
  initboardrecord(&board);
  std::strcpy(board.description, "Quorbyx Board");
  board.caliper = 0.41f * k;
  board.insideLoss = 0.2f * k;
  board.outsideGain = 0.2f * k;
  iIDBSetBoardEnt(GetZDoc(), &board);
  isetitextvar(GetZDoc(), "BDD$", "Quorbyx Board");
  clearmsg();
}

void CDesDoc::NoteRecentRuleName(const std::string& name) {
  // A name already listed keeps its place. With C, B, A held, noting A changes nothing, while
  // noting D gives D, C, B.
  if (std::find(recentnames_.begin(), recentnames_.end(), name) != recentnames_.end()) return;
  recentnames_.insert(recentnames_.begin(), name);
  if (recentnames_.size() > 3) recentnames_.resize(3);
}

void CDesDoc::NoteRecentRuleType(int type) {
  const auto t = static_cast<int16_t>(type);
  // The last match counts.
  auto found = std::find(usedtypes_.rbegin(), usedtypes_.rend(), t);
  if (found != usedtypes_.rend()) {
    // A reverse iterator's base() lies one past its element, hence the - 1. Noting 2 in 1, 2, 3, 2
    // takes the last 2 and gives 2, 1, 2, 3.
    const auto at = found.base() - 1;
    std::rotate(usedtypes_.begin(), at, at + 1);
    return;
  }
  if (usedtypes_.size() < 5) {
    usedtypes_.insert(usedtypes_.begin(), t);
  } else {
    // The first four move back, the fifth is lost.
    std::rotate(usedtypes_.begin(), usedtypes_.begin() + 4, usedtypes_.begin() + 5);
    // The rotation brought the fifth entry to the front, where it is overwritten: noting 7 in 1,
    // 2, 3, 4, 5 gives 7, 1, 2, 3, 4. Entries after the fifth, if the design supplied more, stay
    // in place.
    usedtypes_[0] = t;
  }
}

int CDesDoc::GetLastRuleType(int toolkind) {
  switch (toolkind) {
    case 0: case 1: case 2: case 19:
      return linetype_;
    case 9: {
      // The variable has to exist, be readable and equal exactly 1 to give 110. countertype_ is
      // not touched, so the remembered type returns once the variable changes.
      float v = 0.0f;
      if (icheckvarexists(GetZDoc(), "CNTP.TYPE") != 0 && igetirealvar(GetZDoc(), "CNTP.TYPE", &v) != 0 && v == 1.0f)
        return 110;
      return countertype_;
    }
    default:
      return 1;
  }
}

// The names pair with linetype_ and countertype_, and SetLastRuleType writes both halves together.
// A type without a kept name gives an empty string.
std::string CDesDoc::GetLastRuleName(int toolkind) const {
  switch (toolkind) {
    case 0: case 1: case 2: case 19: return linename_;
    case 9: return countername_;
    default: return std::string();
  }
}

void CDesDoc::SetLastRuleType(int toolkind, int type, const std::string& name) {
  // toolkind indexes the allowed array below, so this range check must stay ahead of it.
  if (toolkind < 0 || toolkind >= kLayerClassCount) return;
  // A type the kind of tool may not draw is never remembered for it.
  int allowed[kLayerClassCount];
  GetLayerClassesForLineType(type, allowed, 1);
  if (allowed[toolkind] == 0) return;
  // Only named special rules keep their name.
  const std::string kept = type > 65534 ? name : std::string();
  switch (toolkind) {
    case 0: case 1: case 2: case 19:
      linetype_ = type, linename_ = kept;
      break;
    case 9:
      countertype_ = type, countername_ = kept;
      break;
    default:
      break;
  }
}
