/*
 * Handles the life of a layout's temporary output, the section at kOutputPath: building it,
 * copying or moving it into the layout, marking and filtering it, filling it from report and bill
 * of material templates, and describing it. RunOutputCommand ties the parts together: it asks
 * through a dialog, calls the matching function on the document, and tells the view. It hides the
 * output before replacing, deleting or moving it, because showing it changes the view's layer
 * filter and the earlier layers have to come back. The view's CMfgFrontParts holds the shown flag,
 * the saved layer flags and the last dialog values. Core calls leave messages in shared state, so
 * clearmsg() follows them before the next step.
 */
#include "mfg/frontend/outputtools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "core/mfg/bompages.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/stripboards.h"
#include "core/model/doc.h"
#include "core/model/plothints.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/ws/wsrestore.h"
#include "iface/docvars.h"
#include "iface/mfglayers.h"
#include "iface/mfgoutput.h"
#include "iface/outputsections.h"
#include "iface/reportrepeat.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"
#include "mfg/frontend/commandtexts.h"
#include "mfg/frontend/mfgselection.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/messages.h"
#include "res/commandids.h"

namespace {

using qb::mfgfront::text;
using qb::mfgfront::formatted;
using qb::mfgfront::tellbox;

// Texts of the output front end.
enum : uint32_t {
  // An id passed to formatted() needs a text with a place for one value, such as a path, a count
  // or the joined codes; an id passed to text() is shown as it stands. Switching a use from one to
  // the other means the resource text has to change with it.
  kTextNoOutput = 28820,
  kTextMade = 28821,
  kTextMadeWithCodes = 28822,
  kTextDeleted = 28823,
  kTextCopied = 28824,
  kTextNothingCopied = 28825,
  kTextNoLayer = 28826,
  kTextMoved = 28827,
  kTextNotMoved = 28828,
  kTextMarksAdded = 28829,
  kTextMarksRemoved = 28830,
  kTextFiltered = 28831,
  kTextReportFailed = 28832,
  kTextReportMade = 28833,
  kTextChooseReport = 28834,
  kTextTemplateUnread = 28835,
  kTextNoBomRows = 28836,
  kTextBomMade = 28837,
  kTextChooseBom = 28838,
  kTextFilterAsk = 28839,
};

// markcount() spells this path out again with the marks' section behind it, so the two have to
// change together.
constexpr const char* kOutputPath = ":TEMPOUTPUT";
// Upper bound for the layers that makelayersection() makes: it skips sections numbered from here
// up and hands out 29199 at most.
constexpr int kTempOutputNumber = 29200;
// Added to the view's class filter when the output is shown, since a view limited to chosen
// classes would otherwise leave the output out.
constexpr int kTempOutputClass = 99;
// The item number the copy gives the output's own section in the layer.
constexpr int kCopiedSectionNumber = 15000;

// Numbers typed in a dialog, read the same whatever the locale.
bool parsefloat(const std::string& s, float* out) {
  // std::from_chars ignores the locale but accepts neither leading spaces nor a plus sign, so both
  // are stripped by hand. " +2.5 " is trimmed to "+2.5", then read from "2.5". On failure *out
  // keeps its old value, which COutputMakeDlg relies on.
  const char* b = s.data();
  const char* e = b + s.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  // A blank field ends here, before *b would be read at the end of the text.
  if (b == e) return false;
  if (*b == '+') ++b;
  float v = 0;
  const auto r = std::from_chars(b, e, v);
  // Stopping short of the end refuses trailing text such as "12mm". The finite test is needed
  // because from_chars reads "inf" and "nan" as numbers.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Goes through parsefloat, so "5.0" and "1e3" pass as 5 and 1000 while "2.5" is refused. The limit
// of a million stays within the whole numbers a float holds exactly, so the cast loses nothing.
bool parseint(const std::string& s, int* out) {
  float v = 0;
  if (!parsefloat(s, &v) || v != std::floor(v) || std::fabs(v) > 1e6f) return false;
  *out = static_cast<int>(v);
  return true;
}

// Writes two decimals and then trims: 12.50 becomes "12.5", 3.00 becomes "3". The point stops the
// trimming of zeros, so 100.00 gives "100" and not "1". A tiny negative such as -0.001 is cut down
// to "-0", which the last line turns into "0".
std::string number(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v));
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Only an inverted box counts as empty; one of no width or height passes. A zeroed box passes too,
// so callers test the result of the size query before they ask this.
bool filled(const zsize_tag& e) { return e.xmin <= e.xmax && e.ymin <= e.ymax; }

std::string sizetext(const zsize_tag& e) { return number(e.xmax - e.xmin) + " x " + number(e.ymax - e.ymin); }

// The settings of a plain output, as the output's records give them where
// the caller says nothing: path mode 1, every die edge, the output limit
// the deletion of an output goes back to.
zoutputsettings plainsettings() {
  zoutputsettings s{};
  s.pathmode = 1;
  s.edgemask = 15;
  s.outputlimit = 15000000;
  return s;
}

// Called without checking that there is an output, as MakeTempOutput and MakeBomPages do; the
// message a call may leave is dropped so that it isn't taken for a failure of the next step.
void forgetoutput(zdoc_tag* doc, zview_tag* view, bool keep) {
  // The output is built without tooling, so none comes back.
  zoutputtooling* held = nullptr;
  ideletetempoutput(doc, view, keep ? 1 : 0, &held);
  clearmsg();
}

// A design file read into a document of its own, with a view, for as long
// as a report or a bill of material needs it.
class templatedoc {
 public:
  // The records are zero-filled C storage, set up by the core's own init calls. If an allocation
  // fails its pointer stays null, and read() then returns false.
  templatedoc() {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    if (doc != nullptr) initdoc(doc);
    if (view != nullptr) iinitview_impl(view);
  }
  // freeview and destroydoc let go of what the records hold; the storage itself came from calloc
  // and is freed afterwards. std::free accepts null, so a half-built object is released the same
  // way.
  ~templatedoc() {
    if (view != nullptr) freeview(view);
    if (doc != nullptr) destroydoc(doc);
    std::free(doc);
    std::free(view);
  }
  // A copy would free the same two records a second time. MakeBomPages therefore keeps its pages
  // behind unique_ptr.
  templatedoc(const templatedoc&) = delete;
  templatedoc& operator=(const templatedoc&) = delete;

