/*
 * Lets the user choose what a view draws: kinds of items, line types, point sizes, bridge counts,
 * display options, plotting style, nick type and screen colour. LoadFromView turns the view's
 * filter and options into flags_, the map of check box states by control id, and fills the three
 * drop lists. Each click passes through Exchange and viewmoderule, which keep flags_, the check
 * boxes and their dependencies in step. ApplyToView checks the typed ranges first, then writes
 * everything to the view and has it redrawn. The drop lists must exist before LoadFromView runs.
 */
#include "app/print/plotselect.h"
#include "ui/common/util/mfglayers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QScreen>

#include "app/cadview.h"
#include "app/msgboxes.h"
#include "app/kmapp.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/nicks.h"
#include "ui/dialogs/rangelists.h"
#include "ui/dialogs/smalldialogs.h"
#include "defaults/defaults.h"
#include "iface/mfgtooling.h"
#include "core/geom/geomtypes.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/selfilter.h"
#include "core/style/plotstyles.h"
#include "iface/filtertext.h"
#include "iface/items.h"
#include "iface/overlays.h"
#include "iface/ruletypes.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "iface/viewpaint.h"
#include "iface/viewsettings.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "platform/base/codepage.h"
#include "ui/common/controls/droplists.h"
#include "ui/common/util/ruletypes.h"

namespace {

constexpr uint32_t kTemplate = 278;
constexpr uint32_t kGeometry = 1669, kLines = 1670, kArcs = 1671, kBeziers = 1672, kConstruction = 1673;
constexpr uint32_t kAnnotation = 1674, kText = 1675, kDimensions = 1676, kArrows = 1677;
constexpr uint32_t kImageMaster = 1678, kFillStroke = 1679, kImages = 1680, kHighPrecision = 5626;
constexpr uint32_t kLineTypeFilter = 1681, kPointFilter = 1682, kBridgeFilter = 1683;
constexpr uint32_t kBridges = 1684, kNickGaps = 5467, kCutReturn = 5468, kNickType = 5443, kNickList = 5444;
constexpr uint32_t kStyleList = 1687, kColourList = 2460, kReset = 2278, kApply = 1705, kStripping = 5532;
constexpr uint32_t kCompact = 4826;
constexpr uint32_t kLineTypeList = 1689, kPointList = 1691, kBridgeList = 1693;
// The drop lists' list ids, in the order of their check boxes.
constexpr uint32_t kDropListIds[3] = {1688, 1690, 1692};
// The display options in the order the core keeps them.
constexpr uint32_t kOptions[14] = {1694, 1685, 1684, 1686, 2456, 5265, 5443, 5467, 5468, 5532, 5533, 5626, 6134, 7528};
// Exchange moves just these ids between the window and flags_, and windowproc runs the rules just
// for them. A new check box must be listed here, or its state is neither shown nor saved.
constexpr uint32_t kChecks[] = {1669, 1670, 1671, 1672, 1673, 1674, 1675, 1676, 1677, 1678, 1679, 1680, 5626, 1681,
                                1682, 1683, 1694, 2456, 6134, 1685, 1684, 1686, 5532, 5533, 5265, 7528, 5467, 5468, 5443};

// text is a string resource id. The value -1 stands for the default colour and is kept apart from
// the explicit white 0xFFFFFF.
struct colourentry {
  uint32_t text;
  int32_t value;
};
constexpr colourentry kColours[5] = {{22882, -1},
                                     {22884, 0x000000},
                                     {22885, 0x7F7F7F},
                                     {22886, 0xBFBFBF},
                                     {22887, 0xFFFFFF}};

qb::desk::ComboBox* combo(const qb::desk::Dialog* d, uint32_t id) {
  return dynamic_cast<qb::desk::ComboBox*>(d->getdlgitem(id));
}

}  // namespace

