/*
 * Rewrites the dimensions and texts of the current layer from the stored property defaults by
 * building command texts and running them. ApplyDefaultsToWorkspace drives the work: the loaded
 * groups are laid over the document's own settings, those settings are stored back, a size command
 * runs where one is needed, and the change commands then share one undo step. The order matters,
 * because the dimension change says SIZE DSIZE and so relies on the size set before it. An empty
 * command text stands for nothing to run.
 */
#include "tools/applydefaults.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmdoc.h"
#include "app/options.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/itemrefs.h"
#include "iface/docvars.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/roots.h"
#include "app/designsettings.h"
#include "iface/expressions.h"
#include "iface/propdefaults.h"
#include "iface/selectionqueries.h"
#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "tools/checkwarning.h"
#include "tools/dimtools.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/ruletypes.h"

namespace {

// Stops at the first zero byte or at the end of the array, so a field filled to its last byte is
// read without running past it.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string printfi(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Clears the whole field and copies at most size - 1 bytes, so the result ends in a zero even when
// the text is cut. The size must be at least 1, since size - 1 would wrap at 0.
void copyfield(char* out, size_t size, const std::string& text) {
  std::memset(out, 0, size);
  std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}

// A length as the command writes it. When scaled with a known design size it becomes a factor of
// #MSIZE, asked for with value / 0.254, so 2.54 asks with about 10. Otherwise, also when scaling
// is on but msize is 0, it is the value over the unit: 50.8 with unit 25.4 gives 2.
std::string length(zdoc_tag* doc, float value, float unit, float msize, bool scaled) {
  if (scaled && msize > 0.0f && doc != nullptr) {
    const float factor = igetmsizefactor(doc, value / 0.254f);
    clearmsg();
    return FormatValue(factor, 'D', 5) + "*#MSIZE";
  }
  return FormatValue(value / (unit > 0.0f ? unit : 1.0f), 'D', 5);
}

}  // namespace

// Goes through the record so that the group and a stored record are converted by the same code.
// Settings the record does not hold keep the value they had in d.
void DimensionGroupToProps(const CDimensionDefaults& group, zdimprops& d) {
  DimensionStyleRecord r;
  group.ToRecord(&r);
  DimensionRecordToProps(r, d);
}

// Takes size, width, extl and extg; their twins msize, mwidth, mextl and mextg are not read. Flags
// are brought to 0 or 1.
void PropsToDimensionRecord(const zdimprops& d, DimensionStyleRecord& r) {
  copyfield(r.fontname, sizeof r.fontname, field(d.fontname, sizeof d.fontname));
  copyfield(r.fontfile, sizeof r.fontfile, field(d.fontfile, sizeof d.fontfile));
  r.size = d.size;
  r.rotate = d.rot;
  r.format = static_cast<uint8_t>(d.format);
  r.decimals = d.ndec;
  r.width = d.width;
  r.headtype = d.headtype;
  r.headsize = d.headsize;
  r.mmdecimals = d.mmdec;
  r.trailzeros = d.trailz != 0 ? 1 : 0;
  r.positiontype = d.postype;
  r.unittype = d.unittype;
  r.rounding = static_cast<uint32_t>(d.rndval);
  r.radiusstyle = d.rsuff;
  r.diameterstyle = d.dsuff;
  r.maxextlength = d.extl;
  r.scaleuponrebuild = d.sclrbd != 0 ? 1 : 0;
  r.forcehortext = d.texthr != 0 ? 1 : 0;
  r.minextgap = d.extg;
  r.drawclose = d.drawcl != 0 ? 1 : 0;
}