  // The file read; else why not, in the program's language.
  bool read(const std::string& path, std::string* why) {
    // The reason is left untouched here; it is filled in only when reading the file fails.
    if (doc == nullptr || view == nullptr) return false;
    // The core keeps one current document and view for the whole program. The template's take
    // their place during the read and the earlier ones are put back on success and failure alike,
    // so no return may be added between the two swaps.
    zdoc_tag* saveddoc = getcurdoc();
    zview_tag* savedview = getcurview();
    setcurdoc(doc);
    setcurview(view);
    // msgok() below has to speak for this read alone, so an older message is cleared first. The
    // result is worked out before the next clearmsg(), which would wipe the evidence of a failure.
    clearmsg();
    const bool read = restoredesignfile(doc, qb::fromutf8(path).c_str()) != 0 && msgok() && doc->rootsection != nullptr;
    // The reason is simply the path; callers place it in the text kTextTemplateUnread.
    if (!read && why != nullptr) *why = path;
    clearmsg();
    setcurdoc(saveddoc);
    setcurview(savedview);
    return read;
  }

  // Both belong to this object. Others borrow the pointers, as the zbompage records do, so the
  // object has to outlive them.
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
};

}  // namespace

// No flag is kept: the output exists exactly when its path leads to a section, so the answer
// follows the document however the section came or went.
bool HasTempOutput(zdoc_tag* doc) {
  const bool has = FindSectionByPath(doc, kOutputPath) != nullptr;
  clearmsg();
  return has;
}

// Returns the process error codes found while the output was built. An empty list also comes back
// for a null document, so it doesn't prove that an output exists; HasTempOutput answers that.
std::vector<int> MakeTempOutput(zdoc_tag* doc, zview_tag* view, const OutputRequest& request) {
  std::vector<int> codes;
  if (doc == nullptr) return codes;
  // A second output beside the first would print both.
  forgetoutput(doc, view, false);
  zoutputsettings settings = plainsettings();
  std::vector<std::string> bytes;
  for (const std::string& l : request.layers) bytes.push_back(qb::fromutf8(l));
  // The pointers are taken only once all the strings are in place. Growing the vector moves its
  // strings, and a short string keeps its characters inside itself, so a pointer taken earlier
  // could dangle.
  std::vector<char*> names;
  for (std::string& b : bytes) names.push_back(b.data());
  const int count = static_cast<int>(names.size());
  // With no layer chosen the core gets a null list and a count of 0.
  char** list = count > 0 ? names.data() : nullptr;
  const float* window = request.haswindow ? request.window : nullptr;
  ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);
  imaketempoutput(doc, view, 0, request.kind, count, list, window, nullptr, &settings, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, &errors, &identity);
  clearmsg();
  // The graphics are added to the output that the call above made, so this comes second. It gets
  // the same layers and the same window.
  if (request.graphics) {
    iaddgraphicstooutput(doc, view, request.kind, count, list, nullptr, nullptr, window, nullptr);
    clearmsg();
  }
  // The codes are copied out before the record is freed, since the returned list has to outlive
  // it.
  const int n = laserreportcount(&errors);
  for (int k = 0; k < n; ++k) codes.push_back(laserreportcode(&errors, k));
  freelaserprocesserrors(&errors);
  return codes;
}

namespace {

// A layer of the layout that holds nothing yet has no section: it is made
// at the top, numbered after the layers (below the output's own number).
zitemtree* makelayersection(zdoc_tag* doc, const std::string& layer) {
  // Accepts a colon and a name of 1 to 10 characters at the top level: ":ABC" passes, ":" has no
  // name, and ":A:B" is refused because it would lie inside another section.
  if (doc == nullptr || doc->rootsection == nullptr || layer.size() < 2 || layer[0] != ':' ||
      layer.find(':', 1) != std::string::npos || layer.size() > 11)
    return nullptr;
  int highest = 0;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    if (n->firstnum < kTempOutputNumber) highest = std::max<int>(highest, n->firstnum);
  });
  // New layers go 100 above the highest: 1200 gives 1300. Near the limit the step shrinks: 29150
  // gives 29199. If 29199 is itself taken, the result is no higher than the highest and no section
  // is made.
  const int number = std::min(highest + 100, kTempOutputNumber - 1);
  if (number <= highest) return nullptr;
  // The section's name goes in without the colon of its path.
  zitemtree* made = addboardsection(doc->rootsection, layer.c_str() + 1, number, 0);
  clearmsg();
  return made;
}

}  // namespace

// Returns 1 when something was copied. It returns 0 when there is no document or output, or when
// the target layer can't be made; otherwise the core's own result is passed on, and the caller
// takes anything but 1 as nothing copied. Empty types or classes are handed over as null.
int CopyOutputToLayer(zdoc_tag* doc, zview_tag* view, const std::string& layer, const std::string& types,
                      const std::string& classes, bool clear) {
  if (doc == nullptr || !HasTempOutput(doc)) return 0;
  const std::string t = qb::fromutf8(types), c = qb::fromutf8(classes);
  CKMPlotHint hint;
  zplothints* hints = hint.GetHintRecord();
  // Everything from here to EndUndo is one undo step. A return in between has to close the step
  // first, as the failed layer below does.
  BeginUndo(doc, view);
  zitemtree* target = FindSectionByPath(doc, layer.c_str());
  if (target == nullptr) {
    target = makelayersection(doc, layer);
    if (target == nullptr) {
      EndUndo(doc, view);
      clearmsg();
      return 0;
    }
    // The making of the layer belongs to the same step, so it is recorded in addition to the
    // layer's contents below.
    RecordNewSecForUndo(doc, view, hints, target);
  }
  // The layer as it was, then what the copy adds: undo takes the copy back
  // and gives an emptied layer its items again.
  RecordOldSecForUndo(doc, view, hints, target);
  const int r = icopytolayer(doc, kOutputPath, layer.c_str(), t.empty() ? nullptr : t.c_str(),
                             c.empty() ? nullptr : c.c_str(), nullptr, clear ? 1 : 0);
  clearmsg();
  if (r == 1) {
    // The copy is the newest section of its number in the layer.
    zitemtree* made = nullptr;
    // The walk doesn't stop at the first match, so the last one stands. When the layer isn't
    // cleared it may still hold earlier copies with this same number, and those were recorded by
    // their own steps.
    foreachsectionentry(target, [&](zitemtree* n) {
      if (n->header != nullptr && n->firstnum == kCopiedSectionNumber) made = n;
    });
    if (made != nullptr) RecordNewSecForUndo(doc, view, hints, made);
  }
  EndUndo(doc, view);
  clearmsg();
  return r;
}