namespace qb::print {

// Call it after f[id] has taken its new state; it adjusts the boxes that depend on it. A group box
// passes its state down to its members, but ticking a member doesn't tick the group, except that
// high precision switches on everything it needs.
void viewmoderule(viewmodeflags& f, uint32_t id) {
  const bool on = f[id];
  switch (id) {
    case kGeometry:
      for (uint32_t k : {kLines, kArcs, kBeziers, kConstruction}) f[k] = on;
      break;
    case kAnnotation:
      for (uint32_t k : {kText, kDimensions, kArrows}) f[k] = on;
      break;
    case kImageMaster:
      f[kFillStroke] = f[kImages] = on;
      // High precision can't stay on without images, so it goes off with them; switching images on
      // leaves it as it was.
      if (!on) f[kHighPrecision] = false;
      break;
    case kImages:
      if (!on) f[kHighPrecision] = false;
      break;
    case kHighPrecision:
      if (on) f[kImageMaster] = f[kImages] = f[kFillStroke] = true;
      break;
    case kBridges:
      // Bridges exclude nick gaps and cut returns, and the next case does the same the other way
      // round. The boxes going off don't start a rule of their own.
      if (on) f[kNickGaps] = f[kCutReturn] = false;
      break;
    case kNickGaps:
    case kCutReturn:
      if (on) f[kBridges] = false;
      break;
    default:
      break;
  }
}

// A choice in a drop list restricts geometry, so geometry has to be visible. With the group off or
// none of its four kinds on, all of them are switched on; otherwise the present selection of kinds
// stays. The list's own filter box is ticked either way.
void viewmodelistchanged(viewmodeflags& f, uint32_t listid) {
  const bool anykind = f[kLines] || f[kArcs] || f[kBeziers] || f[kConstruction];
  if (!f[kGeometry] || !anykind)
    for (uint32_t k : {kGeometry, kLines, kArcs, kBeziers, kConstruction}) f[k] = true;
  f[listid == 1688 ? kLineTypeFilter : listid == 1690 ? kPointFilter : kBridgeFilter] = true;
}

// Gives the pixel height for at most 20 entries plus one line for the text field, less when the
// room is short. With lines of 16, 30 entries and room for 300 it goes from 20 down to 17 entries,
// as 18 lines take 288, and returns 288. A list of two entries gets four lines whatever the room.
int fitdropheight(int itemheight, int count, int room) {
  int items = std::min(std::max(count, 0), 20);
  while (items > 0 && itemheight * (items + 1) > room) --items;
  return itemheight * (count == 2 ? 4 : items + 1);
}

// Both forms of the size, 1.5 itself and the core's 255, are shown as "1.5". Other values lose
// their fraction, so 2.0 gives "2".
std::string pointsizetext(float value) {
  if (value == 1.5f || value == 255.0f) return "1.5";
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

// Replaces whole words only and copies the separators as they stand: "1.5, 3" becomes "255, 3",
// while "11.5" isn't touched. The loop runs up to and including the text's end, so an empty text
// passes through once and stays empty.
std::string typedpointsizes(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of(", -", at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    out += word == "1.5" ? "255" : word;
    if (end < text.size()) out += text[end];
    at = end + 1;
  }
  return out;
}

std::string filterpointsizes(const std::string& values) {
  // The core keeps 1.5 points as 255, but the view's filter compares the
  // points themselves.
  std::string out;
  // Splitting at commas is enough, because ApplyToView joins its values with commas: "255,2"
  // becomes "1.5,2".
  size_t at = 0;
  while (at <= values.size()) {
    size_t end = values.find(',', at);
    if (end == std::string::npos) end = values.size();
    const std::string word = values.substr(at, end - at);
    out += word == "255" ? "1.5" : word;
    if (end < values.size()) out += ',';
    at = end + 1;
  }
  return out;
}

namespace {

// Which attribute restriction a filter word opens (0 line types, 1 point
// sizes, 2 bridge counts; -1 none): the core writes and reads its keywords
// in any accepted form, "POI" as well as "POINTAGES".
int attrword(const std::string& word) {
  const int key = findkeyword(word.c_str());
  if (key == KEY_LINTYPE) return 0;
  if (key == KEY_POINTAGES || key == KEY_POINTAGE) return 1;
  if (key == KEY_BRINUM) return 2;
  return -1;
}

}  // namespace

// Drops the three attribute restrictions from the filter text and appends the new ones at the end.
// With X and Y as other keywords, "X LINTYPE 5 7 Y" and line types "3" give "X Y LINTYPE 3". An
// empty range appends nothing, which lifts that restriction.
std::string withattrfilters(const std::string& filter, const std::string& linetypes, const std::string& pointages,
                            const std::string& bridgecounts) {
  static const char* const kWords[3] = {"LINTYPE", "POINTAGES", "BRINUM"};
  const std::string* ranges[3] = {&linetypes, &pointages, &bridgecounts};
  // A restriction is its word and the values after it, up to the next
  // keyword: values start with a digit, a sign or a point.
  std::string out;
  size_t at = 0;
  bool skipnext = false;
  while (at < filter.size()) {
    const size_t start = filter.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    size_t end = filter.find(' ', start);
    if (end == std::string::npos) end = filter.size();
    const std::string word = filter.substr(start, end - start);
    at = end;
    if (skipnext) {
      // The word has at least one character here. That matters because strchr would also find the
      // terminating zero of its list.
      if (std::strchr("0123456789+-.", word[0]) != nullptr) continue;
      // The word that ends the values is itself tested below, so two restrictions in a row are
      // both removed.
      skipnext = false;
    }
    if (attrword(word) >= 0) {
      skipnext = true;
      continue;
    }
    if (!out.empty()) out += ' ';
    out += word;
  }
  for (int k = 0; k < 3; ++k) {
    if (ranges[k]->empty()) continue;
    if (!out.empty()) out += ' ';
    out += kWords[k];
    out += ' ';
    out += *ranges[k];
  }
  return out;
}

// Collects the values after the given keyword, joined by commas: "LINTYPE 5 7" gives "5,7". If the
// keyword occurs more than once, the values of all its places are joined. The result is true as
// soon as the keyword is there, even with no values after it.
bool attrfilterrange(const std::string& filter, const char* word, std::string* ranges) {
  ranges->clear();
  bool found = false, inside = false;
  size_t at = 0;
  while (at < filter.size()) {
    const size_t start = filter.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    size_t end = filter.find(' ', start);
    if (end == std::string::npos) end = filter.size();
    const std::string w = filter.substr(start, end - start);
    at = end;
    if (inside && std::strchr("0123456789+-.", w[0]) != nullptr) {
      if (!ranges->empty()) *ranges += ',';
      *ranges += w;
      continue;
    }
    // The test for 0 or more keeps two unrelated words, which both give -1, from counting as a
    // match.
    inside = attrword(w) >= 0 && attrword(w) == attrword(word);
    found = found || inside;
  }
  return found;
}

}  // namespace qb::print

CPlotSelectDlg::CPlotSelectDlg(CKMView* view) : qb::desk::Dialog(kTemplate), view_(view) {}

// The lists are children of the dialog's window: they go before it does.
CPlotSelectDlg::~CPlotSelectDlg() {
  for (auto& l : lists_) l.reset();
}

// Null for an id that is none of the three, and before CreateDropLists has made the list.
CPlotSelList* CPlotSelectDlg::DropList(uint32_t listid) const {
  for (int k = 0; k < 3; ++k)
    if (kDropListIds[k] == listid) return lists_[k].get();
  return nullptr;
}

// Places each list beside its check box. All three share one left edge, 10 pixels right of the
// bridge check box, and each starts 5 pixels above the top of its own box. A missing check box or
// a list that can't be created makes it fail, and oninitdialog with it.
bool CPlotSelectDlg::CreateDropLists() {
  const uint32_t checks[3] = {kLineTypeFilter, kPointFilter, kBridgeFilter};
  const uint32_t controls[3] = {kLineTypeList, kPointList, kBridgeList};
  qb::desk::Window* last = getdlgitem(kBridgeFilter);
  if (last == nullptr) return false;
  // The size is given in dialog units, so it follows the dialog's font.
  const qb::winrect size = mapdialogrect({0, 0, 100, 12});
  const int32_t left = screentoclient({last->windowrect().right, 0}).x + 10;
  for (int k = 0; k < 3; ++k) {
    qb::desk::Window* check = getdlgitem(checks[k]);
    if (check == nullptr) return false;
    qb::winpoint at{left, screentoclient({0, check->windowrect().top}).y - 5};
    lists_[k] = std::make_unique<CPlotSelList>();
    if (!lists_[k]->CreateInDialog(at, this, kDropListIds[k], controls[k], size.right, size.bottom)) return false;
  }
  // The line type list takes no typed text, which is why ApplyToView reads only its chosen entries
  // and parses text for the other two.
  lists_[0]->SetReadOnly();
  lists_[1]->SetDropHeight(90);
  lists_[2]->SetDropHeight(90);
  return true;
}

// Takes the check boxes into flags_ first, so that the rule works on what the window shows, and
// then shows what the rule changed.
void CPlotSelectDlg::OnListChanged(uint32_t listid) {
  Exchange(true);
  qb::print::viewmodelistchanged(flags_, listid);
  Exchange(false);
  changedlist_ = listid == 1688 || listid == 1690 ? listid : 1692;
}

// With save the check boxes go to flags_, without it flags_ goes to the check boxes. Code that
// changes flags_ must call it with false before anything calls it with true, or the change is
// overwritten.
void CPlotSelectDlg::Exchange(bool save) {
  for (uint32_t id : kChecks) {
    if (save) flags_[id] = isdlgbuttonchecked(id) != 0;
    else checkdlgbutton(id, flags_[id] ? 1 : 0);
  }
}

bool CPlotSelectDlg::oninitdialog() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  qb::winpoint saved{};
  if (GetSavedPosition(&saved)) {
    const qb::winrect r = windowrect();
    movewindow(saved.x, saved.y, r.width(), r.height());
  }
  // The lists come before LoadFromView, which fills them and skips a list that doesn't exist.
  if (!CreateDropLists()) return false;
  const zplotstyle* current = doc != nullptr ? igetplotstyle(doc, view_->GetZView()) : nullptr;
  clearmsg();
  FillStyleList(current, 1);
  FillStyleList(current, 2);
  FitDropHeight(kStyleList);
  FillNickTypes();
  FitDropHeight(kNickList);
  FillScreenColours();
  FitDropHeight(kColourList);
  // Selecting the present colour while filling the list is no choice by the user. With the mark
  // cleared, applying leaves the view's colour alone until another one is picked.
  colourchanged_ = false;
  LoadFromView();
  if (qb::desk::Window* w = getdlgitem(kStripping)) w->enablewindow(false);
  // The counter channel is drawn only for a counter of the plain kind.
  if (qb::desk::Window* w = getdlgitem(1686)) w->enablewindow(doc != nullptr && igetcountertype(doc) == 0);
  clearmsg();
  FitButtonColumn();
  // The compact layout stacks the buttons as they stand now.
  qb::desk::Window* ok = getdlgitem(qb::kAnswerOk);
  qb::desk::Window* reset = getdlgitem(kReset);
  if (ok != nullptr && reset != nullptr) {
    // Measured after FitButtonColumn, so position and width are those of the widened column.
    // ToggleCompact and StackButtons rely on these values from here on.
    const qb::winrect a = ok->windowrect(), b = reset->windowrect();
    firstbutton_ = screentoclient({a.left, a.top});
    buttonwidth_ = a.width();
    buttonheight_ = a.height();
    buttongap_ = std::max(0, b.top - a.bottom);
  }
  return true;
}

