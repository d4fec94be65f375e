/*
 * Moves settings between the application's records, whose values are reached by position, and the
 * defaults groups, whose values are reached by item name. Close-up, snap and overrun settings
 * travel both ways, so the two functions of a pair must agree on positions and on which of them
 * are real or whole. The text, graphics and hatch groups only fill records. Publishing goes from
 * record to group to the groups' copy; loading goes from the stored values into a group, then into
 * the record and the groups' copy.
 */
#include "app/designsettings.h"

#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/startup.h"
#include "platform/base/codepage.h"

#include <cstring>

namespace {

// The order is tied to the snap record: entry k is word 7 + k, so AngleRefAllAxes is word 7 and
// SnapAnnPos word 18. Moving a name would silently swap two switches.
const char* const kSnapFlags[] = {"AngleRefAllAxes", "UseSnap",       "FreeHandGeom",    "FreeHandAnno",
                                   "SnapEndPoint",    "SnapIntersect", "SnapFreeCoord",   "SnapMiddlePoint",
                                   "SnapToSolids",    "SnapToCartons", "AutoExtend",      "SnapAnnPos"};
// Entry k is word 1 + k of the snap record, after the tolerance in word 0: AngleMain is word 1 and
// LengthZoomInch word 6.
const char* const kSnapReals[] = {"AngleMain", "AngleZoom", "LengthMainMM", "LengthZoomMM", "LengthMainInch",
                                   "LengthZoomInch"};

// A text in the core's code page into a field of n bytes, cut and
// zero-filled.
void copyfield(char* field, size_t n, const std::string& utf8) {
  // Converted before it is cut, so n counts bytes of the core's code page and not of the UTF-8
  // text.
  const std::string core = qb::fromutf8(utf8);
  // Clearing the whole field also supplies the terminating zero: a field of 32 bytes takes at most
  // 31 of text. n must be at least 1, since n - 1 would wrap around at 0.
  std::memset(field, 0, n);
  std::memcpy(field, core.data(), std::min(core.size(), n - 1));
}

}  // namespace

void SetDesignAppRunning(bool running) { DesignAppSettings().running = running; }

void CloseUpRecordToGroup(const closeupsettings& r, CStartupCloseUpDefaults& g) {
  g.SetNumber("Height", r.real(0));
  g.SetNumber("Width", r.real(1));
  g.SetNumber("Scale", r.real(2));
  g.SetNumber("Height2", r.real(3));
  g.SetNumber("Width2", r.real(4));
  g.SetNumber("Scale2", r.real(5));
  g.SetNumber("ScrollWheelZoomPercent", r.real(6));
  g.SetNumber("RectScale", r.real(7));
  // The two switches are whole words among reals. Any non-zero word becomes 1 in the group.
  g.SetNumber("KeepCloseUps", r.whole(8) != 0 ? 1 : 0);
  g.SetNumber("MoveCenter", r.whole(9) != 0 ? 1 : 0);
  g.SetNumber("ViewStackSize", r.real(10));
}

void CloseUpGroupToRecord(const CStartupCloseUpDefaults& g, closeupsettings& r) {
  r.setreal(0, g.GetFloat("Height"));
  r.setreal(1, g.GetFloat("Width"));
  r.setreal(2, g.GetFloat("Scale"));
  r.setreal(3, g.GetFloat("Height2"));
  r.setreal(4, g.GetFloat("Width2"));
  r.setreal(5, g.GetFloat("Scale2"));
  r.setreal(6, g.GetFloat("ScrollWheelZoomPercent"));
  r.setreal(7, g.GetFloat("RectScale"));
  r.setwhole(8, g.GetBool("KeepCloseUps") ? 1 : 0);
  r.setwhole(9, g.GetBool("MoveCenter") ? 1 : 0);
  r.setreal(10, g.GetFloat("ViewStackSize"));
}

void SnapRecordToGroup(const snapsettings& r, CStartupSnapOptions& g) {
  g.SetNumber("SnapTolerance", r.whole(0));
  for (size_t k = 0; k < 6; ++k) g.SetNumber(kSnapReals[k], r.real(1 + k));
  for (size_t k = 0; k < 12; ++k) g.SetNumber(kSnapFlags[k], r.whole(7 + k) != 0 ? 1 : 0);
  // The record keeps two flags where the group has one item, which is on only when both are. With
  // words 19 and 20 at 1 and 0 the group gets 0, and writing it back then clears both.
  g.SetNumber("AutoHorizVert", r.whole(19) != 0 && r.whole(20) != 0 ? 1 : 0);
}