namespace {

// The marks of the output: the sections of its "REGMARKS".
int markcount(zdoc_tag* doc) {
  // Without a marks section the count is 0, so the difference AddCornerRegMarks takes is right for
  // the very first marks too. Entries without a header aren't counted.
  zitemtree* marks = FindSectionByPath(doc, ":TEMPOUTPUT:REGMARKS");
  int n = 0;
  if (marks != nullptr)
    foreachsectionentry(marks, [&](zitemtree* s) { n += s->header != nullptr ? 1 : 0; });
  clearmsg();
  return n;
}

}  // namespace

// Returns how many marks were really added, found by counting before and after, so a mark the core
// refuses doesn't count. The size is read once, before the first mark, so the marks themselves
// can't push later corners outward.
int AddCornerRegMarks(zdoc_tag* doc, int shape, float size, float gap, float margin, int rule) {
  zsize_tag e{};
  if (!HasTempOutput(doc) || igetsamplesize(doc, 0, &e) == 0 || !filled(e)) {
    clearmsg();
    return 0;
  }
  const int before = markcount(doc);
  // An output from 0 to 100 across and 0 to 50 up with a margin of 10 gets marks at (-10,-10),
  // (110,-10), (110,60) and (-10,60). A negative margin puts them inside the output.
  const float corners[4][2] = {{e.xmin - margin, e.ymin - margin},
                               {e.xmax + margin, e.ymin - margin},
                               {e.xmax + margin, e.ymax + margin},
                               {e.xmin - margin, e.ymax + margin}};
  for (const auto& c : corners) {
    float at[2] = {c[0], c[1]};
    iAddRegistrationMark(doc, at, shape, size, gap, rule);
    clearmsg();
  }
  return markcount(doc) - before;
}

// An empty string means success; anything else is a message ready to show, and *pages is then 0.
// The template document lives on the stack for the whole run, as the core works from its pointers.
std::string RunOutputReport(zdoc_tag* doc, zview_tag* view, const std::string& templatepath, int* pages,
                            const std::string& pagevariable, const std::string& count) {
  if (pages != nullptr) *pages = 0;
  if (!HasTempOutput(doc)) return text(kTextNoOutput);
  templatedoc report;
  std::string why;
  if (!report.read(templatepath, &why)) return formatted(kTextTemplateUnread, why);
  // The layout is the report's one source: its file windows show it, its
  // calc texts read its variables.
  zreportsource self;
  self.doc = doc;
  self.view = view;
  std::vector<zreportsource*> sources{&self};
  zoutputsettings settings = plainsettings();
  int usesscale = 0;
  float enlargement = 1.0f;
  char error[256] = {};
  int made = 0;
  // Without a page variable the template is run once. With one, the repeating run gets the
  // variable's name and the page count, the count as the text that was typed.
  if (pagevariable.empty()) {
    made = irunreport(doc, view, report.doc, report.view, &sources, &settings, nullptr, nullptr, nullptr, 0, nullptr, 0,
                      1.0f, 1.0f, &usesscale, 0, nullptr, &enlargement, error);
  } else {
    const std::string variable = qb::fromutf8(pagevariable), pagecount = qb::fromutf8(count);
    made = irunreportrepeat(doc, view, report.doc, report.view, &sources, &settings, nullptr, nullptr, nullptr, 0,
                            nullptr, 0, 1.0f, 1.0f, &usesscale, 0, nullptr, error, pagecount.c_str(), variable.c_str());
    // Pages that fail are left out; none at all is no report.
    if (made != 0 && igetnumoutputpages(doc) == 0) made = 0;
  }
  clearmsg();
  if (made == 0) {
    // A text that fills the whole buffer would have no end, so one is put in before it is read as
    // a C string.
    error[sizeof error - 1] = '\0';
    return formatted(kTextReportFailed, qb::toutf8(error));
  }
  // A plain run that succeeded counts as one page even if the output lists none. The repeating run
  // can't get here with 0 pages, since that was turned into a failure above.
  if (pages != nullptr) *pages = std::max(1, igetnumoutputpages(doc));
  clearmsg();
  return std::string();
}