// The inverse of PropsToDimensionRecord. One record value fills both members of a pair such as
// size and msize, so a pair that differed before a trip through the record comes back equal.
void DimensionRecordToProps(const DimensionStyleRecord& r, zdimprops& d) {
  copyfield(d.fontname, sizeof d.fontname, field(r.fontname, sizeof r.fontname));
  copyfield(d.fontfile, sizeof d.fontfile, field(r.fontfile, sizeof r.fontfile));
  d.size = d.msize = r.size;
  d.rot = r.rotate;
  d.format = static_cast<char>(r.format);
  d.ndec = static_cast<int16_t>(r.decimals);
  d.width = d.mwidth = r.width;
  d.headtype = static_cast<int16_t>(r.headtype);
  d.headsize = static_cast<int16_t>(r.headsize);
  d.mmdec = static_cast<int16_t>(r.mmdecimals);
  d.postype = static_cast<int16_t>(r.positiontype);
  d.unittype = static_cast<int16_t>(r.unittype);
  d.trailz = static_cast<uint8_t>(r.trailzeros != 0);
  d.rndval = static_cast<int16_t>(r.rounding);
  d.rsuff = static_cast<int16_t>(r.radiusstyle);
  d.dsuff = static_cast<int16_t>(r.diameterstyle);
  d.extl = d.mextl = r.maxextlength;
  d.extg = d.mextg = r.minextgap;
  d.sclrbd = static_cast<uint8_t>(r.scaleuponrebuild != 0);
  d.texthr = static_cast<uint8_t>(r.forcehortext != 0);
  d.drawcl = static_cast<uint8_t>(r.drawclose != 0);
}

std::string DimensionDefaultsCommand(const zdimprops& d, const std::string& layer, zdoc_tag* doc, float unit,
                                     float msize) {
  const std::string font = field(d.fontname, sizeof d.fontname);
  const std::string workspace = field(d.fontfile, sizeof d.fontfile);
  std::string c = "CHANGE SEC : LAYER " + layer + " DIM LEVEL 0 TO";
  // Without a workspace the font name stands alone; an empty pair of quotes in front of it would
  // be taken as a name.
  c += workspace.empty() ? " FONT '" + font + "'" : " FONT '" + workspace + "' '" + font + "'";
  c += " SIZE DSIZE";
  // A rotation of 999, within 0.005, is the mark for text parallel to the dimension and not an
  // angle; 90 is written as ORIENT.
  c += std::fabs(d.rot - 999.0f) <= 0.005f ? std::string(" PARALLEL ") : " ORIENT " + FormatValue(d.rot, 'D', 2);
  c += " HEADTYPE " + printfi("%2d", d.headtype) + " HEADSIZE " + printfi("%2d", d.headsize);
  const bool scaled = d.sclrbd != 0;
  c += " SWIDTH " + length(doc, d.width, unit, msize, scaled);
  c += " POSTYPE " + printfi("%d", d.postype);
  c += " EXTLEN " + length(doc, d.extl, unit, msize, scaled);
  c += " EXTGAP " + length(doc, d.extg, unit, msize, scaled);
  c += " UNITTYPE " + printfi("%d", d.unittype) + " ";
  if (d.rndval > 0) c += " DIMROUND " + printfi("%d", d.rndval) + " ";
  // The format part alone: unit type and rounding are written above.
  zdimprops format = d;
  format.rndval = 0;
  std::string unittext = DimensionUnitText(format, unit - 1.0f < 0.005f);
  // The text is used from " FORMAT" on, its leading space serving as the separator. Anything
  // before it is dropped, and without that word nothing is added.
  const size_t at = unittext.find(" FORMAT");
  c += at == std::string::npos ? std::string() : unittext.substr(at);
  return c;
}

