/*
 * Turns mouse picks and a typed direction into the text of a distance dimension command, with a
 * live preview. Free functions render the dimension defaults, units and picks as command
 * fragments, which CommandText joins and RunDimensionCommand passes to the geometry manager.
 * CDimDistTool is a state machine over stage_: 0 takes the first point or line, 1 the direction
 * (skipped after a line), 2 the second pick, 3 the position; then the command runs and stage 0
 * returns. CDimDistControls is a check box mirroring a setting of the document. The rubber band is
 * drawn in exclusive-or, so its recorded shape must survive until it is erased.
 */
#include "tools/dimtools.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "iface/docvars.h"
#include "iface/expressions.h"
#include "iface/mfgtooling.h"
#include "iface/propdefaults.h"
#include "iface/references.h"
#include "iface/undo.h"
#include "iface/annotations.h"
#include "iface/items.h"
#include "iface/viewqueries.h"
#include "korvid/context.h"
#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "tools/toolbarbits.h"

namespace {

// Radians in one degree. Angles are held in radians and divided by this for the command text:
// 0.785398 becomes "45.00".
constexpr double kDegree = 0.01745329;
constexpr float kHalfPi = 1.5707963f;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The length is bounded by the field size, so a fixed character array filled to its last byte,
// without a terminator, is still read within its limits.
std::string cstr(const char* text, size_t size) { return qb::toutf8(std::string(text, strnlen(text, size))); }

std::string printf1(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string printfi(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The design size "#MSIZE" (0 when it does not evaluate).
float designsize(CCadView* view, bool* ok = nullptr) {
  int failed = 0;
  const float v = view->EvaluateReal("#MSIZE", &failed);
  clearmsg();
  // Through ok a caller can tell a size that evaluated to zero from one that did not evaluate; the
  // return value is 0 in both cases. CheckModelSize depends on the difference.
  if (ok != nullptr) *ok = failed == 0;
  return failed == 0 ? v : 0.0f;
}

// Reads the defaults of the document and view, and stays all zero without a document. The command
// text is built from these, while the preview takes its values from appdefaults.
zdimprops defaults(CCadView* view) {
  zdimprops d{};
  if (view != nullptr && view->GetZDoc() != nullptr) igetdimpropdefaults(view->GetZDoc(), view->GetZView(), &d);
  clearmsg();
  return d;
}

// Counts items of type 5 in the view. The view and its document are used unchecked, so callers
// test both first.
bool hasdimensions(CCadView* view) {
  int count = 0;
  icountitemtypeinview(view->GetZDoc(), view->GetZView(), 5, &count);
  clearmsg();
  return count != 0;
}

// A length of the style: scaled to the design size, else in the document's
// units.
std::string lengthtext(zdoc_tag* doc, float value, float unit, float msize, bool scaled) {
  // A factor of the design size is written only when the style is scaled and the size is positive;
  // a zero size or a missing document falls through to a plain length.
  if (scaled && msize > 0.0f && doc != nullptr) {
    const float factor = igetmsizefactor(doc, value / 0.254f);
    clearmsg();
    return qb::formatfloat(factor, 5) + "*#MSIZE";
  }
  // Lengths are stored in internal units and the command wants document units: 5.08 with a unit
  // scale of 25.4 is written as 0.2.
  return qb::formatfloat(value / unit, 5);
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string NumberFormatSpec(char letter, int count, bool trailzeros) {
  std::string text = std::to_string(count);
  switch (letter) {
    case 'D': if (trailzeros) text += "."; break;
    case 'F': text += trailzeros ? "./" : "/"; break;
    case 'Q': text += trailzeros ? ".//" : "//"; break;
    case 'S': case '`': text += "`"; break;
    default: break;
  }
  return text;
}

// Writes the style part of a dimension command as keyword and value pairs, each with its own
// leading blank so that fragments can be joined without separators. All lengths in d are in
// internal units and are converted here.
std::string DimensionStyleText(const zdimprops& d, zdoc_tag* doc, float unit, float msize, int suffix, bool dsize) {
  std::string text = " FONT `" + cstr(d.fontfile, sizeof d.fontfile) + "` `" + cstr(d.fontname, sizeof d.fontname) + "` ";
  // A design that never set its dimension text size takes the defaults'
  // own: "DSIZE" would not evaluate and no dimension could be made.
  if (dsize) text += " SIZE DSIZE ";
  else if (d.size > 0.005f) text += " SIZE " + qb::formatfloat(d.size / unit, 5) + " ";
  text += DimensionOrientText(d.rot);
  text += " HEADTYPE " + printfi("%2d", d.headtype) + " HEADSIZE " + printfi("%2d", d.headsize);
  const bool scaled = d.sclrbd != 0;
  // Lengths within 0.005 of zero are left out of the command altogether. The test is on the
  // absolute value, so a negative width, extension or gap is still written.
  if (std::fabs(d.width) > 0.005f) text += " SWIDTH " + lengthtext(doc, d.width, unit, msize, scaled);
  text += " POSTYPE " + printfi("%d", d.postype);
  if (std::fabs(d.extl) > 0.005f) text += " EXTLEN " + lengthtext(doc, d.extl, unit, msize, scaled);
  if (std::fabs(d.extg) > 0.005f) text += " EXTGAP " + lengthtext(doc, d.extg, unit, msize, scaled);
  // The suffix keyword is added for a suffix argument of exactly 1; the distance tool passes 0 and
  // so never writes it.
  if (suffix == 1) text += " RDSUFFIX " + printfi("%d", d.rsuff);
  return text;
}

// Two number formats take part: mm from mmdec in decimal form, and own from the style's letter and
// ndec. The unit type decides which of them is FORMAT and which is FORMAT2. With unit type 3,
// mmdec 2, ndec 3, letter 'D' and no trailing zeros, the result holds "UNITTYPE 3", "FORMAT2 2"
// and "FORMAT 3"; type 4 swaps the two.
std::string DimensionUnitText(const zdimprops& d, bool metric) {
  const std::string rounding = d.rndval > 0 ? " DIMROUND " + printfi("%d", d.rndval) + " " : std::string();
  const std::string mm = NumberFormatSpec('D', d.mmdec, d.trailz != 0);
  const std::string own = NumberFormatSpec(d.format, d.ndec, d.trailz != 0);
  // Without a unit type the document decides: a metric one uses the mm format and drops the
  // rounding, any other uses the style's own format with it.
  if (d.unittype == 0) return metric ? " FORMAT " + mm : rounding + " FORMAT " + own;
  std::string text = " UNITTYPE " + printfi("%d", d.unittype) + " " + rounding;
  int k = d.unittype;
  // A negative unit type is written with the rounding but without a format.
  if (k < 0) return text;
  switch (k) {
    case 2: case 6: return text + " FORMAT " + mm;
    case 3: case 7: return text + " FORMAT2 " + mm + " FORMAT " + own;
    case 4: case 8: return text + " FORMAT " + mm + " FORMAT2 " + own;
    default: return text + " FORMAT " + own;
  }
}

std::string BuildDimensionStyleText(CCadView* view, int suffix) {
  if (view == nullptr) return std::string();
  float size = 0.0f;
  // A nonzero result means DSIZE could be read. Only then may the style refer to it by name;
  // otherwise the default text size is written as a number.
  const bool dsize = view->GetZDoc() != nullptr && igetirealvar(view->GetZDoc(), "DSIZE", &size) != 0;
  clearmsg();
  return DimensionStyleText(defaults(view), view->GetZDoc(), view->GetUnitScale(), designsize(view), suffix, dsize);
}

std::string BuildDimensionUnitText(CCadView* view) {
  if (view == nullptr) return std::string();
  // A unit scale of 1 counts as metric, since 1 - 1 is below 0.005; a scale of 25.4 does not.
  return DimensionUnitText(defaults(view), view->GetUnitScale() - 1.0f < 0.005f);
}

// Asks for an item reference for the two picks and returns it as an ITEMREF fragment, or an empty
// string when there is none. The bare reference also goes to the optional output, which is left
// untouched on failure.
std::string BuildItemRefText(CCadView* view, const std::string& first, const std::string& second,
                             std::string* reference) {
  if (view == nullptr || view->GetZDoc() == nullptr) return std::string();
  CKMView* k = view->GetView();
  const int layer = k != nullptr && k->GetDocument() != nullptr ? k->GetDocument()->GetCurrentLayer() : 0;
  char buffer[4096] = {};
  // The lookup runs with this view's document and view as the current ones. Both globals are saved
  // here and put back below before any result is examined, so that no return path leaves them
  // switched.
  zdoc_tag* olddoc = getcurdoc();
  zview_tag* oldview = getcurview();
  setcurdoc(view->GetZDoc());
  setcurview(view->GetZView());
  int found = igetnextdimitemref(view->GetZDoc(), view->GetZView(), layer, qb::fromutf8(first).c_str(), qb::fromutf8(second).c_str(), buffer);
  if (found == 0 || buffer[0] == '\0') {
    // A design without sections of its layers dimensions in the working
    // section.
    clearmsg();
    // The buffer is emptied before the second try, so that text left by the first cannot pass for
    // a result.
    buffer[0] = '\0';
    found = igetnextdimitemref(view->GetZDoc(), view->GetZView(), -1, qb::fromutf8(first).c_str(), qb::fromutf8(second).c_str(), buffer);
  }
  setcurdoc(olddoc);
  setcurview(oldview);
  clearmsg();
  if (found == 0 || buffer[0] == '\0') return std::string();
  const std::string ref = qb::toutf8(buffer);
  if (reference != nullptr) *reference = ref;
  return " ITEMREF " + ref;
}

// Writes a size given in thousandths of the design size as an expression: 15 becomes
// "0.015000*#MSIZE". It returns false and leaves out untouched when the style is not scaled or the
// design size is missing or not positive. The evaluated size only decides whether to go on; the
// expression refers to it by name.
bool BuildScaledSizeExpr(CCadView* view, bool scaled, float permille, std::string* out) {
  if (view == nullptr) return false;
  bool ok = false;
  const float m = designsize(view, &ok);
  if (!ok || m <= 0.0f || !scaled) return false;
  *out = printf1("%.6f", permille / 1000.0) + "*#MSIZE";
  return true;
}

// Sets the text size and the extension, gap and width values as expressions of the design size.
// This happens only while the view holds no dimension, so sizes already in use are not changed by
// a later one.
void ApplyScaledDimensionPresets(CCadView* view) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  const zdimprops d = defaults(view);
  std::string scaled;
  if (!BuildScaledSizeExpr(view, d.sclrbd != 0, d.msize, &scaled)) return;
  if (hasdimensions(view)) return;
  // The text size is rounded up to a multiple of 0.01*#I, while the other three lengths keep their
  // exact factor.
  std::string text = "DSIZE ROUNDUP(" + scaled + ", 0.01*#I)";
  text += " EXTLEN " + printf1("%.6f", d.mextl / 1000.0) + "*#MSIZE";
  text += " EXTGAP " + printf1("%.6f", d.mextg / 1000.0) + "*#MSIZE";
  text += " SWIDTH " + printf1("%.6f", d.mwidth / 1000.0) + "*#MSIZE";
  // A nonzero result ends the work here, before the same text is logged through the geometry
  // manager. The logging is enclosed in its own undo group.
  if (irepeatedundocmd(view->GetZDoc(), qb::fromutf8(text).c_str()) != 0) return;
  clearmsg();
  CGeometryMgr* g = GeometryOf(view);
  if (g == nullptr) return;
  g->RunCommand("beginundo");
  g->RunCommand("loggeom '" + text + "'");
  g->RunCommand("endundo");
}

void RunDimensionCommand(CCadView* view, const std::string& command) {
  if (CGeometryMgr* g = GeometryOf(view)) g->Execute(command, false, true, nullptr, true);
}

static zdimprops appdefaults(CCadView* view) {
  zdimprops d{};
  if (CCadApp* app = GetCadApp()) app->TransferDimensionDefaults(&d, 1, view != nullptr ? view->GetView() : nullptr);
  return d;
}

// Yields the four preview lengths in internal units. Without a document the outputs are not
// written, so callers must initialise them. The defaults are stored first and then overridden one
// by one, so a value that cannot be evaluated keeps its default.
void GetDimensionPreviewSizes(CCadView* view, float* size, float* extlen, float* extgap, float* width) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  const zdimprops d = appdefaults(view);
  *size = d.size;
  *extlen = d.extl;
  *extgap = d.extg;
  *width = d.width;
  const float unit = view->GetUnitScale();
  zdoc_tag* doc = view->GetZDoc();
  const float m = designsize(view);
  float dsize = 0.0f;
  const bool hasdsize = igetirealvar(doc, "DSIZE", &dsize) != 0;
  clearmsg();
  // Without scaling, or without a usable design size, only the text size can differ from the
  // defaults: an existing DSIZE wins, converted from document units by the unit scale.
  if (d.sclrbd == 0 || m <= 0.0f) {
    if (hasdsize) *size = dsize * unit;
    return;
  }
  int failed = 0;
  // Before the first dimension DSIZE is not yet preset, so the preview evaluates the same rounded
  // expression that ApplyScaledDimensionPresets will set. Once dimensions exist, DSIZE itself is
  // used.
  if (!hasdimensions(view)) {
    const float v = view->EvaluateReal("ROUNDUP(" + printf1("%.6f", d.msize / 1000.0) + "*#MSIZE, 0.01*#I)", &failed);
    clearmsg();
    if (failed == 0) *size = v * unit;
  } else if (hasdsize) {
    *size = dsize * unit;
  }
  // The two arrays run in parallel: extension, gap and width must stand in the same order in both.
  const float permille[3] = {d.mextl, d.mextg, d.mwidth};
  float* out[3] = {extlen, extgap, width};
  for (int i = 0; i < 3; ++i) {
    failed = 0;
    const float v = view->EvaluateReal(printf1("%.6f", permille[i] / 1000.0) + "*#MSIZE", &failed);
    clearmsg();
    if (failed == 0) *out[i] = v * unit;
  }
}

float ReadDimTextSize(CCadView* view) { return appdefaults(view).size; }

// Makes the temporary items of a preview and returns the anchor of their layout. The list is set
// to null before the first exit, so the caller can test it in every case; the distance tool keeps
// it in preview_ and deletes it in FreePreview.
zsize_tag MakeTempDimensionLines(CCadView* view, CCoord p1, CCoord p2, CCoord q1, CCoord q2, float x, float y,
                                 int kind, int orientation, bool adjust, zitem** list) {
  zsize_tag extent{};
  *list = nullptr;
  if (view == nullptr || view->GetZDoc() == nullptr) return extent;
  float size = 0.0f, extlen = 0.0f, extgap = 0.0f, width = 0.0f;
  GetDimensionPreviewSizes(view, &size, &extlen, &extgap, &width);
  // A design that never set a size still shows a readable preview.
  if (size <= 0.0f) size = 2.5f;
  auto z = [](CCoord c) { return zcoord_tag{c.x, c.y}; };
  const zsize_tag anchor = igetdimlines(&extent, view->GetZDoc(), view->GetZView(), z(p1), z(p2), z(q1), z(q2), x, y,
                                        kind, orientation, adjust, size, list);
  clearmsg();
  return anchor;
}

// Chooses the position text by precedence: a picked existing dimension, then an automatic anchor
// found from the preview's layout, and last the picked text unchanged. That text is also the
// answer whenever the anchor lookup finds nothing.
std::string BuildPositionText(CCadView* view, const ToolPick& pick, const zsize_tag* anchor, CCoord point,
                              const std::string& picktext) {
  if (view == nullptr) return picktext;
  if (pick.found && pick.type >= ITEM_DIM1 && pick.type <= ITEM_DIM4 && !pick.itemtext.empty()) {
    const std::string text = "position(" + pick.itemtext + ")";
    view->SetSnapText(text);
    return text;
  }
  zdoc_tag* doc = view->GetZDoc();
  // Layouts take the position as picked; without a preview there is no
  // layout to anchor.
  if (doc == nullptr || anchor == nullptr || doc->docmode == 3) return picktext;
  const zdimprops d = appdefaults(view);
  char text[520] = {};
  // The view's own filter: the anchors come from what the view shows.
  zview_tag* zview = view->GetZView();
  const int found = igetautoanchor(doc, zview, zview != nullptr ? &zview->viewfilter : nullptr, 1, anchor, zcoord_tag{point.x, point.y}, text,
                                   d.sclrbd != 0 ? 1 : 0);
  clearmsg();
  if (found != 0 && text[0] != '\0') return qb::toutf8(text);
  return picktext;
}

// ---------------------------------------------------------------- checks

int CDimTool::PreCheck() {
  cancelled_ = false;
  if (CheckModelSize() == 0) {
    cancelled_ = true;
    return 0;
  }
  if (!layercheck_ || !checkspending_) return 1;
  const int r = CheckDimensionLayer();
  checkspending_ = false;
  if (r != 0) return r;
  cancelled_ = true;
  return 0;
}

// Returns 0 only when the user declines the warning. That warning needs a view without dimensions,
// a scaled style, pending checks and a design size that evaluates to zero or less; a size that
// does not evaluate passes silently.
int CDimTool::CheckModelSize() {
  CKMView* view = GetOwnerView();
  if (view == nullptr || view->GetZDoc() == nullptr) return 1;
  if (hasdimensions(view)) return 1;
  zdimprops d{};
  if (CCadApp* app = GetCadApp()) app->TransferDimensionDefaults(&d, 1, view);
  if (d.sclrbd != 0 && checkspending_) {
    bool ok = false;
    const float m = designsize(view, &ok);
    if (ok && m <= 0.0f &&
        ShowAppMessageBox(res(24878), qb::kBoxOkCancel | qb::kBoxIconWarning, qb::kNoWindow) != qb::kAnswerOk)
      return 0;
  }
  return 1;
}

// A layer that already holds one of the tested item types is accepted as it is. Otherwise the view
// must provide a layer of kind 3 or 4, and its failure to do so gives 0.
int CDimTool::CheckDimensionLayer() {
  CKMView* view = GetOwnerView();
  if (view == nullptr || view->GetZDoc() == nullptr) return 1;
  view->ApplyTextSizes(false);
  const int layer = view->GetDocument() != nullptr ? view->GetDocument()->GetCurrentLayer() : 0;
  const int has = iCheckLayerHasItemType(view->GetZDoc(), static_cast<int16_t>(layer), 5, 8);
  clearmsg();
  if (has != 0) return 1;
  const int kinds[] = {3, 4};
  return view->EnsureLayerKind(kinds, 2, 22131, 18499) ? 1 : 0;
}

// ---------------------------------------------------------------- distance

// ---------------------------------------------------------------- the bar

int CDimDistControls::BuildControls(qb::desk::Window* host) {
  (void)host;
  const std::string text = res(18459);
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kButtonAutoCheckBox;
  QWidget* w = qb::desk::makecontrol("BUTTON", style, text, widget());
  if (w == nullptr || !box_.attach(w, this, kCheckId)) return 0;
  qb::desk::connectnotifications(&box_, "BUTTON", style);
  box_.settext(text);
  // The strip is sized from the caption: a text 100 wide gives a right edge of 136, a box 124 wide
  // starting at 12, and a strip of 140. CreatePrompts places the direction prompt at that strip
  // width.
  const int right = toolbarbits::textwidth(this, text) + 36;
  box_.movewindow(12, 3, right - 12, 21);
  SetStripWidth(right + 4);
  Refresh();
  return 1;
}

// The document owns the setting and the box only shows it. A view without a design document shows
// the box unchecked.
void CDimDistControls::Refresh() {
  if (!box_.exists()) return;
  CCadView* view = GetView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  auto* doc = k != nullptr ? dynamic_cast<CDesDoc*>(k->GetDocument()) : nullptr;
  box_.setcheck(doc != nullptr && doc->GetAdjustTextPosition() != 0 ? qb::kChecked : qb::kUnchecked);
}

bool CDimDistControls::IsChecked() const { return box_.exists() && box_.getcheck() == qb::kChecked; }

bool CDimDistControls::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low word of wparam carries the control id and the high word the notification code.
  // Anything but a click on this box goes on to the base class.
  if ((wparam & 0xFFFF) == kCheckId && (wparam >> 16) == qb::kNotifyButtonClicked) {
    CCadView* view = GetView();
    CKMView* k = view != nullptr ? view->GetView() : nullptr;
    if (auto* doc = k != nullptr ? dynamic_cast<CDesDoc*>(k->GetDocument()) : nullptr)
      doc->SetAdjustTextPosition(IsChecked());
    return true;
  }
  return CControlsWindow::oncommand(wparam, lparam);
}

// ---------------------------------------------------------------- preview geometry

CCoord DimensionFoot(bool isline, CCoord start, CCoord end, CCoord point, CCoord cursor) {
  if (!isline) return point;
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float l2 = dx * dx + dy * dy;
  // A line without length has no direction, and dividing by its squared length would fail, so its
  // start serves as the foot.
  if (l2 <= 0.0f) return start;
  const float t = ((cursor.x - start.x) * dx + (cursor.y - start.y) * dy) / l2;
  return CCoord(start.x + t * dx, start.y + t * dy);
}

// Tells whether p, a point on the line through a and b, lies outside the segment: then its
// distance to the farther end exceeds the segment's length. For (14,0) and ends (0,0) and (10,0)
// the distances are 14 and 4 against a length of 10, so b is the nearer end. The output is written
// only when the answer is true.
bool NearerEndBeyond(CCoord p, CCoord a, CCoord b, CCoord* nearer) {
  const float pa = std::hypot(p.x - a.x, p.y - a.y), pb = std::hypot(p.x - b.x, p.y - b.y);
  if (std::fmax(pa, pb) <= std::hypot(b.x - a.x, b.y - a.y) + 0.005f) return false;
  *nearer = pa <= pb ? a : b;
  return true;
}

// The angle is in radians. With the origin and a distance of 1 this gives a unit direction, which
// is how UpdatePreview uses it.
CCoord PointAtAngle(float x, float y, float distance, float angle) {
  return CCoord(x + distance * std::cos(angle), y + distance * std::sin(angle));
}

CCoord OffsetPoint(CCoord point, CCoord vector, float t) { return CCoord(point.x + t * vector.x, point.y + t * vector.y); }

// ---------------------------------------------------------------- distance

CDimDistTool::CDimDistTool() : CDragPromptTool(25541) { AddPrompt(&angleprompt_); }

CDimDistTool::~CDimDistTool() {
  FreePreview();
  if (controls_.exists()) controls_.destroywindow();
}

// Deletes the preview items and marks the layout as gone, which also stops PositionText from using
// anchor_. Restart and PickStep erase the rubber band first, because erasing draws preview_ once
// more.
void CDimDistTool::FreePreview() {
  if (preview_ != nullptr) idelitemlist(&preview_);
  preview_ = nullptr;
  previewmade_ = false;
}

CKMView* CDimDistTool::GetOwnerView() { return GetCadView() != nullptr ? GetCadView()->GetView() : nullptr; }

// Windows that already exist are kept, so a repeated start does not build them twice. The check
// box strip comes first because its width sets the position of the direction prompt.
bool CDimDistTool::CreatePrompts() {
  CCadView* view = GetCadView();
  qb::desk::Window* bar = toolbarbits::barof(view);
  if (!controls_.exists() && !controls_.CreateAndFit(bar)) return false;
  if (!angleprompt_.Edit().exists()) {
    qb::winpoint pos{controls_.StripWidth(), 0};
    if (!angleprompt_.Create(pos, this, bar)) return false;
  }
  angleprompt_.Show(qb::kShowHide);
  return true;
}

// The strip gets its tool and view before it is created, since BuildControls ends with a Refresh
// that reads the document through the view. Restart comes last and brings the tool to stage 0.
bool CDimDistTool::Start(CCadView* view) {
  Attach(view);
  SetWindow(view);
  controls_.SetTool(this);
  controls_.SetView(view);
  if (!CreatePrompts()) return false;
  ShowPrompts(true);
  Restart();
  return true;
}

void CDimDistTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  // While input is blocked nothing may be shown, but a request to hide still goes through.
  if (show && view != nullptr && view->IsInputBlocked()) return;
  if (controls_.exists()) controls_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
  // The direction is asked only after a first point.
  const bool prompt = show && stage_ == 1;
  angleprompt_.Show(prompt ? qb::kShowNormal : qb::kShowHide);
  if (prompt) angleprompt_.UpdateSnapMode();
}