void CPlotSelectDlg::SavePosition(qb::winpoint at) {
  if (view_ != nullptr) view_->SaveViewModePosition(at);
}

bool CPlotSelectDlg::GetSavedPosition(qb::winpoint* at) const {
  return view_ != nullptr && view_->GetViewModePosition(at);
}

void CPlotSelectDlg::FillStyleList(const zplotstyle* current, int kind) {
  // The pen maps of this system carry no second text: every one is of the
  // first kind, and the second pass adds nothing.
  if (kind != 1) return;
  qb::desk::ComboBox* styles = combo(this, kStyleList);
  if (styles == nullptr) return;
  // Each entry carries its style's place in the work's list; the names are
  // the core's code page 936 bytes.
  uintptr_t place = 0;
  for (const zplotstyle* s = igetallpenmaps(); s != nullptr; s = s->next) {
    // Counted before nameless styles are skipped, because ApplyToView walks the same full list. If
    // the second of three styles has no name, the third still carries place 3.
    ++place;
    // The length is bounded by the field, so a name that fills it without a terminating zero is
    // read correctly.
    std::string name(s->name, strnlen(s->name, sizeof s->name));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) continue;
    const int k = styles->addstring(qb::toutf8(name));
    styles->setitemdata(k, place);
    // Compares pointers, so current must be an element of this same list for its entry to be
    // selected.
    if (s == current) styles->setcursel(k);
  }
}