// Needs no output beforehand: the rows come from the layout's count of one-ups and the pages from
// the template. All template copies are read before the old output is dropped, so an unreadable
// template or an empty layout leaves that output as it was. As with RunOutputReport, an empty
// string means success.
std::string MakeBomPages(zdoc_tag* doc, zview_tag* view, const std::string& templatepath, int* pages) {
  if (pages != nullptr) *pages = 0;
  if (doc == nullptr) return text(kTextNoBomRows);
  // This first reading serves twice: its rows tell how many pages are needed, and it then becomes
  // page 1.
  auto first = std::make_unique<templatedoc>();
  std::string why;
  if (!first->read(templatepath, &why)) return formatted(kTextTemplateUnread, why);
  float oneups = 0;
  if (igetirealvar(doc, "LAY.N1UPS", &oneups) == 0) oneups = 0;
  clearmsg();
  // The variable is read as a real number, so it is rounded rather than cut: 11.9999 gives 12
  // rows. A variable that can't be read counts as 0 and ends in the message that there are no
  // rows.
  const int rows = static_cast<int>(std::lround(oneups));
  const int count = rows > 0 ? iGetNumBOMPages(first->doc, rows) : 0;
  clearmsg();
  if (count < 1) return text(kTextNoBomRows);
  // Each page is a copy of the template of its own, its rows numbered on.
  std::vector<std::unique_ptr<templatedoc>> docs;
  docs.push_back(std::move(first));
  // Page 1 is already read, so a count of 3 reads the template two more times.
  for (int p = 2; p <= count; ++p) {
    auto page = std::make_unique<templatedoc>();
    if (!page->read(templatepath, &why)) return formatted(kTextTemplateUnread, why);
    docs.push_back(std::move(page));
  }
  // The vector gets its full size at once because the records point at one another; growing it
  // later would leave those links dangling. The last record's link is null and ends the chain.
  std::vector<zbompage> records(docs.size());
  for (size_t k = 0; k < docs.size(); ++k) {
    records[k].doc = docs[k]->doc;
    records[k].view = docs[k]->view;
    records[k].next = k + 1 < docs.size() ? &records[k + 1] : nullptr;
  }
  iAdjustBOMReportWindows(records.data(), rows);
  clearmsg();
  // From here on the old output is gone; the failures that return early all lie above.
  forgetoutput(doc, view, false);
  zoutputsettings settings = plainsettings();
  iCreateBOMTempoutput(doc, records.data(), &settings, nullptr, nullptr, nullptr, nullptr);
  clearmsg();
  // Row n shows one-up n of the layout.
  std::vector<zreportsource> rowsources(static_cast<size_t>(rows));
  std::vector<zreportsource*> sources;
  // Rows count from 0 and one-ups from 1, so row 0 shows one-up 1. The sources vector holds
  // addresses into rowsources, which was given its full size beforehand and must not grow.
  for (int n = 0; n < rows; ++n) {
    rowsources[static_cast<size_t>(n)].doc = doc;
    rowsources[static_cast<size_t>(n)].view = view;
    rowsources[static_cast<size_t>(n)].oneup = n + 1;
    sources.push_back(&rowsources[static_cast<size_t>(n)]);
  }
  iConvertBOMReportWindows(doc, &sources, &settings, nullptr, nullptr, nullptr, 0, nullptr, 0);
  clearmsg();
  if (pages != nullptr) *pages = igetnumoutputpages(doc);
  clearmsg();
  return std::string();
}

// Returns lines ready to show, in a fixed order: pages, splits, output size, board size. A part
// that can't be measured is left out, and with no output there is a single line saying so.
std::vector<std::string> OutputQueries(zdoc_tag* doc) {
  std::vector<std::string> lines;
  if (!HasTempOutput(doc)) {
    lines.push_back(text(kTextNoOutput));
    return lines;
  }
  const int pages = igetnumoutputpages(doc);
  clearmsg();
  lines.push_back("页数: " + std::to_string(pages));
  // A page without a usable rectangle gets no line, so fewer pages may be listed than the count
  // above says.
  for (int p = 0; p < pages; ++p) {
    zsize_tag e{};
    char name[16] = {};
    if (igetoutputpagerect(doc, p, &e, name) != 0 && filled(e)) lines.push_back(std::string(name) + ": " + sizetext(e));
    clearmsg();
  }
  isetcurrdocview(nullptr, nullptr);
  // The die's pieces when the output was made in splits.
  constexpr int kMostSplits = 100;
  std::vector<zsize_tag> splits(kMostSplits);
  int across = 0, down = 0;
  const int found = igetdiesplitrects(doc, kMostSplits, splits.data(), &across, &down);
  clearmsg();
  // Six pieces in three columns and two rows read as "6 (3 x 2)".
  if (found > 0) lines.push_back("分块: " + std::to_string(found) + " (" + std::to_string(across) + " x " + std::to_string(down) + ")");
  for (int k = 0; k < found; ++k) {
    char name[16] = {};
    // The names of the pieces are asked for from 1, while their rectangles are stored from 0.
    igetdiesplitsec(k + 1, name);
    lines.push_back(std::string(name) + ": " + sizetext(splits[static_cast<size_t>(k)]));
  }
  clearmsg();
  zsize_tag e{};
  if (igetsamplesize(doc, 0, &e) != 0 && filled(e)) {
    lines.push_back("输出尺寸: " + sizetext(e));
    // Asked over the whole output's box, so the answer holds for all of the output and not for one
    // page.
    if (iistileempty(doc, &e) == 1) lines.push_back("输出中只有套准标记.");
  } else {
    lines.push_back("输出是空的.");
  }
  clearmsg();
  zsize_tag board{};
  if (igetmfgboardsize(doc, 0, 1, &board) != 0 && filled(board)) lines.push_back("拼版尺寸: " + sizetext(board));
  clearmsg();
  return lines;
}