void CDimDistTool::Restart() {
  controls_.Refresh();
  PreCheck();
  CDragPromptTool::Restart();
  EraseRubberBand();
  FreePreview();
  SetStage(0);
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  ShowStatusPrompt();
}

// Resuming enters the current stage again, which restores the prompt, the snap flags and the
// status text without losing the picks made so far.
void CDimDistTool::Suspend(bool on) {
  CDragPromptTool::Suspend(on);
  if (!on) SetStage(stage_);
}

void CDimDistTool::SetStage(int stage) {
  // The stage is stored first because ShowPrompts and ShowStatusPrompt, called below, both read
  // it.
  stage_ = stage;
  CCadView* view = GetCadView();
  if (controls_.exists() && (view == nullptr || !view->IsInputBlocked())) controls_.showwindow(qb::kShowNormal);
  if (stage == 1) {
    // No direction has been shown for this point yet, so a click must set its own until
    // FollowPrompt has run.
    followed_ = false;
    SetCurrentPrompt(&angleprompt_);
    ShowPrompts(true);
  } else {
    angleprompt_.Show(qb::kShowHide);
    // The keys go back to the drawing (Esc among them).
    CKMView* k = GetOwnerView();
    if (k != nullptr && angleprompt_.Edit().exists() && qb::desk::getfocus() == angleprompt_.Edit().handle())
      k->setfocus();
  }
  // The snap flags differ by purpose: stages 0 and 2 pick what is measured, stages 1 and 3 pick a
  // direction or a position.
  SetAppSnapFlags(stage == 0 || stage == 2 ? 0xA600 : 0x700);
  ShowStatusPrompt();
}

void CDimDistTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  // Indexed by stage, so the order must match the stages; the mask keeps the index within the four
  // entries.
  static const uint32_t kTexts[] = {21696, 21492, 21698, 21697};
  view->SetFrameText(res(kTexts[stage_ & 3]), 0);
}

bool CDimDistTool::AlignToGuides() {
  // The direction is aligned from the first point.
  if (Window() != nullptr && stage_ == 1 && current_ == &angleprompt_ && angleprompt_.IsVisible() &&
      angleprompt_.IsEditable())
    return SnapToGuides(Window()->WorldToDevice(WorldPoint()), firstpoint_, false);
  return CDragPromptTool::AlignToGuides();
}

bool CDimDistTool::AdjustsText() const { return controls_.IsChecked(); }

// Writes the document first and then refreshes the box. AdjustsText reads the box, so without the
// refresh the command would still use the old setting.
void CDimDistTool::SetAdjustText(bool on) {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (auto* doc = k != nullptr ? dynamic_cast<CDesDoc*>(k->GetDocument()) : nullptr) doc->SetAdjustTextPosition(on);
  controls_.Refresh();
}

// anchor_ is filled only by a stage 3 preview. After a stage 2 preview it could still hold the
// layout of an earlier dimension, hence the test on previewstage_ as well as previewmade_.
std::string CDimDistTool::PositionText(const ToolPick& pick, const std::string& picktext) {
  // Anchored only on the layout of the position stage's own preview.
  const bool anchored = previewmade_ && previewstage_ == 3;
  return BuildPositionText(GetCadView(), pick, anchored ? &anchor_ : nullptr, positionpoint_, picktext);
}

void CDimDistTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || v->IsInputBlocked()) return;
  if (stage_ == 1 && angleprompt_.State() == 1) {
    // A click while a direction is typed accepts it as Enter does.
    angleprompt_.OnKey(qb::kKeyReturn, 1, 0);
    return;
  }
  ClickAt(v, flags, CCoord(static_cast<float>(x), static_cast<float>(y)));
}

// Converts a click into a point, a kind and a command text for PickStep. Kinds 5 and 6 are snapped
// points, 0 and 2 are lines named by their item text, and 7 is a free coordinate, used also when a
// line has no text.
void CDimDistTool::ClickAt(CCadView* v, uint32_t flags, CCoord device) {
  if (window_ == nullptr) SetWindow(v);
  EraseRubberBand();
  mouseflags_ = flags;
  const CCoord world = window_->DeviceToWorld(device);
  std::string status;
  const bool found = PickAt(window_, world, &status);
  v->SetFrameText(status, 1);
  ToolPick pick;
  PickItem(v, window_, world, pickmode_, &pick);
  // snapkind_ is taken only if this pick found something; otherwise it could belong to an earlier
  // one.
  int kind = found ? snapkind_ : 7;
  std::string text;
  if (stage_ == 3 && pick.found && pick.type >= ITEM_DIM1 && pick.type <= ITEM_DIM4 && !pick.itemtext.empty()) {
    // Placed at an existing dimension: in line with it.
    text = "position(" + pick.itemtext + ")";
    v->SetSnapText(text);
  } else if (found && (kind == 5 || kind == 6)) {
    pick.point = snappoint_;
    text = pointtext_;
  } else if (found && (kind == 0 || kind == 2) && !pick.itemtext.empty()) {
    text = pick.itemtext;
  } else {
    kind = 7;
    // The text is in document units, while pick.point stays in world units for the geometry:
    // (50.8, 25.4) with a unit scale of 25.4 is written as "(2.0000,1.0000)".
    const float u = v->GetUnitScale();
    char coord[96];
    std::snprintf(coord, sizeof coord, "(%.4f,%.4f)", world.x / u, world.y / u);
    text = coord;
    pick.point = world;
  }
  PickStep(pick, kind, text);
}

