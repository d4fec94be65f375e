// Writing a chosen parameter set, die press or printing press (or the
// factory values) into a manufacturing document, taking over the design's
// own parameters, the adjustments made last and the press-limit check.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/lang/evaluate.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/presses.h"
#include "defaults/defaults.h"
#include "iface/designvars.h"
#include "iface/docvars.h"
#include "iface/evaluation.h"
#include "iface/frame.h"
#include "iface/records.h"
#include "iface/runcommand.h"
#include "core/mfg/sheetestimating.h"
#include "mfg/settings/machinesettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

float readreal(zdoc_tag* doc, const char* name, float fallback) {
  float v = 0;
  return doc != nullptr && igetirealvar(doc, name, &v) != 0 ? v : fallback;
}

bool exists(zdoc_tag* doc, const char* name) { return doc != nullptr && icheckvarexists(doc, name) != 0; }

// The float constant is 2 to the power 31, so a value of smaller magnitude fits an int; larger
// ones and not-a-number give 0. Fractions are cut, 2.9 giving 2.
int truncated(float v) { return std::fabs(v) < 2147483647.0f ? static_cast<int>(v) : 0; }

// A view for the call when the caller has none.
struct callview {
  zview_tag* view;
  zview_tag own{};
  bool made = false;
  explicit callview(zview_tag* given) : view(given) {
    if (view == nullptr) {
      iinitview_impl(&own);
      view = &own;
      made = true;
    }
  }
  ~callview() {
    if (made) freeview(&own);
  }
};

}  // namespace

void ReadDesignLayoutDefaults(zdoc_tag* design, MfgLayoutDefaults* record) {
  if (design == nullptr || record == nullptr) return;
  // The unit is read first because the lengths below are multiplied by it: with a unit of 25.4, a
  // stored 0.25 becomes 6.35 in the record.
  record->unit = readreal(design, "MFG.LDEF.UNITIN", record->unit);
  record->side = truncated(readreal(design, "MFG.LDEF.SIDE", static_cast<float>(record->side)));
  record->grain = truncated(readreal(design, "MFG.LDEF.GRAIN", static_cast<float>(record->grain)));
  record->dieside = truncated(readreal(design, "MFG.LDEF.DSIDE", static_cast<float>(record->dieside)));
  // These two fall back to the fixed values 0 and 1, not to what the record held before.
  record->usebleed = truncated(readreal(design, "MFG.LDEF.USEBLD", 0));
  record->usegutters = truncated(readreal(design, "MFG.LDEF.USEGUT", 1));
  // A length the design does not hold keeps the record's value.
  const auto length = [&](const char* name, float* field) {
    float v = 0;
    if (igetirealvar(design, name, &v) != 0) *field = v * record->unit;
  };
  length("MFG.LDEF.BLEED", &record->bleed);
  length("MFG.LDEF.BLEEDY", &record->bleedy);
  length("MFG.LDEF.GUTX2", &record->gutx2);
  length("MFG.LDEF.GUTY2", &record->guty2);
  length("MFG.LDEF.BLEED1", &record->bleed1);
  length("MFG.LDEF.BLEED2", &record->bleed2);
  length("MFG.LDEF.BLEED3", &record->bleed3);
}

// Turns the record's world lengths back into document units, the reverse of
// ReadDesignLayoutDefaults. Without full, the document keeps its scale and its side, grain and die
// side, and the gutters are written in the unit it already has.
void WriteLayoutDefaults(const MfgLayoutDefaults& record, zdoc_tag* doc, bool full) {
  if (doc == nullptr) return;
  // Has to come before s is taken, or the lengths would be divided by the old scale.
  if (full && record.unit > 0.0f) doc->unitscale = record.unit;
  const float s = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  // A scale of 1 gives "M" and one of 25.4 gives "I"; the margin absorbs float error around 1.
  const char* unit = s - 1.0f <= 0.005f ? "M" : "I";
  idefinevariable(doc, "LAY.");
  isetitextvar(doc, "UNI$", unit);
  isetitextvar(doc, "LAY.UNIT$", unit);
  if (full) {
    iSetDesSide(doc, record.side);
    iSetDesGrain(doc, record.grain);
    iSetDieSide(doc, record.dieside);
  }
  isetirealvar(doc, "LAY.BLEED", record.bleed / s);
  isetirealvar(doc, "LAY.BLEEDY", record.bleedy / s);
  isetirealvar(doc, "LAY.GUTX2", record.gutx2 / s);
  isetirealvar(doc, "LAY.GUTY2", record.guty2 / s);
  isetirealvar(doc, "LAY.BLEED1", record.bleed1 / s);
  isetirealvar(doc, "LAY.BLEED2", record.bleed2 / s);
  isetirealvar(doc, "LAY.BLEED3", record.bleed3 / s);
  isetirealvar(doc, "LAY.USEBLD", static_cast<float>(record.usebleed));
  isetirealvar(doc, "LAY.USEGUT", static_cast<float>(record.usegutters));
}