namespace {

// ---------------------------------------------------------------- showing

// The output alone in the view, or the layers the view drew before.
void showoutput(CMfgView* view, bool on) {
  CMfgFrontParts* parts = MfgFrontParts(view);
  CMfgDoc* mdoc = view->GetMfgDocument();
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zview = view->GetZView();
  if (parts == nullptr || mdoc == nullptr || doc == nullptr || zview == nullptr) return;
  // Repeating a state does nothing. This also protects the saved layer flags: showing twice would
  // otherwise save the view with the output alone and lose the layers to go back to.
  if (on == parts->outputshown) return;
  zseldata* filter = &zview->viewfilter;
  const std::vector<std::string> names = mdoc->ListLayerSections();
  std::vector<const char*> paths;
  for (const std::string& n : names) paths.push_back(n.c_str());
  // The output goes last, so flags.back() below is always its flag. The other pointers lead into
  // names, which has to stay alive and unchanged until the calls are done.
  paths.push_back(kOutputPath);
  const int count = static_cast<int>(paths.size());
  if (on) {
    // The state of each layer is saved before the filter is changed; hiding the output reads it
    // back.
    parts->layersbeforeoutput.assign(paths.size(), 0);
    ichecklayoutoverlays(doc, zview, filter, paths.data(), parts->layersbeforeoutput.data(), count);
    std::vector<int32_t> flags(paths.size(), 0);
    flags.back() = 1;
    isetlayoutoverlays(doc, zview, filter, paths.data(), flags.data(), count);
    // A view that draws chosen classes draws the output's as well.
    if (findselblock(filter, SELK_CLASSES) != nullptr) addselrange(filter, SELK_CLASSES, kTempOutputClass);
  } else {
    // A view that drew every section drew the output too: it gets the
    // layout's layers listed, the output left out.
    std::vector<int32_t> flags = parts->layersbeforeoutput;
    // Layers may have been added or removed while the output was shown. The flags are brought to
    // the length of the paths again, since one count is passed for both lists, and added places
    // start as off.
    flags.resize(paths.size(), 0);
    flags.back() = 0;
    isetlayoutoverlays(doc, zview, filter, paths.data(), flags.data(), count);
  }
  clearmsg();
  parts->outputshown = on;
  view->Invalidate(true);
}

// For commands that altered the document. kOutShow doesn't need it, because showing and hiding
// only touch the view's filter and showoutput repaints that view itself.
void changed(CMfgView* view) {
  CKMPlotHint hint(view);
  hint.GetHintRecord()->redrawall = 1;
  view->DocumentChanged(&hint);
  clearmsg();
  view->Invalidate(true);
}

// ---------------------------------------------------------------- dialogs

class COutputMakeDlg : public qb::desk::Dialog {
 public:
  // Names and paths run in parallel: entry k of one is entry k of the other. The marks take their
  // size from the member paths_, as the parameter has been moved from by then; this works because
  // paths_ is declared before marked_.
  COutputMakeDlg(std::vector<std::string> names, std::vector<std::string> paths)
      : Dialog(qb::cmd::kOutMake), names_(std::move(names)), paths_(std::move(paths)), marked_(paths_.size(), false) {}
  bool oninitdialog() override {
    // The last request is matched by path, so a layer that has since gone from the list is
    // silently dropped from the choice. The request has to be set before DoModal() for this to
    // show.
    for (size_t k = 0; k < paths_.size(); ++k)
      for (const std::string& l : request.layers) marked_[k] = marked_[k] || l == paths_[k];
    fill(0);
    setdlgitemtext(103, std::to_string(request.kind));
    checkdlgbutton(104, request.haswindow ? qb::kChecked : qb::kUnchecked);
    for (int k = 0; k < 4; ++k) setdlgitemtext(105 + static_cast<uint32_t>(k), number(request.window[k]));
    checkdlgbutton(109, request.graphics ? qb::kChecked : qb::kUnchecked);
    return true;
  }
  // A command message carries the control's id in its low 16 bits and the notification in the next
  // 16. The button and a double click in the list both switch the mark of the selected row; the
  // rest goes to the base class.
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == qb::kMsgCommand) {
      const uint32_t id = wparam & 0xFFFF;
      const uint32_t code = (wparam >> 16) & 0xFFFF;
      if ((id == 102 && code == qb::kNotifyButtonClicked) || (id == 101 && code == qb::kNotifyListDoubleClick)) {
        toggle();
        return 0;
      }
    }
    return Dialog::windowproc(message, wparam, lparam);
  }
  // Every field is checked before the request is written, so a refused entry leaves the request
  // whole and the dialog open.
  void onok() override {
    int kind = 0;
    if (!parseint(getdlgitemtext(103), &kind) || kind < 1 || kind > 11) {
      refuse(103, "输出类型是 1 到 11.");
      return;
    }
    float window[4] = {};
    const bool haswindow = isdlgbuttonchecked(104) == qb::kChecked;
    // The four fields are read even when the window is off, but then a field that doesn't parse is
    // kept as 0 instead of being refused.
    for (int k = 0; k < 4; ++k)
      if (!parsefloat(getdlgitemtext(105 + static_cast<uint32_t>(k)), &window[k]) && haswindow) {
        refuse(105 + static_cast<uint32_t>(k), "请输入一个数.");
        return;
      }
    // The order is left, right, bottom, top, as RunOutputCommand fills it from the board. Equal
    // ends are refused too: 0, 100, 50, 50 has no height.
    if (haswindow && (window[1] <= window[0] || window[3] <= window[2])) {
      refuse(106, "窗口的到必须大于从.");
      return;
    }
    request.kind = kind;
    request.haswindow = haswindow;
    std::copy(window, window + 4, request.window);
    request.graphics = isdlgbuttonchecked(109) == qb::kChecked;
    request.layers.clear();
    for (size_t k = 0; k < paths_.size(); ++k)
      if (marked_[k]) request.layers.push_back(paths_[k]);
    enddialog(qb::kAnswerOk);
  }
  int DoModal() { return domodal(nullptr); }

  OutputRequest request;

 private:
  qb::desk::ListBox* list() { return dynamic_cast<qb::desk::ListBox*>(getdlgitem(101)); }
  // The mark is part of each row's text, so the whole list is built anew after a change and the
  // selection set again. The selection is clamped: row 7 of a list of 5 becomes row 4, the last.
  void fill(int selected) {
    qb::desk::ListBox* box = list();
    if (box == nullptr) return;
    box->resetcontent();
    for (size_t k = 0; k < names_.size(); ++k) box->addstring((marked_[k] ? "[x] " : "[  ] ") + names_[k]);
    if (!names_.empty()) box->setcursel(std::clamp(selected, 0, static_cast<int>(names_.size()) - 1));
  }
  void toggle() {
    qb::desk::ListBox* box = list();
    const int at = box != nullptr ? box->getcursel() : -1;
    if (at < 0 || static_cast<size_t>(at) >= marked_.size()) return;
    marked_[static_cast<size_t>(at)] = !marked_[static_cast<size_t>(at)];
    fill(at);
  }
  void refuse(uint32_t id, const std::string& why) {
    ShowAppMessageBox(why, qb::kBoxOk | qb::kBoxIconWarning, handle());
    if (qb::desk::Window* w = getdlgitem(id)) w->setfocus();
  }
  std::vector<std::string> names_;
  std::vector<std::string> paths_;
  std::vector<bool> marked_;
};