// Returns false only when a typed direction is refused, so that the stage and the text stay as
// they are. An accepted value goes on to stage 2, as the second point is still to be picked.
bool CDimDistTool::EndPickStep() {
  CCadView* view = GetCadView();
  if (view == nullptr || stage_ != 1) return true;
  if (angleprompt_.State() != 1) {
    // Enter without a typed value picks where the cursor is.
    ClickAt(view, mouseflags_, device_);
    return true;
  }
  EraseRubberBand();
  // A text that does not evaluate is told by the prompt, which keeps it
  // for its correction.
  if (angleprompt_.OnPick(Window(), WorldPoint()) == 0) return false;
  angle_ = angleprompt_.Value();
  attext_ = printf1("%.2f", angle_ / kDegree);
  ResetSnap();
  SetStage(2);
  return true;
}

// Advances the state machine by one pick. The cases that refuse a pick return before SetStage, so
// the user can try again in the same stage.
void CDimDistTool::PickStep(const ToolPick& pick, int kind, const std::string& text) {
  CCadView* view = GetCadView();
  const bool line = kind == 0 || kind == 2;
  switch (stage_) {
    case 0:
      made_ = false;
      firstpoint_ = pick.point;
      firsttext_ = text;
      if (!line) {
        firstisline_ = false;
        // The direction is measured from the first point.
        basepointtext_ = firsttext_;
        promptpoint_ = firstpoint_;
        SetStage(1);
      } else {
        // A line fixes the measuring direction by itself, so stage 1 is skipped.
        line1start_ = CCoord(pick.line.startx, pick.line.starty);
        line1end_ = CCoord(pick.line.endx, pick.line.endy);
        firstisline_ = true;
        SetStage(2);
      }
      snapkind_ = 7;
      return;
    case 1: {
      // The prompt takes the click: the direction to it (as the band
      // showed it), or the value typed into it.
      if (angleprompt_.State() == 0 && !followed_) {
        // A click on the first point itself gives no direction and is ignored.
        if (std::hypot(pick.point.x - firstpoint_.x, pick.point.y - firstpoint_.y) < 0.005f) return;
        angleprompt_.SetFromPoints(Window(), firstpoint_, pick.point);
      }
      if (angleprompt_.OnPick(Window(), pick.point) == 0) return;
      angle_ = angleprompt_.Value();
      // A snapped point gives both the direction and the second point, so the tool goes straight
      // to the position, and the command names the angle by the two picks. Any other click gives
      // only a direction, written in degrees, and the second pick follows.
      if (kind == 5 || kind == 6) {
        secondtext_ = text;
        secondpoint_ = pick.point;
        secondisline_ = false;
        attext_ = "angle(" + firsttext_ + "," + secondtext_ + ")";
        SetStage(3);
      } else {
        attext_ = printf1("%.2f", angle_ / kDegree);
        SetStage(2);
      }
      return;
    }
    case 2: {
      angleprompt_.Show(qb::kShowHide);
      secondtext_ = text;
      if (line) {
        line2start_ = CCoord(pick.line.startx, pick.line.starty);
        line2end_ = CCoord(pick.line.endx, pick.line.endy);
        secondisline_ = true;
      } else {
        secondpoint_ = pick.point;
        secondisline_ = false;
      }
      if (firstisline_ && secondisline_) {
        const float ux = line1end_.x - line1start_.x, uy = line1end_.y - line1start_.y;
        const float wx = line2end_.x - line2start_.x, wy = line2end_.y - line2start_.y;
        const float longer = std::fmax(std::hypot(ux, uy), std::hypot(wx, wy));
        // The cross product divided by the longer length is the shorter length times the sine of
        // the angle between the lines. For lengths of 100 and 50, more than about 0.11 degrees
        // apart gives over 0.1 and is refused as not parallel. The stage stays at 2 for another
        // second pick.
        if (longer > 0.0f && std::fabs(wx * uy - wy * ux) / longer > 0.1f) {
          if (view != nullptr) view->SetFrameError(res(21635));
          return;
        }
      }
      SetStage(3);
      snapkind_ = 7;
      return;
    }
    default:
      // PositionText reads positionpoint_ and the layout of the current preview, so the point is
      // stored before the call and the preview freed only after it. The command is also built
      // before the stage returns to 0.
      positionpoint_ = pick.point;
      positiontext_ = PositionText(pick, text);
      BuildCommand();
      // The prompt starts afresh for the next dimension.
      CDragPromptTool::Restart();
      EraseRubberBand();
      SetStage(0);
      FreePreview();
      previewcursor_ = CCoord();
      snapkind_ = 7;
      made_ = true;
      return;
  }
}