void CPlotSelectDlg::FillNickTypes() {
  qb::desk::ComboBox* nicks = combo(this, kNickList);
  if (nicks == nullptr) return;
  // The view's own nick type, else the first.
  const zview_tag* zv = view_ != nullptr ? view_->GetZView() : nullptr;
  const std::string own =
      zv != nullptr ? qb::toutf8(std::string(zv->nickstylename, strnlen(zv->nickstylename, sizeof zv->nickstylename)))
                    : std::string();
  FillNickStyleCombo(*nicks, own);
  clearmsg();
}

void CPlotSelectDlg::FillScreenColours() {
  qb::desk::ComboBox* colours = combo(this, kColourList);
  if (colours == nullptr) return;
  // Without a view white is taken as the present colour. A background that isn't in the table
  // leaves the list without a selection.
  const int32_t now = static_cast<int32_t>(view_ != nullptr ? view_->BackgroundColor() : 0xFFFFFF);
  for (const colourentry& c : kColours) {
    const int k = colours->addstring(std::string(qb::res::string(c.text)));
    // Going through 32 unsigned bits stores -1 as 0xFFFFFFFF; readers narrow it the same way and
    // get -1 back.
    colours->setitemdata(k, static_cast<uintptr_t>(static_cast<uint32_t>(c.value)));
    if (c.value == now) colours->setcursel(k);
  }
}

// Does nothing until a colour was picked or Reset ran, and clears the mark afterwards, so a second
// apply doesn't set the colour again.
void CPlotSelectDlg::ApplyScreenColour() {
  if (!colourchanged_) return;
  if (qb::desk::ComboBox* colours = combo(this, kColourList)) {
    const int k = colours->getcursel();
    if (k >= 0 && view_ != nullptr) {
      // The default stays -1 in the window, so that the dialog finds it
      // again; the core draws it as white.
      const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(colours->getitemdata(k)));
      view_->SetScreenColour(static_cast<qb::colorref>(v));
    }
  }
  colourchanged_ = false;
}

// Reads the record afresh on each call, reusing its memory. Without a document the record is left
// cleared.
void CPlotSelectDlg::LoadOverlays() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (overlays_ == nullptr) overlays_ = std::make_unique<zoverlayuse>();
  *overlays_ = zoverlayuse{};
  if (doc != nullptr) igetoverlaysused(doc, view_->GetZView(), overlays_.get());
}

// Loads the record on first use only; LoadFromView calls LoadOverlays beforehand to get current
// values.
zoverlayuse* CPlotSelectDlg::GetOverlayRecord() {
  if (overlays_ == nullptr) LoadOverlays();
  return overlays_.get();
}

void CPlotSelectDlg::FitDropHeight(uint32_t listid) {
  qb::desk::ComboBox* list = combo(this, listid);
  auto* box = list != nullptr ? qobject_cast<QComboBox*>(list->widget()) : nullptr;
  if (box == nullptr) return;
  // At least 1, as the height is divided by it below.
  const int itemheight = std::max(1, QFontMetrics(box->font()).boundingRect(QLatin1Char('A')).height());
  const QScreen* screen = box->screen();
  // Keeps 30 pixels free at the bottom of the screen; 450 is used when the widget has no screen.
  const int room = screen != nullptr ? screen->availableGeometry().bottom() - 30 : 450;
  const int height = qb::print::fitdropheight(itemheight, box->count(), room);
  // The drop-down shows its lines less the one of the text field.
  box->setMaxVisibleItems(std::max(1, height / itemheight - 1));
}

namespace {

// What the compact layout hides: the left column's check boxes (the group
// boxes go with them).
constexpr uint32_t kLeftColumn[] = {1669, 1670, 1671, 1672, 1673, 1674, 1675, 1676, 1677, 1679, 1680, 1678, 5626};

}  // namespace

// Stacks the four buttons downwards from x, y in client coordinates, with the size and gap
// measured in oninitdialog. A missing button still takes up its place.
void CPlotSelectDlg::StackButtons(int x, int y) {
  constexpr uint32_t kColumn[4] = {qb::kAnswerOk, kReset, kApply, kCompact};
  for (uint32_t id : kColumn) {
    if (qb::desk::Window* b = getdlgitem(id)) b->movewindow(x, y, buttonwidth_, buttonheight_);
    y += buttonheight_ + buttongap_;
  }
}