// Asks for the layer that takes the copy and for the types and classes to copy. The public members
// hold the answer only after OK; the filter texts are passed on as typed.
class COutputCopyDlg : public qb::desk::Dialog {
 public:
  COutputCopyDlg(std::vector<std::string> names, std::vector<std::string> paths, std::string current)
      : Dialog(qb::cmd::kOutCopyToLayer), names_(std::move(names)), paths_(std::move(paths)), current_(std::move(current)) {}
  bool oninitdialog() override {
    auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(101));
    if (box == nullptr) return true;
    int chosen = 0;
    // onok uses the box's row as an index into paths_, so the box has to keep the rows in the
    // order they are added. If the current layer isn't among them, the first row is chosen.
    for (size_t k = 0; k < names_.size(); ++k) {
      box->addstring(names_[k]);
      if (paths_[k] == current_) chosen = static_cast<int>(k);
    }
    box->setcursel(chosen);
    return true;
  }
  void onok() override {
    auto* box = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(101));
    const int at = box != nullptr ? box->getcursel() : -1;
    // With nothing selected OK does nothing and the dialog stays open.
    if (at < 0 || static_cast<size_t>(at) >= paths_.size()) return;
    layer = paths_[static_cast<size_t>(at)];
    clear = isdlgbuttonchecked(102) == qb::kChecked;
    types = getdlgitemtext(103);
    classes = getdlgitemtext(104);
    enddialog(qb::kAnswerOk);
  }
  int DoModal() { return domodal(nullptr); }

  std::string layer, types, classes;
  bool clear = false;

 private:
  std::vector<std::string> names_, paths_;
  std::string current_;
};

// Asks for the path of the section the output is to become. The text isn't checked here; the
// result of the move tells whether it was usable.
class COutputMoveDlg : public qb::desk::Dialog {
 public:
  COutputMoveDlg() : Dialog(qb::cmd::kOutMove) {}
  bool oninitdialog() override {
    setdlgitemtext(101, path);
    return true;
  }
  void onok() override {
    path = getdlgitemtext(101);
    enddialog(qb::kAnswerOk);
  }
  int DoModal() { return domodal(nullptr); }
  std::string path = ":DIE:DIESAW";
};

class CRegMarksDlg : public qb::desk::Dialog {
 public:
  CRegMarksDlg() : Dialog(qb::cmd::kOutAddRegMarks) {}
  bool oninitdialog() override {
    // The buttons don't follow the order of the values: 101 stands for shape 0, 102 for shape 2
    // and 103 for shape 1. onok maps them back the same way, so both lines have to change
    // together.
    checkdlgbutton(shape == 0 ? 101 : shape == 2 ? 102 : 103, qb::kChecked);
    setdlgitemtext(104, number(size));
    setdlgitemtext(105, number(gap));
    setdlgitemtext(106, number(margin));
    setdlgitemtext(107, std::to_string(rule));
    return true;
  }
  void onok() override {
    float s = 0, g = 0, m = 0;
    int r = 0;
    if (!parsefloat(getdlgitemtext(104), &s) || !parsefloat(getdlgitemtext(105), &g) ||
        !parsefloat(getdlgitemtext(106), &m) || !parseint(getdlgitemtext(107), &r) || r < 0 || r > 32767) {
      ShowAppMessageBox("请输入数.", qb::kBoxOk | qb::kBoxIconWarning, handle());
      return;
    }
    shape = isdlgbuttonchecked(101) == qb::kChecked ? 0 : isdlgbuttonchecked(102) == qb::kChecked ? 2 : 1;
    size = s;
    gap = g;
    margin = m;
    rule = r;
    enddialog(qb::kAnswerOk);
  }
  int DoModal() { return domodal(nullptr); }
  // These defaults show only when the view has no CMfgFrontParts; otherwise the command replaces
  // them with the values used last.
  int shape = 0;
  float size = 10.0f, gap = 2.0f, margin = 10.0f;
  int rule = 1;
};

class CReportPagesDlg : public qb::desk::Dialog {
 public:
  CReportPagesDlg() : Dialog(qb::cmd::kOutReport) {}
  bool oninitdialog() override {
    setdlgitemtext(101, variable);
    setdlgitemtext(102, count);
    return true;
  }
  void onok() override {
    variable = getdlgitemtext(101);
    count = getdlgitemtext(102);
    // A blank count would give the repeating run nothing to count by, so it is taken as 1. An
    // empty variable is left empty, as that is what selects the plain run.
    if (count.find_first_not_of(' ') == std::string::npos) count = "1";
    enddialog(qb::kAnswerOk);
  }
  int DoModal() { return domodal(nullptr); }
  std::string variable, count = "1";
};

// The filter record's bytes that the dialog's check boxes stand for: box
// 201 + n for byte n.
constexpr uint32_t kFilterBoxFirst = 201;
// The boxes run from 201 to 245, which keeps them clear of the version field, 250.
constexpr int kFilterBytes = 45;
// These bytes are always kept, whatever their boxes say, so they can't by themselves make the
// command ask about removing something.
constexpr int kUnreadBytes[] = {8, 9, 11};