// Enters a direction as if it had been typed: the state is set to 1, the text is placed in the
// field and Enter is sent. The result is true only if the value was accepted, which shows in the
// stage having moved on.
bool CDimDistTool::EnterAngle(const std::string& text) {
  if (stage_ != 1) return false;
  if (current_ != &angleprompt_) SetCurrentPrompt(&angleprompt_);
  angleprompt_.SetState(1);
  if (angleprompt_.Edit().exists()) angleprompt_.Edit().settext(text);
  angleprompt_.OnKey(qb::kKeyReturn, 1, 0);
  return stage_ != 1;
}

void CDimDistTool::FollowPrompt(CCoord bandend) {
  if (window_ == nullptr) return;
  const CCoord world = window_->DeviceToWorld(bandend);
  const CCoord first = window_->WorldToDevice(firstpoint_);
  const float pixels = std::hypot(bandend.x - first.x, bandend.y - first.y);
  // On the first point itself the band has no direction to show.
  if (pixels < 1.0f) return;
  const bool away = pixels > 5.0f;
  // A prompt that is already current follows from one pixel on; otherwise the cursor must be more
  // than 5 pixels away. At 3 pixels, only the current prompt follows.
  if ((angleprompt_.State() == 0 && away) || current_ == &angleprompt_) {
    // A typed value is not overwritten by moving the mouse.
    if (angleprompt_.State() == 1) return;
    angleprompt_.SetFromPoints(window_, firstpoint_, world);
    followed_ = true;
  }
}

