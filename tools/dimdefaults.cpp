/*
 * Takes typed dimension defaults, checks them and writes the accepted ones into one record that is
 * passed whole to the application. The typed values go through validate, then mark notes a real
 * change and Store hands the record on; the style, the orientation items and the scaled flag skip
 * the check. Load should come before the setters, because they compare with the record and store
 * all of it. Only a new text size also sends a command to the design.
 */
#include "tools/dimdefaults.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/menutable.h"
#include "core/lang/message.h"
#include "iface/stdmenus.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/texthelpers.h"

namespace {

// Sizes and stroke widths use different factors: a typed size of 100 is stored as 25.4, a typed
// width of 2 as about 0.706.
constexpr float kPoint = 0.254f;
constexpr float kStrokePoint = 0.35277778f;

std::string fmt(const char* format, double v) {
  char t[96];
  std::snprintf(t, sizeof t, format, v);
  return t;
}

}  // namespace

// The refusal is written only when false is returned. A value that is not a number fails each
// range comparison and is refused as well.
bool CheckDimDefault(DimDefaultKind kind, float value, const std::string& text, DimDefaultRefusal* r) {
  switch (kind) {
    case DimDefaultKind::kSize:
      // The lower limit is excluded and the upper one included: 1 is refused, 800 accepted.
      if (value > 1.0f && value <= 800.0f) return true;
      *r = DimDefaultRefusal{21711, 21712};
      return false;
    case DimDefaultKind::kOrientation:
      if (value >= -360.0f && value <= 360.0f) return true;
      *r = DimDefaultRefusal{21710, 21709};
      return false;
    case DimDefaultKind::kStrokeWidth:
      if (value >= 0.0f && value <= 144.0f) return true;
      *r = DimDefaultRefusal{22248, 22247};
      return false;
    case DimDefaultKind::kMmDecimals:
    case DimDefaultKind::kInchDecimals: {
      int n = 0;
      // Tests the typed text, not the evaluated value, and accepts 0 to 6.
      if (ParseIntAtLeast(text, -2147483647, n) && n >= 0 && n <= 6) return true;
      *r = DimDefaultRefusal{23592, 128};
      return false;
    }
    // The remaining kinds have no limits here.
    default: return true;
  }
}

// Unscaled, 12 gives "DSIZE 12.000000*#I/100". Scaled, points is ignored and an msize of 2500
// gives "DSIZE ROUNDUP(2.500000*#MSIZE, 0.01*#I)".
std::string DimSizeCommand(float points, bool scaled, float msize) {
  if (scaled) return "DSIZE ROUNDUP(" + fmt("%.6f", msize / 1000.0) + "*#MSIZE, 0.01*#I)";
  return "DSIZE " + fmt("%f", points) + "*#I/100";
}

// 999 lies outside the -360 to 360 accepted as typed text, so parallel can be set only through the
// item.
float OrientationOfItem(int item) { return item == 1 ? 90.0f : item == 2 ? 999.0f : 0.0f; }

std::string FontStyleText(int bold, int italic) {
  if (bold != 0 && italic != 0) return "TTF BI";
  if (bold != 0) return "TTF B";
  if (italic != 0) return "TTF I";
  return "TTF R";
}

// The first matching row wins and rows with fewer than two cells are skipped. A name that is not
// found gives an empty string, which differs from the "NONE" of a missing table.
std::string LookupFontWorkspace(const std::string& name, const std::vector<std::vector<std::string>>* table) {
  if (table == nullptr) return "NONE";
  for (const auto& row : *table)
    if (row.size() >= 2 && (row[0] == name || row[1] == name)) return row[1];
  return std::string();
}

std::string LookupFontWorkspace(const std::string& name) {
  CTable table;
  if (!table.Read("TBLFONT", false)) return "NONE";
  std::vector<std::vector<std::string>> rows;
  for (const auto& menu : table.Menus())
    for (const auto& item : menu->Entries())
      if (const CEntry* e = item->GetEntry()) rows.push_back({e->GetLabel(), e->Value()});
  return LookupFontWorkspace(name, &rows);
}

// ---------------------------------------------------------------- record

void CDimDefaults::Load() {
  // The 1 fills the record from the application; Store passes 0 for the other direction.
  if (CCadApp* app = GetCadApp()) app->TransferDimensionDefaults(&record_, 1, view_);
  valid_ = true;
}

void CDimDefaults::Store() {
  if (CCadApp* app = GetCadApp()) app->TransferDimensionDefaults(&record_, 0, view_);
}

void CDimDefaults::run(const std::string& command) {
  lastcommand_ = command;
  if (view_ != nullptr)
    if (CGeometryMgr* g = view_->GetGeometryMgr()) g->Execute(command, true, false, nullptr, true);
}