// Starts with everything kept and version 0, which the command takes as nothing to do. A cleared
// box or another version makes it a removal.
class CInfoFilterDlg : public qb::desk::Dialog {
 public:
  CInfoFilterDlg() : Dialog(qb::cmd::kOutInfoFilter) { std::fill(std::begin(keep), std::end(keep), 1); }
  bool oninitdialog() override {
    for (int b = 0; b < kFilterBytes; ++b)
      if (getdlgitem(kFilterBoxFirst + static_cast<uint32_t>(b)) != nullptr)
        checkdlgbutton(kFilterBoxFirst + static_cast<uint32_t>(b), keep[b] != 0 ? qb::kChecked : qb::kUnchecked);
    setdlgitemtext(250, std::to_string(version));
    return true;
  }
  void onok() override {
    int v = 0;
    if (!parseint(getdlgitemtext(250), &v) || v < 0 || v > 5) {
      ShowAppMessageBox("旧版本是 0 到 5.", qb::kBoxOk | qb::kBoxIconWarning, handle());
      return;
    }
    for (int b = 0; b < kFilterBytes; ++b) {
      bool unread = false;
      for (int u : kUnreadBytes) unread = unread || u == b;
      keep[b] = unread || isdlgbuttonchecked(kFilterBoxFirst + static_cast<uint32_t>(b)) == qb::kChecked ? 1 : 0;
    }
    version = v;
    enddialog(qb::kAnswerOk);
  }
  int DoModal() { return domodal(nullptr); }
  // Larger than the 45 bytes that have boxes; the bytes beyond them keep the 1 the constructor
  // gave them.
  uint8_t keep[64] = {};
  int version = 0;
};

// The layers of the layout by their shown names: those that hold
// something (needsection), or all of them.
void layoutlayers(CMfgView* view, bool needsection, std::vector<std::string>* names, std::vector<std::string>* paths) {
  CMfgDoc* mdoc = view->GetMfgDocument();
  if (mdoc == nullptr) return;
  const std::vector<std::string> sections = mdoc->ListLayerSections();
  const std::vector<std::string> shown = mdoc->ListLayerNames();
  for (size_t k = 0; k < sections.size(); ++k) {
    // A skipped layer is left out of both lists, which keeps them parallel for the dialogs that
    // index one by the other. The lists are appended to, so callers pass empty ones.
    if (sections[k].empty() || (needsection && FindSectionByPath(view->GetZDoc(), sections[k].c_str()) == nullptr))
      continue;
    paths->push_back(sections[k]);
    // A layer without a shown name appears under its section path.
    names->push_back(k < shown.size() && !shown[k].empty() ? shown[k] : sections[k]);
  }
  clearmsg();
}

bool choosefile(uint32_t title, std::string* path) {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return false;
  PromptFileCall call;
  call.open = true;
  call.title = text(title);
  call.codes = {15, 3};
  int type = 0;
  // A cancelled prompt and an empty name both count as no choice.
  return app->PromptFileName(path, &type, call) && !path->empty();
}

// The codes 3 and 7 give "3, 7".
std::string codelist(const std::vector<int>& codes) {
  std::string s;
  for (int c : codes) s += (s.empty() ? "" : ", ") + std::to_string(c);
  return s;
}

bool needoutput(CMfgView* view) {
  if (HasTempOutput(view->GetZDoc())) return true;
  tellbox(text(kTextNoOutput));
  return false;
}

}  // namespace