std::string TextDefaultsCommand(const ztextpropdefaults& t, const std::string& layer, float unitsperinch) {
  std::string c = "CHANGE SEC : LAYER " + layer + " TEXT LEVEL 0 TO FONT ";
  c += "`" + field(t.fontfile, sizeof t.fontfile) + "` ";
  c += "`" + field(t.fontname, sizeof t.fontname) + "` ";
  // The size is turned into hundredths of an inch and then into document units: 2.54 with 25.4
  // units per inch gives 2.54, with 1 unit per inch 0.1.
  c += " SIZE " + FormatValue(t.size / 0.254f * unitsperinch / 100.0f, 'D', 3);
  c += " ORIENT " + FormatValue(t.rot, 'D', 2);
  c += " EXPAND " + FormatValue(t.kern, 'D', 3);
  c += " WSCALE " + FormatValue(t.scale, 'D', 3);
  // A negative alignment has no keyword of its own and is written as number 8.
  c += GetTextAnchorKeyword(t.ali < 0 ? 8 : t.ali);
  // With the default colour flag set, the stored clr values are ignored and a fixed colour text is
  // written.
  if (t.dfclr != 0) {
    c += " CMYK 0 0 0 0 \"-\"";
  } else {
    char colour[96];
    std::snprintf(colour, sizeof colour, " CMYK %d %d %d %d ''", t.clr[0], t.clr[1], t.clr[2], t.clr[3]);
    c += colour;
  }
  return c;
}

std::string DimensionSuffixCommand(const std::string& items, int style) {
  if (items.empty()) return std::string();
  return "CHANGE " + items + " LEVEL 0 TO RDSUFFIX " + printfi("%d", style);
}

namespace {

// The radius (7) and diameter (8) dimension suffix commands over the whole
// design, each "" when there are none of the kind; a text too long to be
// written whole gives no command (a part would change only some of them).
void suffixcommands(CKMView* view, const zdimprops& d, std::string* radius, std::string* diameter) {
  radius->clear();
  diameter->clear();
  CViewSelection all;
  all.SetOwner(view);
  all.SetKind(1);
  all.SelectInWindow(-1e11f, -1e11f, 1e11f, 1e11f, nullptr, 4, 0, 0, nullptr, 0, false);
  clearmsg();
  if (!all.IsEmpty()) {
    // Sizes the buffer for both kinds. An estimate of 0 or less leaves both commands empty.
    const int size = EstimateSelTextSize(view, &all);
    for (int kind : {7, 8}) {
      if (size <= 0) break;
      // A fresh zeroed buffer for each kind keeps radius items out of the diameter text, and its
      // extra byte ends the text.
      std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
      const int result = igetselitemtext(view->GetZDoc(), view->GetZView(), all.Record(), kind, 0, size,
                                         buffer.data(), 1);
      clearmsg();
      if (result == 4) continue;
      const std::string items = field(buffer.data(), buffer.size());
      (kind == 7 ? *radius : *diameter) = DimensionSuffixCommand(items, kind == 7 ? d.rsuff : d.dsuff);
    }
  }
  // Only this record is let go: the view's selection keeps its marks.
  all.ClearInto(nullptr);
}

}  // namespace