// Joins the picks, the direction, the position and the style into one command, or returns an empty
// string if any of the three texts is missing. Two points need an " at " angle; as soon as a line
// is involved, it is left out. A result may begin "distance A B at 45.00 extend P", with " pos "
// for " extend " when the box is checked.
std::string CDimDistTool::CommandText() {
  CCadView* view = GetCadView();
  if (view == nullptr) return std::string();
  const std::string tail = BuildDimensionStyleText(view, 0) + BuildItemRefText(view, firsttext_, secondtext_) +
                           " CP" + BuildDimensionUnitText(view);
  if (firsttext_.empty() || secondtext_.empty() || positiontext_.empty()) return std::string();
  const std::string at = !firstisline_ && !secondisline_ ? " at " + attext_ : std::string();
  return "distance " + firsttext_ + " " + secondtext_ + at + (AdjustsText() ? " pos " : " extend ") + positiontext_ +
         tail;
}

bool CDimDistTool::BuildCommand() {
  CCadView* view = GetCadView();
  // The presets must come before the text is built: they can set DSIZE, and the style text refers
  // to DSIZE only if it can already be read.
  ApplyScaledDimensionPresets(view);
  const std::string command = CommandText();
  if (command.empty()) return false;
  RunDimensionCommand(view, command);
  return true;
}