// On false the callers leave the record untouched. refusal_ is not reset by a later success, so it
// means something only while valid_ is false.
bool CDimDefaults::validate(const std::string& text, DimDefaultKind kind, float* value) {
  int failed = 0;
  *value = view_ != nullptr ? view_->EvaluateReal(text, &failed) : EvalRealExpr(nullptr, nullptr, text, &failed);
  clearmsg();
  if (failed != 0) {
    valid_ = false;
    refusal_ = DimDefaultRefusal{21466, 21466};
    return false;
  }
  if (!CheckDimDefault(kind, *value, text, &refusal_)) {
    valid_ = false;
    return false;
  }
  valid_ = true;
  return true;
}

bool CDimDefaults::ApplyTextSize(const std::string& text) {
  float v = 0.0f;
  if (!validate(text, DimDefaultKind::kSize, &v)) return false;
  const float s = v * kPoint;
  // A record whose size is zero or less carries only msize, so the new value goes there and size
  // stays as it is.
  if (record_.size > 0.0f) {
    mark(std::fabs(s - record_.size) > 0.005f);
    record_.size = s;
    float scaled = 0.0f;
    // When the scaled size cannot be worked out, msize keeps its former value.
    if (record_.sclrbd != 0 && view_ != nullptr && icalcmsize(view_->GetZDoc(), record_.size, &scaled) != 0)
      record_.msize = scaled - 0.12f;
    clearmsg();
  } else {
    mark(std::fabs(s - record_.msize) > 0.005f);
    record_.msize = s;
  }
  Store();
  if (view_ == nullptr) return true;
  if (record_.sclrbd != 0 && record_.size > 0.0f) {
    int failed = 0;
    const float m = view_->EvaluateReal("#MSIZE", &failed);
    clearmsg();
    // The scaled command multiplies by #MSIZE, so it is sent only when that evaluates to more than
    // zero. Otherwise the record alone changes and the call still succeeds.
    if (failed == 0 && m > 0.0f) run(DimSizeCommand(v, true, record_.msize));
  } else {
    run(DimSizeCommand(v, false, 0.0f));
  }
  return true;
}

bool CDimDefaults::ApplyOrientation(const std::string& text) {
  float v = 0.0f;
  if (!validate(text, DimDefaultKind::kOrientation, &v)) return false;
  // The tolerance affects only the modified flag: going from 90 to 90.004 is stored but not
  // marked.
  mark(std::fabs(v - record_.rot) > 0.005f);
  record_.rot = v;
  Store();
  return true;
}

bool CDimDefaults::ApplyOrientationItem(int item) {
  // An item outside 0 to 2 changes nothing, not even valid_ or the refusal.
  if (item < 0 || item > 2) return false;
  const float v = OrientationOfItem(item);
  mark(std::fabs(v - record_.rot) > 0.005f);
  record_.rot = v;
  Store();
  return true;
}

bool CDimDefaults::ApplyArrowThickness(const std::string& text) {
  float v = 0.0f;
  if (!validate(text, DimDefaultKind::kStrokeWidth, &v)) return false;
  const float w = v * kStrokePoint;
  // Zero is a real width here, unlike the text size, where zero selects the other branch.
  if (record_.width >= 0.0f) {
    mark(std::fabs(w - record_.width) > 0.005f);
    // mwidth first takes the plain width, so it still has a matching value when the scaling below
    // is not done or fails.
    record_.width = record_.mwidth = w;
    float scaled = 0.0f;
    if (record_.sclrbd != 0 && view_ != nullptr && icalcmsize(view_->GetZDoc(), record_.width, &scaled) != 0)
      record_.mwidth = scaled;
    clearmsg();
  } else {
    mark(std::fabs(w - record_.mwidth) > 0.005f);
    record_.mwidth = w;
  }
  Store();
  return true;
}

bool CDimDefaults::ApplyDecimals(bool inch, const std::string& text) {
  float v = 0.0f;
  if (!validate(text, inch ? DimDefaultKind::kInchDecimals : DimDefaultKind::kMmDecimals, &v)) return false;
  int16_t& field = inch ? record_.ndec : record_.mmdec;
  // The check has already limited the number to 0 to 6, so the narrowing loses nothing.
  const int16_t n = static_cast<int16_t>(std::lround(v));
  mark(n != field);
  field = n;
  Store();
  return true;
}

bool CDimDefaults::ApplyFontStyle(int bold, int italic) {
  const std::string style = FontStyleText(bold, italic);
  mark(style != record_.fontfile);
  // The style text, such as "TTF BI", goes into the font file field, cut to fit and always
  // terminated.
  std::snprintf(record_.fontfile, sizeof record_.fontfile, "%s", style.c_str());
  Store();
  return true;
}

void CDimDefaults::SetScaled(bool on) {
  // Marks a change even when the flag already had this value. msize and mwidth stay as they are
  // until the next size or thickness is applied.
  mark(true);
  record_.sclrbd = on ? 1 : 0;
  Store();
}