// Hides the left column and cuts the window's left and top by the first button's offset, or undoes
// that. With the button at 300, 10 the window moves right by 300 and down by 10 and shrinks by the
// same amounts, so its right and bottom edges stay in place.
void CPlotSelectDlg::ToggleCompact() {
  const qb::winrect me = windowrect();
  const int dx = firstbutton_.x, dy = firstbutton_.y;
  compact_ = !compact_;
  for (uint32_t id : kLeftColumn)
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(compact_ ? qb::kShowHide : qb::kShowNormal);
  for (qb::desk::Window* w : children())
    if (qobject_cast<QGroupBox*>(w->widget()) != nullptr) w->showwindow(compact_ ? qb::kShowHide : qb::kShowNormal);
  if (compact_) {
    movewindow(me.left + dx, me.top + dy, me.width() - dx, me.height() - dy);
    StackButtons(5, 5);
  } else {
    // Growing back never puts the window's corner at a negative position.
    movewindow(std::max(0, me.left - dx), std::max(0, me.top - dy), me.width() + dx, me.height() + dy);
    StackButtons(firstbutton_.x, firstbutton_.y);
  }
  setdlgitemtext(kCompact, std::string(qb::res::string(compact_ ? 22314 : 22315)));
}

void CPlotSelectDlg::FitButtonColumn() {
  // The column of buttons at the right is as wide as the widest of its
  // texts (those the compact switch takes too) and the dialog widens with
  // it, so that no text is cut; the drop lists leave no room to the left.
  constexpr uint32_t kColumn[4] = {qb::kAnswerOk, kReset, kApply, kCompact};
  std::vector<std::string> texts;
  for (uint32_t id : kColumn) texts.push_back(getdlgitemtext(id));
  texts.emplace_back(qb::res::string(22314));
  texts.emplace_back(qb::res::string(22315));
  // Each button is measured with every text, since all four share one width. The column only
  // grows: when the widest text already fits, nothing moves.
  int need = 0, have = 0;
  for (uint32_t id : kColumn)
    if (auto* b = dynamic_cast<qb::desk::Button*>(getdlgitem(id))) {
      for (const std::string& t : texts) need = std::max(need, b->widthfortext(t));
      have = b->windowrect().width();
    }
  if (have <= 0 || need <= have) return;
  const int grow = need - have;
  for (uint32_t id : kColumn)
    if (qb::desk::Window* b = getdlgitem(id)) {
      const qb::winrect r = b->windowrect();
      const qb::winpoint at = screentoclient({r.left, r.top});
      b->movewindow(at.x, at.y, r.width() + grow, r.height());
    }
  const qb::winrect me = windowrect();
  const qb::winrect client = clientrect();
  movewindow(me.left, me.top, client.right + grow, client.bottom);
}