void CDimDistTool::UpdatePreview(CCoord cursor) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr || (stage_ != 2 && stage_ != 3)) return;
  // Within 0.005 of the last cursor position and in the same stage, the existing preview is reused
  // instead of being built again.
  if (previewmade_ && previewstage_ == stage_ && std::fabs(cursor.x - previewcursor_.x) <= 0.005f &&
      std::fabs(cursor.y - previewcursor_.y) <= 0.005f)
    return;
  FreePreview();
  previewcursor_ = cursor;
  previewstage_ = stage_;
  if (stage_ == 2) {
    // From the foot on the first pick's measuring line to the cursor, the
    // dimension line a little along that line.
    CCoord dir = firstisline_ ? CCoord(line1end_.x - line1start_.x, line1end_.y - line1start_.y)
                              : PointAtAngle(0.0f, 0.0f, 1.0f, angle_ + kHalfPi);
    const float l = std::hypot(dir.x, dir.y);
    // Without a direction there is nothing to show; previewmade_ stays false, so the next move
    // tries again.
    if (l <= 0.0f) return;
    dir = CCoord(dir.x / l, dir.y / l);
    const CCoord base = firstisline_ ? line1start_ : firstpoint_;
    // The direction has unit length, so base and base plus direction define the measuring line.
    // After a first point with angle 0 the direction is (0,1), the foot lies at the first point's
    // x and the cursor's y, and the preview measures horizontally.
    const CCoord foot = DimensionFoot(true, base, OffsetPoint(base, dir, 1.0f), base, cursor);
    const CCoord along = OffsetPoint(foot, dir, 6.35f);
    MakeTempDimensionLines(view, foot, cursor, foot, cursor, along.x, along.y, ITEM_DIM1, -1, false, &preview_);
  } else {
    // For a picked line the measured end is the cursor's foot on it, so it slides along the line
    // as the cursor moves.
    const CCoord p1 = DimensionFoot(firstisline_, line1start_, line1end_, firstpoint_, cursor);
    const CCoord p2 = DimensionFoot(secondisline_, line2start_, line2end_, secondpoint_, cursor);
    // Two points measure along the direction the user gave.
    const bool points = !firstisline_ && !secondisline_;
    // For two points q1 carries the angle in its x member instead of a position, and goes with
    // orientation 0. In the other cases it repeats p1, with orientation -1.
    const CCoord q1 = points ? CCoord(angle_, 0.0f) : p1;
    anchor_ = MakeTempDimensionLines(view, p1, p2, q1, p2, cursor.x, cursor.y, ITEM_DIM1, points ? 0 : -1,
                                     AdjustsText(), &preview_);
  }
  clearmsg();
  previewmade_ = true;
}

void CDimDistTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (window_ == nullptr) return;
  // Erasing draws again what was drawn, whatever changed since.
  if (!IsDrawn()) {
    drawnsegments_.clear();
    drawnpreview_ = false;
    if (stage_ == 1) {
      // The direction snaps in steps from the first point; the prompt
      // shows it.
      const CCoord end = window_->WorldToDevice(SnapAngleStep(firstpoint_, window_->DeviceToWorld(device_), false, nullptr));
      FollowPrompt(end);
      drawnsegments_.push_back({window_->WorldToDevice(firstpoint_), end});
      bandend_ = end;
    } else if (stage_ == 2 || stage_ == 3) {
      const CCoord cursor = window_->DeviceToWorld(device_);
      UpdatePreview(cursor);
      // A picked line reaches the foot beyond its ends.
      CCoord nearer;
      if (firstisline_) {
        const CCoord foot = DimensionFoot(true, line1start_, line1end_, firstpoint_, cursor);
        if (NearerEndBeyond(foot, line1start_, line1end_, &nearer))
          drawnsegments_.push_back({window_->WorldToDevice(nearer), window_->WorldToDevice(foot)});
      }
      if (stage_ == 3 && secondisline_) {
        const CCoord foot = DimensionFoot(true, line2start_, line2end_, secondpoint_, cursor);
        if (NearerEndBeyond(foot, line2start_, line2end_, &nearer))
          drawnsegments_.push_back({window_->WorldToDevice(nearer), window_->WorldToDevice(foot)});
      }
      drawnpreview_ = preview_ != nullptr;
    }
  }
  SelectRubberBandPen(dc);
  for (const auto& segment : drawnsegments_) DrawBandLine(dc, segment.first, segment.second);
  if (stage_ == 1 && !drawnsegments_.empty()) DrawDimensionLine(dc, drawnsegments_.front().first, bandend_, &angleprompt_, 1);
  // Exclusive-or like the rest of the band, so that the next move takes
  // it away again (a masking pen would leave every shaft drawn behind).
  if (drawnpreview_ && preview_ != nullptr) window_->DrawHints(dc, preview_, false);
  RestoreBlackPen(dc);
}

void SetDimToolsFlag(const CKMDoc* doc) {
  // The cast gives null for a null document as well as for one of another type, and both turn the
  // switch off.
  const auto* design = dynamic_cast<const CDesDoc*>(doc);
  CDimTool::GlobalSwitch() = design != nullptr && design->IsMadeByCopy();
}