void SnapGroupToRecord(const CStartupSnapOptions& g, snapsettings& r) {
  r.setwhole(0, g.GetInt("SnapTolerance"));
  for (size_t k = 0; k < 6; ++k) r.setreal(1 + k, g.GetFloat(kSnapReals[k]));
  for (size_t k = 0; k < 12; ++k) r.setwhole(7 + k, g.GetBool(kSnapFlags[k]) ? 1 : 0);
  // The single item goes to both words, so they agree after this whatever they held before.
  r.setwhole(19, g.GetBool("AutoHorizVert") ? 1 : 0);
  r.setwhole(20, g.GetBool("AutoHorizVert") ? 1 : 0);
}

void OverrunRecordToGroup(const overundersettings& r, CStartupOurunOptions& g) {
  g.SetNumber("ValueMM", r.words.real(0));
  g.SetNumber("ValueInch", r.words.real(1));
  g.SetNumber("Enabled", r.words.whole(2) != 0 ? 1 : 0);
  g.SetNumber("Type", r.words.whole(3));
  // The expression is kept beside the numbered words, as a string of its own.
  g.SetText("Expression", r.text);
}

void OverrunGroupToRecord(const CStartupOurunOptions& g, overundersettings& r) {
  r.words.setreal(0, g.GetFloat("ValueMM"));
  r.words.setreal(1, g.GetFloat("ValueInch"));
  r.words.setwhole(2, g.GetBool("Enabled") ? 1 : 0);
  r.words.setwhole(3, g.GetInt("Type"));
  r.text = g.GetText("Expression");
}

void TextGroupToRecord(const CTextDefaults& g, ztextpropdefaults& r) {
  copyfield(r.fontname, sizeof r.fontname, g.GetText("FontName"));
  copyfield(r.fontfile, sizeof r.fontfile, g.GetText("FontWorkspace"));
  // The item is read as a whole number and then widened, so the record gets whole values in a
  // float field.
  r.rot = static_cast<float>(g.GetInt("Rotate"));
  r.size = g.GetFloat("Size");
  r.ali = g.GetInt("Align");
  r.kern = g.GetFloat("Kerning");
  r.scale = g.GetFloat("Scale");
  const char* const colours[] = {"Color0", "Color1", "Color2", "Color3"};
  for (size_t k = 0; k < 4; ++k) r.clr[k] = g.GetInt(colours[k]);
  r.dfclr = g.GetBool("DefaultColor") ? 1 : 0;
}

void GraphicsGroupToRecord(const CGraphicsDefaults& g, zgraphicsprops& r) {
  const char* const fill[] = {"FillCyan", "FillMagenta", "FillYellow", "FillBlack"};
  const char* const stroke[] = {"StrokeCyan", "StrokeMagenta", "StrokeYellow", "StrokeBlack"};
  // Entry k of both name lists is ink k of the record: cyan, magenta, yellow, black.
  for (size_t k = 0; k < 4; ++k) {
    r.fcmyk[k] = g.GetInt(fill[k]);
    r.scmyk[k] = g.GetInt(stroke[k]);
  }
  r.join = g.GetInt("StrokeJoin");
  r.cap = g.GetInt("StrokeCap");
  r.wid = g.GetFloat("StrokeWidth");
  copyfield(r.fcname, sizeof r.fcname, g.GetText("FillColorName"));
  copyfield(r.scname, sizeof r.scname, g.GetText("StrokeColorName"));
}