// Brings flags_, the drop lists and the check boxes in line with the view. The steps are
// collecting the values in use, reading the present restrictions from the filter text, filling the
// lists and fetching the display options; Exchange shows the result at the end.
void CPlotSelectDlg::LoadFromView() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  LoadOverlays();
  zoverlayuse* overlays = GetOverlayRecord();
  auto attrs = std::make_unique<zattrsrecord>();
  uint8_t kinds[kSelKinds] = {};
  {
    // The lists offer every value in use: the view's own line-type, point
    // and bridge-count restrictions are what the lists choose, so they are
    // left out of the filter while the values are collected.
    zseldata& live = view_->GetZView()->viewfilter;
    // The stripped copy takes the view's place only for the one query. The second swap gives the
    // view its own filter back and leaves the copy in open, which is then the one to be deleted. A
    // return between the swaps would leave the view without its restrictions.
    zseldata open{};
    iinitseldata(&open);
    icopyseldata(&live, &open);
    for (int kind : {SELK_LINTYPE, SELK_POINTAGES, SELK_BRINUM}) removeselblock(&open, kind);
    std::swap(live, open);
    igetattrsused(doc, view_->GetZView(), overlays, 0xE000, attrs.get(), kinds);
    std::swap(live, open);
    idelseldata(&open);
  }
  clearmsg();
  flags_[kLines] = kinds[SELF_STRAIGHT] != 0;
  flags_[kArcs] = kinds[SELF_ARC] != 0;
  flags_[kBeziers] = kinds[SELF_BEZIER] != 0;
  flags_[kConstruction] = kinds[SELF_CONSTRUCT] != 0;
  flags_[kText] = kinds[SELF_TEXT] != 0;
  flags_[kDimensions] = kinds[SELF_DIMENSION] != 0;
  flags_[kArrows] = kinds[SELF_ARROW] != 0;
  flags_[kFillStroke] = kinds[SELF_FILL] != 0;
  flags_[kImages] = kinds[SELF_IMAGE] != 0;
  // A group box is ticked as soon as one of its members is.
  flags_[kGeometry] = flags_[kLines] || flags_[kArcs] || flags_[kBeziers] || flags_[kConstruction];
  flags_[kAnnotation] = flags_[kText] || flags_[kDimensions] || flags_[kArrows];
  flags_[kImageMaster] = flags_[kFillStroke] || flags_[kImages];
  const std::string all(qb::res::string(23430));
  // The values the view's filter restricts are chosen and their filter set,
  // so that applying again keeps what the view draws.
  char filtertext[kFilterTextSize] = {};
  itextseldata(doc, view_->GetZView(), nullptr, filtertext);
  clearmsg();
  static const char* const kWords[3] = {"LINTYPE", "POINTAGES", "BRINUM"};
  const uint32_t filters[3] = {kLineTypeFilter, kPointFilter, kBridgeFilter};
  // Fills one list from count entries, where entry(k) gives the text and the value. The filter box
  // is ticked when the filter names the attribute, and the values it names are selected. For point
  // sizes 2, 3 and 255 and the restriction "1.5", the text is turned into "255", index 2 is
  // selected and the field shows "1.5".
  auto fill = [&](int list, int count, auto entry) {
    std::string restriction;
    flags_[filters[list]] = qb::print::attrfilterrange(filtertext, kWords[list], &restriction);
    CPlotSelList* l = lists_[list].get();
    if (l == nullptr) return;
    l->List().resetcontent();
    std::vector<int16_t> values;
    std::vector<std::string> texts;
    for (int k = 0; k < count; ++k) {
      const auto [text, data] = entry(k);
      l->SetItemData(l->AddString(text), data);
      // values and texts run parallel to the list's entries, so an index found in one is valid in
      // the others.
      values.push_back(static_cast<int16_t>(data));
      texts.push_back(text);
    }
    // The filter names 1.5 points as such, the list's entry as 255.
    if (list == 1) restriction = qb::print::typedpointsizes(restriction);
    const std::string indexes = flags_[filters[list]] ? qb::ui::RangeListToIndexes(values, restriction) : std::string();
    std::string shown;
    for (int k = 0; k < count; ++k)
      if (qb::ui::IsWordInList(indexes, std::to_string(k))) {
        l->SelectItem(k);
        if (!shown.empty()) shown += ',';
        shown += texts[static_cast<size_t>(k)];
      }
    // Added after the real values, so it doesn't shift their indexes. Its data -1 lets ApplyToView
    // tell it from a value.
    l->SetItemData(l->AddString(all), -1);
    l->SetEditText(shown.empty() ? all : shown);
  };
  // The counts are held to the size of the record's arrays, as entry(k) indexes them directly.
  fill(0, std::clamp(attrs->count, 0, kAttrsUsedTypes), [&](int k) {
    // The rule type's display name, from the design that defines it (an
    // included design's own special rule).
    zdoc_tag* owner = attrs->documents[k] != nullptr ? attrs->documents[k] : doc;
    std::string text = GetRuleTypeName(owner, view_->GetZView(), attrs->types[k]);
    clearmsg();
    if (text.empty()) text = std::to_string(attrs->types[k]);
    return std::pair<std::string, intptr_t>(text, attrs->types[k]);
  });
  fill(1, std::clamp(attrs->pointagecount, 0, kAttrsUsedValues), [&](int k) {
    const float v = attrs->pointages[k];
    // The list keeps whole numbers, so 1.5 is stored as 255, the form that pointsizetext and
    // filterpointsizes turn back.
    return std::pair<std::string, intptr_t>(qb::print::pointsizetext(v),
                                            v == 1.5f ? 255 : static_cast<intptr_t>(v));
  });
  fill(2, std::clamp(attrs->bridgecountcount, 0, kAttrsUsedValues), [&](int k) {
    return std::pair<std::string, intptr_t>(std::to_string(attrs->bridgecounts[k]), attrs->bridgecounts[k]);
  });
  uint8_t options[14] = {};
  igetplotopts(doc, view_->GetZView(), options);
  // Options and check boxes are matched by position in kOptions; ApplyToView writes them back in
  // the same order.
  for (int k = 0; k < 14; ++k) flags_[kOptions[k]] = options[k] != 0;
  Exchange(false);
}