// A typical case checks that there is an output, asks through its dialog, hides the output, does
// the work, calls changed() and then reports. Leaving a dialog without OK returns before anything
// is altered. The view's parts may be null: then nothing is remembered between dialogs and the
// output can't be shown or hidden.
void RunOutputCommand(CMfgView* view, int id) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zview = view->GetZView();
  CMfgFrontParts* parts = MfgFrontParts(view);
  switch (id) {
    case qb::cmd::kOutMake: {
      std::vector<std::string> names, paths;
      layoutlayers(view, true, &names, &paths);
      COutputMakeDlg dialog(names, paths);
      if (parts != nullptr) dialog.request = parts->lastoutput;
      // The window starts as the layout's board.
      zsize_tag board{};
      // Only fills in a starting window for the user to edit; the window stays switched off until
      // its box is checked. A window from the last request is kept.
      if (!dialog.request.haswindow && igetmfgboardsize(doc, 0, 1, &board) != 0 && filled(board)) {
        const float w[4] = {board.xmin, board.xmax, board.ymin, board.ymax};
        std::copy(w, w + 4, dialog.request.window);
      }
      clearmsg();
      if (dialog.DoModal() != qb::kAnswerOk) return;
      if (parts != nullptr) parts->lastoutput = dialog.request;
      // The old output is hidden first. If the flag still said shown, the call after the making
      // would return at once and the new output would not be set up in the filter.
      showoutput(view, false);
      const std::vector<int> codes = MakeTempOutput(doc, zview, dialog.request);
      showoutput(view, true);
      changed(view);
      if (!codes.empty()) tellbox(formatted(kTextMadeWithCodes, codelist(codes)), qb::kBoxIconInformation);
      else view->SetFrameText(text(kTextMade), 1);
      return;
    }
    case qb::cmd::kOutShow:
      if (parts == nullptr) return;
      // Hiding is allowed without an output, since the shown flag may outlive the section; only
      // showing needs one.
      if (!parts->outputshown && !needoutput(view)) return;
      showoutput(view, !parts->outputshown);
      return;
    case qb::cmd::kOutDelete:
      if (!needoutput(view)) return;
      showoutput(view, false);
      forgetoutput(doc, zview, false);
      changed(view);
      view->SetFrameText(text(kTextDeleted), 1);
      return;
    case qb::cmd::kOutCopyToLayer: {
      if (!needoutput(view)) return;
      std::vector<std::string> names, paths;
      // Layers without a section are offered as well, because CopyOutputToLayer makes the missing
      // section.
      layoutlayers(view, false, &names, &paths);
      if (paths.empty()) {
        tellbox(text(kTextNoLayer));
        return;
      }
      CMfgDoc* mdoc = view->GetMfgDocument();
      COutputCopyDlg dialog(names, paths, mdoc != nullptr ? mdoc->GetCurrentLayerSection() : std::string());
      if (dialog.DoModal() != qb::kAnswerOk) return;
      const int r = CopyOutputToLayer(doc, zview, dialog.layer, dialog.types, dialog.classes, dialog.clear);
      showoutput(view, false);
      changed(view);
      if (r == 1) view->SetFrameText(formatted(kTextCopied, dialog.layer), 1);
      else tellbox(formatted(kTextNothingCopied, dialog.layer));
      return;
    }
    case qb::cmd::kOutMove: {
      if (!needoutput(view)) return;
      COutputMoveDlg dialog;
      if (dialog.DoModal() != qb::kAnswerOk) return;
      const std::string path = qb::fromutf8(dialog.path);
      CKMPlotHint hint(view);
      // The move and the record of its new section share one undo step.
      BeginUndo(doc, zview);
      const int moved = imovetempoutput(doc, zview, path.c_str());
      clearmsg();
      // The new saw section is the die's newest.
      const size_t cut = path.rfind(':');
      zitemtree* parent = cut != std::string::npos ? FindSectionByPath(doc, path.substr(0, cut).c_str()) : nullptr;
      zitemtree* made = nullptr;
      if (moved == 1 && parent != nullptr)
        foreachsectionentry(parent, [&](zitemtree* n) {
          if (n->header != nullptr) made = n;
        });
      if (made != nullptr) RecordNewSecForUndo(doc, zview, hint.GetHintRecord(), made);
      EndUndo(doc, zview);
      clearmsg();
      showoutput(view, false);
      changed(view);
      if (moved == 1) view->SetFrameText(formatted(kTextMoved, dialog.path), 1);
      else tellbox(formatted(kTextNotMoved, dialog.path));
      return;
    }
    case qb::cmd::kOutAddRegMarks: {
      if (!needoutput(view)) return;
      CRegMarksDlg dialog;
      if (parts != nullptr) {
        dialog.shape = parts->markshape;
        dialog.size = parts->marksize;
        dialog.gap = parts->markgap;
        dialog.margin = parts->markmargin;
        dialog.rule = parts->markrule;
      }
      if (dialog.DoModal() != qb::kAnswerOk) return;
      // Remembered once the dialog is accepted, even if no mark could be added.
      if (parts != nullptr) {
        parts->markshape = dialog.shape;
        parts->marksize = dialog.size;
        parts->markgap = dialog.gap;
        parts->markmargin = dialog.margin;
        parts->markrule = dialog.rule;
      }
      const int added = AddCornerRegMarks(doc, dialog.shape, dialog.size, dialog.gap, dialog.margin, dialog.rule);
      changed(view);
      view->SetFrameText(formatted(kTextMarksAdded, std::to_string(added)), 1);
      return;
    }
    case qb::cmd::kOutRemoveRegMarks:
      if (!needoutput(view)) return;
      iRemoveAllRegMarks(doc);
      clearmsg();
      changed(view);
      view->SetFrameText(text(kTextMarksRemoved), 1);
      return;
    case qb::cmd::kOutInfoFilter: {
      CInfoFilterDlg dialog;
      if (dialog.DoModal() != qb::kAnswerOk) return;
      // Version 0 with every byte kept would change nothing, so the command ends here without the
      // question below.
      bool removes = dialog.version != 0;
      for (int b = 0; b < kFilterBytes; ++b) removes = removes || dialog.keep[b] == 0;
      if (!removes) return;
      if (ShowAppMessageBox(text(kTextFilterAsk), qb::kBoxYesNo | qb::kBoxIconQuestion, qb::kNoWindow) != qb::kAnswerYes)
        return;
      showoutput(view, false);
      idoinfofilter(doc, dialog.keep, dialog.version);
      clearmsg();
      // What was removed cannot be taken back, nor can the steps before it.
      if (CMfgDoc* mdoc = view->GetMfgDocument()) mdoc->setmodified(true);
      changed(view);
      view->SetFrameText(text(kTextFiltered), 1);
      return;
    }
    case qb::cmd::kOutReport:
    case qb::cmd::kOutBomPages: {
      // Only a report needs an output beforehand and asks about paging; the bill of material
      // builds its own output from the template.
      const bool bom = id == qb::cmd::kOutBomPages;
      if (!bom && !needoutput(view)) return;
      std::string path;
      if (!choosefile(bom ? kTextChooseBom : kTextChooseReport, &path)) return;
      CReportPagesDlg paging;
      if (!bom && paging.DoModal() != qb::kAnswerOk) return;
      int pages = 0;
      showoutput(view, false);
      const std::string failed = bom ? MakeBomPages(doc, zview, path, &pages)
                                     : RunOutputReport(doc, zview, path, &pages, paging.variable, paging.count);
      // After a failure there may be the earlier output or none, so it is shown only if it is
      // there.
      if (HasTempOutput(doc)) showoutput(view, true);
      changed(view);
      if (!failed.empty()) tellbox(failed);
      else view->SetFrameText(formatted(bom ? kTextBomMade : kTextReportMade, std::to_string(pages)), 1);
      return;
    }
    case qb::cmd::kOutQueries: {
      std::string all;
      for (const std::string& l : OutputQueries(doc)) all += (all.empty() ? "" : "\n") + l;
      tellbox(all, qb::kBoxIconInformation);
      return;
    }
    default:
      return;
  }
}

// Every id from kOutMake to kOutQueries is taken over, so the range must hold output commands
// alone; a new one belongs inside it and needs its case in RunOutputCommand, which ignores ids it
// doesn't know. The id is captured by value, since the loop's variable is gone when the command
// runs.
void InstallOutputTools() {
  for (uint32_t id = qb::cmd::kOutMake; id <= qb::cmd::kOutQueries; ++id)
    SetMfgViewCommand(id, [id](CMfgView* view) { RunOutputCommand(view, static_cast<int>(id)); });
}

// Has to cover the same range as InstallOutputTools, or a handler would stay behind.
void RemoveOutputTools() {
  for (uint32_t id = qb::cmd::kOutMake; id <= qb::cmd::kOutQueries; ++id) SetMfgViewCommand(id, nullptr);
}