void HatchGroupToRecord(const CHatchDefaults& g, zhatchprops& r) {
  r.wid = g.GetFloat("Width");
  r.angl = g.GetFloat("AngleLine");
  r.angc = g.GetFloat("AngleCross");
  r.sca = g.GetFloat("Scale");
  r.crh = g.GetBool("CrossHatch") ? 1 : 0;
  r.outl = g.GetBool("ShowOutline") ? 1 : 0;
  // Narrowed to the record's 16-bit field, as are Pointage and SubType below; larger values would
  // not survive.
  r.htype = static_cast<int16_t>(g.GetInt("HatchType"));
  copyfield(r.ltype, sizeof r.ltype, g.GetText("LineType"));
  r.poi = static_cast<int16_t>(g.GetInt("Pointage"));
  r.stype = static_cast<int16_t>(g.GetInt("SubType"));
  const char* const stroke[] = {"StrokeColor0", "StrokeColor1", "StrokeColor2", "StrokeColor3"};
  const char* const fill[] = {"FillColor0", "FillColor1", "FillColor2", "FillColor3"};
  for (size_t k = 0; k < 4; ++k) {
    r.cmyk[k] = g.GetInt(stroke[k]);
    r.fcmyk[k] = g.GetInt(fill[k]);
  }
  r.join = g.GetInt("StrokeJoin");
  r.ecap = g.GetInt("StrokeCap");
  r.swid = g.GetFloat("StrokeWidth");
  copyfield(r.name, sizeof r.name, g.GetText("Name"));
  r.nohat = g.GetBool("NoHatch") ? 1 : 0;
  r.popt = g.GetInt("PatternOption");
  copyfield(r.pfile, sizeof r.pfile, g.GetText("PatternFile"));
  r.bkopt = g.GetInt("BkOption");
  r.cus = g.GetBool("Custom") ? 1 : 0;
  r.prevo = g.GetInt("PreviewOption");
  // The two child groups are found from the end: with n children the layer placement is n - 2 and
  // the offset placement n - 1. A child added behind them would shift both. Where At gives null,
  // the record's placement fields keep what they held.
  if (const auto* layer = g.At<CLayerPlacementOptions>(g.Count() - 2)) {
    r.layu = layer->GetBool("UseOptions") ? 1 : 0;
    copyfield(r.layn, sizeof r.layn, layer->GetText("LayerName"));
    r.layc = layer->GetInt("Class");
    r.layb = layer->GetBool("Background") ? 1 : 0;
  }
  if (const auto* offset = g.At<COffsetPlacementOptions>(g.Count() - 1)) {
    r.offu = offset->GetBool("UseOptions") ? 1 : 0;
    r.off1 = offset->GetFloat("FromCut");
    r.off2 = offset->GetFloat("FromCrease");
  }
}

void PublishDesignAppSettings(MAppData& app) {
  CStartupCloseUpDefaults closeup(nullptr, "");
  CloseUpRecordToGroup(*app.GetCloseUpSettings(), closeup);
  closeup.WriteAppSettings();
  // The snap record has no place for the group's DraftAssist item, so that one is published as the
  // new group holds it.
  CStartupSnapOptions snap(nullptr, "");
  SnapRecordToGroup(*app.GetSnapSettings(), snap);
  snap.WriteAppSettings();
  CStartupOurunOptions overrun(nullptr, "");
  OverrunRecordToGroup(*app.GetOverUnderSettings(), overrun);
  overrun.WriteAppSettings();
}

void ApplyDesignAppSettings(MAppData& app, CStartupCloseUpDefaults& closeup, CStartupSnapOptions& snap,
                            CStartupOurunOptions& overrun) {
  // Record first, then the groups' copy, from the same group object, so both end up with the same
  // values.
  CloseUpGroupToRecord(closeup, *app.GetCloseUpSettings());
  closeup.WriteAppSettings();
  SnapGroupToRecord(snap, *app.GetSnapSettings());
  snap.WriteAppSettings();
  OverrunGroupToRecord(overrun, *app.GetOverUnderSettings());
  overrun.WriteAppSettings();
}

int LoadDesignAppSettings(MAppData& app, int source) {
  // Each group starts with its factory values, or with the groups' copy
  // once the program runs, and what it stores goes over them.
  int failed = 0;
  CStartupCloseUpDefaults closeup(nullptr, "");
  // A group that fails does not stop the others. The answer is 1 whether one or three failed, and
  // the values are applied in either case, a failed group with what it then holds.
  if (closeup.Load(source, true) != 0) failed = 1;
  CStartupSnapOptions snap(nullptr, "");
  if (snap.Load(source, true) != 0) failed = 1;
  CStartupOurunOptions overrun(nullptr, "");
  if (overrun.Load(source, true) != 0) failed = 1;
  ApplyDesignAppSettings(app, closeup, snap, overrun);
  return failed;
}