// Works in two stages: all ranges are read and checked, and only then are style, options, filter,
// nick type and colour set. False means there is no document or a typed range wasn't accepted; the
// view is unchanged in both cases, and onok keeps the dialog open.
bool CPlotSelectDlg::ApplyToView() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) return false;
  Exchange(true);
  // The typed ranges must read before anything changes; "all" or nothing
  // chosen leaves that attribute unrestricted.
  const std::string all(qb::res::string(23430));
  std::string ranges[3];
  const uint32_t filters[3] = {kLineTypeFilter, kPointFilter, kBridgeFilter};
  for (int k = 0; k < 3; ++k) {
    CPlotSelList* l = lists_[k].get();
    // The range of an unticked filter stays empty, which makes withattrfilters drop that
    // restriction.
    if (!flags_[filters[k]] || l == nullptr) continue;
    // The chosen entries' values, "5,7"; "所有" among them means every value.
    std::string chosen;
    const std::string data = l->GetSelectedItemData();
    for (size_t at = 0; at < data.size();) {
      const size_t end = data.find(' ', at);
      if (!chosen.empty()) chosen += ',';
      chosen += data.substr(at, end - at);
      at = end == std::string::npos ? data.size() : end + 1;
    }
    if (k == 0) {
      ranges[k] = chosen;
      continue;
    }
    // The text as it stands: "所有" typed over chosen entries lifts the
    // restriction rather than falling back on those entries.
    std::string typed = l->EditBox().text();
    // Spaces would split the values into separate words of the filter text, so "5, 7" becomes
    // "5,7".
    typed.erase(std::remove(typed.begin(), typed.end(), ' '), typed.end());
    // With an emptied text field the entries chosen in the list count.
    if (typed.empty()) {
      ranges[k] = chosen;
      continue;
    }
    if (strcasecmp(typed.c_str(), all.c_str()) == 0) continue;
    // Sizes are compared in the list's form, with 255 for 1.5, and go back to points after the
    // loop.
    const std::string core = k == 1 ? qb::print::typedpointsizes(typed) : typed;
    if (!iselrangeok(doc, view_->GetZView(), core.c_str())) {
      clearmsg();
      CInvRangeDlg notice;
      notice.domodal(nullptr);
      l->FocusEdit();
      return false;
    }
    // The accepted text chooses the values in use that it names.
    std::vector<int16_t> values;
    for (int i = 0; i < l->List().getcount(); ++i) {
      const intptr_t v = l->GetItemData(i);
      if (v != -1) values.push_back(static_cast<int16_t>(v));
    }
    // Only values in use are kept: typing "2,9" where 2 and 3 are in use gives "2".
    const std::string indexes = qb::ui::RangeListToIndexes(values, core);
    std::string named;
    for (size_t i = 0; i < values.size(); ++i)
      if (qb::ui::IsWordInList(indexes, std::to_string(i))) {
        if (!named.empty()) named += ',';
        named += std::to_string(values[i]);
      }
    ranges[k] = named;
  }
  ranges[1] = qb::print::filterpointsizes(ranges[1]);
  // Kinds of items go into the filter as flags, attribute restrictions as text. Fills and strokes
  // share one check box and so get the same flag.
  zselkeywords keywords{};
  keywords.level = 0;
  keywords.kindflags[SELF_STRAIGHT] = flags_[kLines];
  keywords.kindflags[SELF_ARC] = flags_[kArcs];
  keywords.kindflags[SELF_BEZIER] = flags_[kBeziers];
  keywords.kindflags[SELF_CONSTRUCT] = flags_[kConstruction];
  keywords.kindflags[SELF_TEXT] = flags_[kText];
  keywords.kindflags[SELF_DIMENSION] = flags_[kDimensions];
  keywords.kindflags[SELF_ARROW] = flags_[kArrows];
  keywords.kindflags[SELF_FILL] = keywords.kindflags[SELF_STROKE] = flags_[kFillStroke];
  keywords.kindflags[SELF_IMAGE] = flags_[kImages];
  char text[kFilterTextSize] = {};
  // Starts from the view's present filter text, so conditions this dialog doesn't show are kept
  // and only the three attribute restrictions are replaced.
  itextseldata(doc, view_->GetZView(), nullptr, text);
  const std::string filtertext = qb::print::withattrfilters(text, ranges[0], ranges[1], ranges[2]);
  if (qb::desk::ComboBox* styles = combo(this, kStyleList)) {
    const int k = styles->getcursel();
    if (k >= 0) {
      // The place counts from 1, so place 3 takes two steps from the head of the list. This gives
      // the name in the core's own bytes, and the entry's text is converted back only if the list
      // has become shorter than that.
      const uintptr_t place = styles->getitemdata(k);
      const zplotstyle* chosen = igetallpenmaps();
      for (uintptr_t i = 1; i < place && chosen != nullptr; ++i) chosen = chosen->next;
      const std::string name = chosen != nullptr ? std::string(chosen->name, strnlen(chosen->name, sizeof chosen->name))
                                                 : qb::fromutf8(styles->getlbtext(k));
      isetplotstylebyname(doc, view_->GetZView(), name.c_str());
    }
  }
  uint8_t options[14];
  for (int k = 0; k < 14; ++k) options[k] = flags_[kOptions[k]] ? 1 : 0;
  isetplotopts(doc, view_->GetZView(), options);
  isetseldata(doc, view_->GetZView(), &keywords, nullptr, filtertext.c_str(), &view_->GetZView()->viewfilter, 0);
  clearmsg();
  AfterApply();
  // The chosen nick type is applied only while its check box is ticked; otherwise the view keeps
  // the one it has.
  if (flags_[kNickType])
    if (qb::desk::ComboBox* nicks = combo(this, kNickList)) {
      const int k = nicks->getcursel();
      if (k >= 0) {
        const std::string name = nicks->getlbtext(k);
        zview_tag* zv = view_->GetZView();
        ApplyNickStyleByName(name, zv);
        // The view keeps the name in the core's code page, which FillNickTypes converts back for
        // display. A name too long for the field is cut and still terminated.
        std::snprintf(zv->nickstylename, sizeof zv->nickstylename, "%s", qb::fromutf8(name).c_str());
      }
    }
  view_->RebuildPalette(0);
  view_->invalidate(true);
  ApplyScreenColour();
  return true;
}