std::string CMachineSettings::FormatLength(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

void CMachineSettings::resetlayout() {
  layout = MfgLayoutDefaults{};
  // Each triple holds the value, the on-restore choice and the warning flag, in the order
  // ApplyParamSet fills them.
  side = {-1, 0, 1};
  grain = {1, 0, 1};
  dieside = {-1, 0, 1};
}

void CMachineSettings::loadset(CParameterSetTableData* set) {
  if (set->Load(kDefaultsParameterFile) != 0) ShowError(DefaultsErrorText());
}

void CMachineSettings::writeset(CParameterSetTableData* set) {
  if (doc_ == nullptr) return;
  set->WriteToDocument(doc_, mode_ >= 0 ? 1 : 0);
  MarkModified();
}

// Writes a parameter set, or the factory values when there is none, together with the layout
// defaults. Only mode 0 writes the layout in full; in other modes this step leaves the document's
// unit and sides alone. The layout is reset first so that a group missing from this set cannot
// carry over values from the one applied before.
void CMachineSettings::ApplyParamSet(CParameterSetTableData* set) {
  resetlayout();
  const bool full = mode_ == 0;
  if (set == nullptr) {
    SetManFactoryValues();
    // Without a set nothing says which unit the layout should have: the
    // document keeps its own instead of being switched to the starting
    // record's, which would leave every value just written in the wrong unit.
    if (doc_ != nullptr && doc_->unitscale > 0.0f) layout.unit = doc_->unitscale;
    WriteLayoutDefaults(layout, doc_, full);
    return;
  }
  loadset(set);
  CDefaultContainer* params = set->GetParameters();
  // The groups are found by position, and a null at one level makes those below it null, so one
  // test per group is enough further down.
  CDefaultContainer* startup = params != nullptr ? params->At<CManufacturingStartupDefaults>(6) : nullptr;
  CDefaultContainer* sidegroup = startup != nullptr ? startup->At<CDefaultContainer>(0) : nullptr;
  CDefaultContainer* graingroup = startup != nullptr ? startup->At<CDefaultContainer>(1) : nullptr;
  CDefaultContainer* diegroup = startup != nullptr ? startup->At<CDefaultContainer>(2) : nullptr;
  CDefaultContainer* gutters = startup != nullptr ? startup->At<CDefaultContainer>(3) : nullptr;
  CDefaultBridging* bridging = startup != nullptr ? startup->At<CDefaultBridging>(4) : nullptr;
  CDefaultContainer* nicks = startup != nullptr ? startup->At<CDefaultContainer>(5) : nullptr;
  // A damaged set may lack a group: what is missing keeps its starting value.
  if (sidegroup != nullptr) {
    // The restore option is kept one lower than it is stored. Side 1 with option 2 and a warning
    // becomes {1, 1, 1}; Side 2 would give -1 as the value.
    side = {sidegroup->GetInt("Side") < 2 ? 1 : -1, sidegroup->GetInt("OptOnRestore") - 1,
            sidegroup->GetBool("Warn") ? 1 : 0};
  }
  if (graingroup != nullptr) {
    grain = {graingroup->GetInt("FluteGrain"), graingroup->GetInt("OptOnRestore") - 1,
             graingroup->GetBool("Warn") ? 1 : 0};
  }
  if (diegroup != nullptr) {
    // The sign runs the other way from the side above: a DieSide below 2 gives -1.
    dieside = {diegroup->GetInt("DieSide") < 2 ? -1 : 1, diegroup->GetInt("OptOnRestore") - 1,
               diegroup->GetBool("Warn") ? 1 : 0};
  }
  if (gutters != nullptr) {
    layout.bleed = gutters->GetFloat("GutterX");
    layout.bleedy = gutters->GetFloat("GutterY");
    layout.gutx2 = gutters->GetFloat("GutterX2");
    layout.guty2 = gutters->GetFloat("GutterY2");
    layout.bleed1 = gutters->GetFloat("Gutter1");
    layout.bleed2 = gutters->GetFloat("Gutter2");
    layout.bleed3 = gutters->GetFloat("Gutter3");
    layout.usebleed = gutters->GetInt("UseBleed");
    layout.usegutters = gutters->GetInt("UseGutters");
  }
  layout.side = side.value;
  layout.grain = grain.value;
  layout.dieside = dieside.value;
  layout.unit = CUnitsFormatDefaults(nullptr, "").GetFloat("Units");
  WriteLayoutDefaults(layout, doc_, full);
  writeset(set);
  SetTextValue("pset.name$", set->GetKeyName().c_str());
  if (bridging != nullptr) {
    const std::string key = bridging->GetText("BriFormulaRegKey");
    if (!key.empty()) SetTextValue("PSET.BRI$", key.c_str());
    bridging->ApplyToDocument(doc_, true, true);
  }
  if (nicks != nullptr) {
    const std::string key = nicks->GetText("NickFormulaRegKey");
    // A formula name replaces the single nick values: they are deleted so that numbers from before
    // do not stand beside the new name. Without a name the nick variables are left as they are.
    if (!key.empty()) {
      if (!exists(doc_, "NICK.")) idefinevariable(doc_, "NICK.");
      SetTextValue("NICK.NAME$", key.c_str());
      for (const char* n : {"NICK.SIZE", "NICK.OFFSET", "NICK.SPACE", "NICK.NUM", "NICK.PLACE"}) ideleteivar(doc_, n);
    }
  }
}

// A chosen press set has nothing to do after its values are written: the
// apply is complete and the dialog goes on with its next steps.
void CMachineSettings::ApplyDiePress(CParameterSetTableData* set) {
  if (set == nullptr) {
    SetDieFactoryValues();
    return;
  }
  loadset(set);
  writeset(set);
}

void CMachineSettings::ApplyPrintingPress(CParameterSetTableData* set) {
  if (set == nullptr) {
    SetPrintingFactoryValues();
    return;
  }
  loadset(set);
  writeset(set);
}

// Converts limits copied from the design, in its unit, to the document's unit. The factor follows
// from the design's scale alone, with millimetres and inches as the two units: from a design in
// millimetres (scale 1) to a document in inches, 508 becomes 20. Values are changed in place, so a
// second call on the same copy would convert them again.
void CMachineSettings::ConvertPressUnits(const char* prefix) {
  if (design_ == nullptr || doc_ == nullptr || prefix == nullptr) return;
  const float t = design_->unitscale;
  const float s = doc_->unitscale;
  if (std::fabs(t - s) < 0.005f) return;
  const float factor = std::fabs(t - 1.0f) <= 0.005f ? 1.0f / 25.4f : 25.4f;
  for (const char* k : {"MAXW", "MINW", "MAXH", "MINH", "TOP", "LEFT", "BOTTOM", "RIGHT"}) {
    const std::string name = std::string(prefix) + k;
    float v = 0;
    if (igetirealvar(doc_, name.c_str(), &v) != 0) isetirealvar(doc_, name.c_str(), v * factor);
  }
}

// Has to run before TakeDesignDiePress and TakeDesignPrintingPress: it sets layouttaken_, by which
// they decide whether to convert the press limits. The flag is cleared before the early return, so
// an earlier run cannot leave it set.
void CMachineSettings::TakeDesignParamSet() {
  layouttaken_ = false;
  if (!usedesignset || design_ == nullptr || doc_ == nullptr) return;
  static const char* const kPairs[][2] = {{"mfg.pset.", "pset."}, {"mfg.bnam.", "bnam."}, {"mfg.die.", "die."},
                                          {"mfg.fstr.", "fstr."}, {"mfg.mstrp.", "mstrp."}, {"mfg.other.", "other."},
                                          {"mfg.ref.", "ref."},   {"mfg.sep.", "sep."},     {"mfg.strip.", "strip."},
                                          {"mfg.tack.", "tack."}};
  for (const auto& p : kPairs) icopyirecvar2doc(design_, doc_, p[0], p[1]);
  // The design's layout is taken only when both presses come from the design too. Writing it in
  // full also sets the document's scale from the record, and the press values copied later are
  // then left unconverted.
  if (usedesigndiepress && usedesignprintpress) {
    icopyirecvar2doc(design_, doc_, "mfg.sht.", "lay.sht1.");
    MfgLayoutDefaults record = layout;
    ReadDesignLayoutDefaults(design_, &record);
    WriteLayoutDefaults(record, doc_, true);
    layouttaken_ = true;
  }
  MarkModified();
}

void CMachineSettings::TakeDesignDiePress() {
  if (!usedesigndiepress || design_ == nullptr || doc_ == nullptr) return;
  icopyirecvar2doc(design_, doc_, "mfg.dprs.", "dprs.");
  if (!layouttaken_) ConvertPressUnits("dprs.");
  MarkModified();
}

void CMachineSettings::TakeDesignPrintingPress() {
  if (!usedesignprintpress || design_ == nullptr || doc_ == nullptr) return;
  icopyirecvar2doc(design_, doc_, "mfg.pprs.", "pprs.");
  if (!layouttaken_) ConvertPressUnits("pprs.");
  MarkModified();
}

// Goes through the numbered pins: a pin with a size gets that size as its name, 12.5 becoming
// "12.5", and one whose .cov value is practically zero gets a quarter inch there. A value that
// cannot be evaluated leaves its pin unchanged in that respect.
void CMachineSettings::adjustpins(const char* count, const char* pin) {
  callview v(CommandView());
  const int n = truncated(readreal(doc_, count, 0));
  // A damaged count must not run away.
  for (int i = 1; i <= n && i <= 1000; ++i) {
    char expr[96];
    float value = 0;
    std::snprintf(expr, sizeof expr, "%s%d.size", pin, i);
    if (ievalreal(doc_, v.view, expr, &value) != 0) {
      std::snprintf(expr, sizeof expr, "%s%d.name$", pin, i);
      const std::string text = qb::fromutf8(FormatLength(value));
      SetTextValue(expr, text.c_str());
    }
    std::snprintf(expr, sizeof expr, "%s%d.cov", pin, i);
    if (ievalreal(doc_, v.view, expr, &value) != 0 && std::fabs(value) < 0.005f)
      SetRealValue(expr, FromInches(0.25f));
  }
  clearmsg();
}

void CMachineSettings::AdjustAfterApply() {
  if (mode_ == 2 || mode_ == 3 || doc_ == nullptr) return;
  float v = 0;
  if (igetirealvar(doc_, "fstr.ioff", &v) != 0) SetRealValue("mstrp.auto.off", v);
  adjustpins("mstrp.auto.pins.num", "mstrp.auto.pins.pin");
  adjustpins("mstrp.auto.bpin.num", "mstrp.auto.bpin.pin");
  SetRealValue("mstrp.auto.bpin.pnum", 1);
  if (igetirealvar(doc_, "mstrp.auto.bpin.pin1.clrn", &v) != 0) SetRealValue("mstrp.auto.bpin.clrn", v);
  // Reduced to a sign: a missing value reads as 0 and gives 1, as does 1 itself, while 2 gives -1.
  const float lta = readreal(doc_, "strip.lta", 0);
  SetRealValue("strip.lta", lta <= 1.0f ? 1.0f : -1.0f);
}

std::string CMachineSettings::PressCheckMessage(int code, const std::string& first, const std::string& second) {
  uint32_t id = 0;
  switch (code) {
    case 1: id = 22373; break;
    case 2: id = 22372; break;
    case 3: id = 22374; break;
    case 4: id = 22375; break;
    case 5: id = 18120; break;
    default: return std::string();
  }
  // The two placeholders, filled in their order; the sizes are plain text.
  const std::string format(qb::res::string(id));
  std::string out;
  int k = 0;
  // The scan replaces the first two %s by hand, so a percent sign within a size is never taken for
  // a format: "%s > %s" with 30 and 20 gives "30 > 20". A third %s would stay as it stands.
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && k < 2) {
      out += k++ == 0 ? first : second;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Has a macro check the limits under &pdata., which CheckPressLimits fills beforehand, and takes
// back a code in &tmper and two texts. Code 0 means the press passes; with another code the user
// decides, and that answer is the result.
bool CMachineSettings::RunPressCheck(int kind) {
  if (doc_ == nullptr) return false;
  callview v(CommandView());
  // Scratch variables exist only once defined.
  for (const char* n : {"&tmd1$", "&tmd2$", "&tmper"})
    if (!exists(doc_, n)) idefinevariable(doc_, n);
  // Emptied before each run, since CheckPressLimits can run the check twice and the second must
  // not read the answer of the first.
  isetitextvar(doc_, "&tmd1$", "");
  isetitextvar(doc_, "&tmd2$", "");
  isetirealvar(doc_, "&tmper", 0);
  char command[128];
  std::snprintf(command, sizeof command, "exe MFGSETPRESS with %d  &pdata. &tmper &tmd1$ &tmd2$ FILE MFG", kind);
  if (iruncommand(doc_, v.view, nullptr, command) == 0) {
    // A macro that could not run has checked nothing: the press is not taken.
    char text[1024];
    igetcopylasterrormsg(text);
    ShowError(qb::toutf8(text));
    return false;
  }
  float code = 0;
  if (ievalreal(doc_, v.view, "&tmper", &code) == 0) code = 0;
  clearmsg();
  const int c = truncated(code);
  if (c == 0) return true;
  char d1[kEvalTextSize] = {};
  char d2[kEvalTextSize] = {};
  char error[kEvalMsgSize] = {};
  if (ievaltextexperr(doc_, v.view, "&tmd2$", d2, error) == 0) d2[0] = '\0';
  if (ievaltextexperr(doc_, v.view, "&tmd1$", d1, error) == 0) d1[0] = '\0';
  clearmsg();
  return AskOkCancel(PressCheckMessage(c, qb::toutf8(d2), qb::toutf8(d1)));
}

// Puts the chosen set's limits into scratch variables, runs the check on them and removes them
// again. Without a set no limits are filled in, and the check still runs.
bool CMachineSettings::CheckPressLimits(int kind, CParameterSetTableData* set) {
  if (doc_ == nullptr) return false;
  idefinevariable(doc_, "&pdata.");
  CDefaultContainer* sheet = nullptr;
  CDefaultContainer* diesize = nullptr;
  if (set != nullptr) {
    loadset(set);
    CDefaultContainer* params = set->GetParameters();
    // For kind 1 the sheet and die size lie one level down, under the press group; otherwise the
    // sheet is found at the top and there is no die size.
    if (kind == 1) {
      CDefaultContainer* press = params != nullptr ? params->At<CPressDefaults>(4) : nullptr;
      sheet = press != nullptr ? press->At<CDiePressSheetDefaults>(3) : nullptr;
      diesize = press != nullptr ? press->At<CDieSizeDefaults>(4) : nullptr;
    } else {
      sheet = params != nullptr ? params->At<CPrintingPressSheetDefaults>(0) : nullptr;
    }
  }
  const auto put = [&](const char* name, CDefaultContainer* group, const char* option) {
    // A missing group writes no variable at all rather than a limit of 0. The set's figures are
    // taken as millimetres and converted on the way.
    if (group != nullptr) isetirealvar(doc_, name, FromMillimetres(group->GetFloat(option)));
  };
  CDefaultContainer* size = sheet != nullptr ? sheet->At<CDefaultContainer>(0) : nullptr;
  CDefaultContainer* edge = sheet != nullptr ? sheet->At<CDefaultContainer>(1) : nullptr;
  put("&pdata.maxw", size, "MaxWidth");
  put("&pdata.maxh", size, "MaxHeight");
  put("&pdata.minw", size, "MinWidth");
  put("&pdata.minh", size, "MinHeight");
  put("&pdata.triml", edge, "LeftEdge");
  put("&pdata.trimr", edge, "RightEdge");
  put("&pdata.trimt", edge, "TopEdge");
  put("&pdata.trimb", edge, "BottomEdge");
  if (kind == 1) {
    put("&pdata.dmaxw", diesize, "MaxWidth");
    put("&pdata.dmaxh", diesize, "MaxHeight");
    put("&pdata.dminw", diesize, "MinWidth");
    put("&pdata.dminh", diesize, "MinHeight");
  }
  bool ok = RunPressCheck(kind);
  // The second check, of kind 3, works on the same &pdata. values and runs only once the first has
  // passed or been accepted.
  if (ok && recheck_) {
    ok = RunPressCheck(3);
    if (ok) MarkModified();
  }
  // Reached on success and refusal alike, so the scratch variables do not stay in the document.
  for (const char* n : {"&tmper", "&tmd1$", "&tmd2$", "&pdata."}) ideleteivar(doc_, n);
  return ok;
}