bool ApplyDefaultsToWorkspace(CKMView* view, int kind) {
  if (view == nullptr || view->GetZDoc() == nullptr) return false;
  const bool dims = (kind & kApplyDimensions) != 0, texts = (kind & kApplyTexts) != 0;
  if (!dims && !texts) return false;
  // Loaded before the question is asked, so the user does not confirm a change that cannot be
  // made.
  CPropertyDefaults defaults(nullptr, "");
  if (defaults.Load(kDefaultsSystemThenUser, 1) != 0) {
    if (CMessageHandler* h = view->GetMessageHandler(true))
      h->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
    return false;
  }
  if (!ConfirmApplyDefaultsToWorkspace(dims && texts ? 18676 : dims ? 18499 : 18506)) return false;
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zview = view->GetZView();
  CGeometryMgr* g = view->GetGeometryMgr();
  if (g == nullptr) return false;
  const float unit = view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
  std::vector<char> layer(kRefBufferSize + 1, '\0');
  igetlayertext(doc, zview, layer.data());
  clearmsg();
  const std::string layertext = field(layer.data(), layer.size());

  // Each size command is an undo step of its own, run before the change.
  auto runsize = [&](const std::string& command) {
    CKMPlotHint hint(view);
    g->BeginUndo(&hint);
    g->RunHintedCommand(&hint, command);
    g->EndUndo(&hint);
  };
  std::string dimcommand, radiuscommand, diametercommand, textcommand;
  if (dims) {
    // Starts from the document's settings, so what the stored groups do not cover stays as it is.
    // The merged settings are stored back before any command runs and stay stored even when a
    // change command fails.
    zdimprops d{};
    igetdimpropdefaults(doc, zview, &d);
    clearmsg();
    for (CDefault* child : defaults.Children())
      if (auto* group = dynamic_cast<CDimensionDefaults*>(child)) DimensionGroupToProps(*group, d);
    isetdimpropdefaults(doc, zview, &d);
    clearmsg();
    int failed = 0;
    const float msize = view->EvaluateReal("#MSIZE", &failed);
    clearmsg();
    // A #MSIZE that cannot be evaluated counts as 0, which turns the scaled forms off here and in
    // the command text.
    const float design = failed == 0 ? msize : 0.0f;
    float current = 0.0f;
    const bool hassize = igetirealvar(doc, "DSIZE", &current) != 0;
    clearmsg();
    // Three cases: scaled with a design size writes a formula on #MSIZE, a size of 2.5 giving the
    // factor 0.002500; unscaled, or without a DSIZE, writes a plain size; scaled with no design
    // size but an existing DSIZE runs nothing and keeps that value.
    if (d.sclrbd != 0 && design > 0.0f) {
      char size[96];
      std::snprintf(size, sizeof size, "DSIZE ROUNDUP(%.6f*#MSIZE, 0.01*#I)", d.size / 1000.0f);
      runsize(size);
    } else if (d.sclrbd == 0 || !hassize) {
      // A design without a size of its own and without a dimension size
      // would refuse the change's "SIZE DSIZE": it gets the plain size.
      char size[96];
      // The size is written in hundredths of #I, so 2.54 comes out as about 10.
      std::snprintf(size, sizeof size, "DSIZE %f*#I/100", d.size / 0.254f);
      runsize(size);
    }
    dimcommand = DimensionDefaultsCommand(d, layertext, doc, unit, design);
    suffixcommands(view, d, &radiuscommand, &diametercommand);
  }
  if (texts) {
    ztextpropdefaults t{};
    igettextpropdefaults(doc, zview, &t);
    clearmsg();
    for (CDefault* child : defaults.Children())
      if (auto* group = dynamic_cast<CTextDefaults*>(child)) TextGroupToRecord(*group, t);
    isettextpropdefaults(doc, zview, &t);
    clearmsg();
    char size[96];
    std::snprintf(size, sizeof size, "TSIZE %f*#I/100", t.size / 0.254f);
    runsize(size);
    // The unit is turned into units per inch: unit 25.4 gives 1, unit 1 gives 25.4.
    textcommand = TextDefaultsCommand(t, layertext, 25.4f / unit);
  }
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  bool ok = true;
  // The call stands before "&& ok" so that a failed command does not keep the later ones from
  // running; one failure still makes the result false.
  if (!dimcommand.empty()) ok = g->LogCommandChecked(&hint, dimcommand) && ok;
  if (!radiuscommand.empty()) ok = g->LogCommandChecked(&hint, radiuscommand) && ok;
  if (!diametercommand.empty()) ok = g->LogCommandChecked(&hint, diametercommand) && ok;
  if (!textcommand.empty()) ok = g->LogCommandChecked(&hint, textcommand) && ok;
  g->EndUndo(&hint);
  // Set whatever ok says, since the stored settings and the size commands may have changed the
  // document already.
  if (CKMDoc* d = view->GetDocument()) d->setmodified(true);
  hint.ClearHints();
  return ok;
}