// Puts the start-up defaults into the controls and applies them at once, without waiting for Apply
// or OK. All item kinds are switched on, and the three restrictions and their selections are
// cleared.
void CPlotSelectDlg::Reset() {
  for (uint32_t k : {kGeometry, kAnnotation, kImageMaster}) {
    // The rule passes the group's state on to its members, so setting the three group boxes
    // reaches every item kind.
    flags_[k] = true;
    qb::print::viewmoderule(flags_, k);
  }
  // The start-up display of new views; unreadable stores leave the
  // built-in values.
  CStartupDefaultPlottingStyle start;
  if (start.Load(kDefaultsSystemThenUser, true) != 0) {
    // Takes the message when there is no application object to supply a handler. A failed load is
    // reported, and the reset goes on with the values start holds.
    CMfcMessageHandler fallback;
    CCadApp* app = GetCadApp();
    CMessageHandler* handler = app != nullptr ? app->GetMessageHandler(true) : &fallback;
    handler->ShowMessage(DefaultsErrorText(), kMessageError, qb::kNoWindow);
  }
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  const struct {
    uint32_t id;
    const char* name;
  } taken[] = {{1694, "FillStrokes"}, {kBridges, "Bridges"},        {1685, "Direction"},
               {2456, "EndPoints"},   {6134, "CenterPoints"},       {5265, "RuleLabels"},
               {kNickType, "NickStyle"}, {kNickGaps, "NickGap"},    {kCutReturn, "CreaseGap"},
               {kHighPrecision, "HighGraphics"}, {7528, "Axes"}};
  for (const auto& t : taken) flags_[t.id] = start.GetBool(t.name);
  // Changed only for counters of type 0, the same condition under which oninitdialog enables the
  // box. For other types the loaded state stays.
  if (doc != nullptr && igetcountertype(doc) == 0) flags_[1686] = start.GetBool("CounterChannel");
  clearmsg();
  // The defaults are read one by one and may name options that exclude each other; bridges win, as
  // in viewmoderule.
  if (flags_[kBridges]) flags_[kNickGaps] = flags_[kCutReturn] = false;
  for (uint32_t k : {kLineTypeFilter, kPointFilter, kBridgeFilter}) flags_[k] = false;
  for (auto& l : lists_)
    if (l != nullptr) l->ClearSelection();
  if (qb::desk::ComboBox* styles = combo(this, kStyleList)) {
    // The style the defaults name, else the first of the list.
    const std::string wanted = start.GetText("Name");
    // The name is compared without regard to case, and the first match is taken. An empty or
    // unknown name selects the first entry.
    int at = -1;
    for (int k = 0; k < styles->getcount() && at < 0; ++k)
      if (!wanted.empty() && strcasecmp(styles->getlbtext(k).c_str(), wanted.c_str()) == 0) at = k;
    if (styles->getcount() > 0) styles->setcursel(at >= 0 ? at : 0);
  }
  if (qb::desk::ComboBox* nicks = combo(this, kNickList)) {
    const std::string wanted = start.GetText("NickStyleName");
    const int at = wanted.empty() ? -1 : nicks->findstringexact(-1, wanted);
    if (nicks->getcount() > 0) nicks->setcursel(at >= 0 ? at : 0);
  }
  // The screen colour of new views; white when it cannot be read.
  CScreenColorDefaults screen;
  const int32_t colour =
      screen.Load(kDefaultsSystemThenUser, true) != 0 ? 0xFFFFFF : static_cast<int32_t>(screen.GetScreenColor());
  clearmsg();
  if (qb::desk::ComboBox* colours = combo(this, kColourList)) {
    // A colour that isn't in the list leaves nothing selected, and ApplyScreenColour then leaves
    // the view's colour alone.
    colours->setcursel(-1);
    for (int k = 0; k < colours->getcount(); ++k)
      if (static_cast<int32_t>(static_cast<uint32_t>(colours->getitemdata(k))) == colour) colours->setcursel(k);
  }
  // Set by hand, because the selection was made by code; without it ApplyScreenColour would skip
  // the reset colour.
  colourchanged_ = true;
  // Must come before ApplyToView, which starts by reading the check boxes and would otherwise take
  // their old states over the reset flags.
  Exchange(false);
  ApplyToView();
}

void CPlotSelectDlg::onok() {
  // A range that isn't accepted keeps the dialog open, with the focus on its list. The position is
  // saved only when the dialog closes through here.
  if (!ApplyToView()) return;
  const qb::winrect me = windowrect();
  SavePosition({me.left, me.top});
  enddialog(qb::kAnswerOk);
}

// Handles the three extra buttons, the selections in the combo boxes and the clicks on check
// boxes; everything else is left to the base dialog.
intptr_t CPlotSelectDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = qb::loword(wparam);
    const uint32_t code = qb::hiword(wparam);
    if (id == kApply) {
      ApplyToView();
      return 0;
    }
    if (id == kReset) {
      Reset();
      return 0;
    }
    if (id == kCompact) {
      ToggleCompact();
      return 0;
    }
    if (code == qb::kNotifyComboSelChange) {
      // Picking a nick type ticks its box, as ApplyToView would ignore the choice otherwise.
      // flags_ follows at the next Exchange(true).
      if (id == kNickList) checkdlgbutton(kNickType, 1);
      if (id == kColourList) colourchanged_ = true;
      return 0;
    }
    // Code 0 is a click. The new state is saved first, because the rule reads it from flags_, and
    // the boxes the rule changed are shown afterwards.
    if (std::find(std::begin(kChecks), std::end(kChecks), id) != std::end(kChecks) && code == 0) {
      Exchange(true);
      qb::print::viewmoderule(flags_, id);
      Exchange(false);
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
