/*
 * Runs the property pages for selected dynamic art sections and print area panels. SetProperties
 * copies the selection's record into cache_ and fills the controls; a zero in its same array marks
 * a value that differs across the selection. Control notifications arrive in oncommand, and closed
 * colour lists in windowproc, and both pass them to an Apply method. That method builds keywords,
 * runs them as one undo step behind the PLACEUPD or PANELUPD head, and then brings cache_ and its
 * same flag up to date. Cached lengths are in document units, and multiplying them by unitfactor
 * gives millimetres.
 */
#include "ui/props/printgraphicspages.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QLineEdit>
#include <QWidget>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include "app/cadview.h"
#include "app/filerules.h"
#include "app/menutable.h"
#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "iface/itemmakers.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/commondialogs.h"
#include "tools/dfpagebits.h"
#include "tools/textcommands.h"
#include "ui/common/designsize.h"
#include "ui/props/arrowpages.h"
#include "ui/common/controls/colourlist.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/fronthelpers.h"
#include "ui/common/util/texthelpers.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

using dfpagebits::combo;

// Millimetres per document unit as the pages use it. It is never 0 or negative, so dividing by it
// is possible without a view too.
float unitfactor(CKMView* view) {
  return view != nullptr && view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
}

// Reads a fixed array of the record, in the document's code page, as UTF-8. The length is bounded
// by the array, so a field filled to its last byte without a terminator is not read past its end.
std::string field(const char* text, size_t size) { return qb::toutf8(std::string(text, strnlen(text, size))); }

// The way back into a record's array: converted from UTF-8 first, then cut to size - 1 bytes and
// always terminated. The size must be that of the array written to.
void put(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", qb::fromutf8(text).c_str()); }

// True for a tick only; the mixed state counts as not ticked.
bool checked(const qb::desk::Dialog* d, uint32_t id) { return d->isdlgbuttonchecked(id) == qb::kChecked; }

// The view's text colour, blue without one: the default row's colour.
qb::colorref textcolourof(CKMView* view) {
  return view != nullptr && view->GetZView() != nullptr ? static_cast<qb::colorref>(igettextcolor(view->GetZView()))
                                                        : qb::rgbcolor(0, 0, 255);
}

// The colour button of a control with its palette: a default row first,
// the 40 colours, then the CMYK dialog's row. With hover the pointer over
// the closed button gives it the focus until it leaves.
void setupcolour(CDropDownButton& button, qb::desk::Dialog* page, uint32_t id, qb::colorref textcolour, bool hover,
                 bool opensup = false) {
  // The button is attached and given its hover once, but the list is made anew on each call, so a
  // later call can bring another default colour.
  if (!button.exists() && button.subclassdlgitem(id, page) && hover) FocusOnHover(&button, page, true);
  if (button.exists()) CreateColourDropDown(page, &button, textcolour, opensup);
}

// The cached colour on the button: the view's text colour for the default,
// the palette's cell, or light grey without a selection when the items
// differ.
void showcolour(CDropDownButton& button, bool same, int32_t usedefault, const int32_t* cmyk, qb::colorref textcolour) {
  if (!button.exists()) return;
  CDropDownListBox* list = button.GetDropDownList();
  // The default row stands for the view's text colour as it is now.
  if (list != nullptr && list->GetCount() > 0) list->SetItemColour(0, static_cast<intptr_t>(textcolour), textcolour);
  if (!same) {
    button.SetIndicatorColour(qb::rgbcolor(192, 192, 192));
    if (list != nullptr) list->SetCurSel(-1);
  } else if (usedefault != 0) {
    button.SetIndicatorColour(textcolour);
    if (list != nullptr) {
      list->SetCurSel(0);
      // The list's current colour follows the button: -1 in all four parts stands for the default
      // row, in the same form rowcolour hands out.
      list->SetCurrentColor(-1, -1, -1, -1);
    }
  } else {
    button.SetIndicatorColour(CmykToColour(cmyk[0], cmyk[1], cmyk[2], cmyk[3]));
    if (list != nullptr) {
      list->SetCurSel(list->FindColor(cmyk[0], cmyk[1], cmyk[2], cmyk[3]));
      list->SetCurrentColor(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
    }
  }
  button.Redraw();
}

// The colour of a picked row (default -1s); the CMYK row asks its dialog.
// False for no choice, or a declined dialog.
bool rowcolour(CDropDownButton& button, qb::desk::Window* page, int row, int32_t* out, int32_t* usedefault) {
  // PickColour decides whether a choice was made; the outputs are written only after it agreed, so
  // a declined dialog leaves the caller's values as they were. For the default row the four parts
  // stay -1, which ColourText writes as 0 0 0 0 "-".
  CDropDownListBox* list = button.exists() ? button.GetDropDownList() : nullptr;
  int pickeddefault = 0;
  if (!PickColour(list, &button, page, row, &pickeddefault, true)) return false;
  // A palette row leaves its colour as the list's, as the CMYK dialog does.
  int c = -1, m = -1, y = -1, k = -1;
  if (pickeddefault == 0) list->GetCurrentColor(&c, &m, &y, &k);
  out[0] = c, out[1] = m, out[2] = y, out[3] = k;
  *usedefault = pickeddefault;
  return true;
}

// Takes millimetres and shows hundredths of an inch with two decimals: 2.54 mm appears as 10.00.
// Sizes that differ clear both the row and the text, and readsize later refuses that empty text,
// so passing through the field sends nothing.
void showsize(qb::desk::ComboBox* box, bool same, float size) {
  if (box == nullptr) return;
  if (!same) {
    box->setcursel(-1);
    box->settext(std::string());
    return;
  }
  dfpagebits::selectortype(box, FormatValue(size / 0.254f, 'D', 2), false);
}

void showfont(qb::desk::ComboBox* box, bool same, const std::string& name) {
  if (box == nullptr) return;
  if (!same) {
    box->setcursel(-1);
    return;
  }
  dfpagebits::selectortype(box, name, true);
  if (box->getcursel() < 0 && box->getcount() > 0) box->setcursel(0);
}

void showstyle(qb::desk::Dialog* d, uint32_t bold, uint32_t italic, const std::string& style) {
  SetStyleButtons(dynamic_cast<qb::desk::Button*>(d->getdlgitem(bold)),
                  dynamic_cast<qb::desk::Button*>(d->getdlgitem(italic)), style);
}

// A size typed in hundredths of an inch, in millimetres; false when it
// does not evaluate or is not above 0.
bool readsize(CKMView* view, const std::string& text, float* size) {
  // Empty text is refused before it is evaluated. A typed 10 gives 2.54 mm, the inverse of what
  // showsize displays. The test is written as a negation so that a NaN fails too, and the output
  // is left alone on failure.
  if (view == nullptr || text.empty()) return false;
  int failed = 0;
  const float v = view->EvaluateReal(text, &failed);
  clearmsg();
  if (failed != 0 || !(v > 0.0f)) return false;
  *size = v * 0.254f;
  return true;
}

// Whether the user changed an edit's text since it was last looked at; the
// mark is cleared. A field of texts that differ across the selection is
// shown empty: leaving it untouched must not send that empty text.
bool takemodified(qb::desk::Window* w, bool clearonly = false) {
  // The mark is read before it is cleared, so a second call without typing in between answers
  // false. A control that is none of the three Qt editors has no mark to read and counts as
  // changed, so its text is sent rather than lost.
  QWidget* q = w != nullptr ? w->widget() : nullptr;
  bool modified = false;
  if (auto* e = qobject_cast<QLineEdit*>(q)) {
    modified = e->isModified();
    e->setModified(false);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(q)) {
    modified = p->document()->isModified();
    p->document()->setModified(false);
  } else if (auto* t = qobject_cast<QTextEdit*>(q)) {
    modified = t->document()->isModified();
    t->document()->setModified(false);
  } else if (!clearonly) {
    modified = true;
  }
  return modified;
}

// The system's TrueType families, each with the faces it has.
void filltruetype(CFontCombo& fonts, qb::desk::Dialog* page, uint32_t id) {
  if (!fonts.exists() && !fonts.subclassdlgitem(id, page)) return;
  // Emptied first, so that filling the list a second time does not double the families.
  fonts.ClearFonts();
  EnumTrueTypeFonts(&fonts);
  FillFontCombo(&fonts, true, false);
}

std::string fontstyle(const qb::desk::Dialog* d, uint32_t bold, uint32_t italic) {
  return TrueTypeStyle(checked(d, bold), checked(d, italic));
}

}  // namespace

// ---------------------------------------------------------------- dynamic art

namespace {
// The position in this table is the number sent after ORIENT and kept in cache_.orient. The
// command ids in oncommand are mapped to the same numbers, 514 to 2 for example, so both places
// must change together.
constexpr uint32_t kOrientCommands[4] = {508, 512, 514, 516};
constexpr uint32_t kOrientStrip = 12630;
}  // namespace

CDynamicArtPropPage::CDynamicArtPropPage(CGuiPropSheet* sheet) : CGuiPropPage(28160, sheet) {}

CDynamicArtPropPage::~CDynamicArtPropPage() = default;

bool CDynamicArtPropPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  // The button strip is created once and moved only when it was created.
  if (!orientation_.exists() &&
      orientation_.Create(this, 0xFFFF, kOrientStrip, {std::begin(kOrientCommands), std::end(kOrientCommands)})) {
    // Under the image button, at its left edge.
    if (qb::desk::Window* image = getdlgitem(1192)) {
      const qb::winrect r = image->windowrect();
      const qb::winpoint at = screentoclient({r.left, r.bottom});
      const qb::winrect own = orientation_.clientrect();
      orientation_.movewindow(at.x, at.y + 10, own.width(), own.height());
    }
  }
  filltruetype(labelfonts_, this, 1804);
  filltruetype(textfonts_, this, 1805);
  for (uint32_t id : {1802u, 1803u})
    if (qb::desk::ComboBox* sizes = combo(this, id)) FillTextSizeCombo(*sizes);
  // Only the label colour follows the pointer; the text colour, low on
  // the page, opens its list upwards.
  setupcolour(labelcolour_, this, 6076, textcolourof(OwnerView()), true);
  setupcolour(textcolour_, this, 6077, textcolourof(OwnerView()), false, true);
  for (uint32_t id : {2436u, 2437u})
    if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(id))) e->limittext(120);
  // The buttons come in pairs, bold then italic: 6078 and 6079 for the label, 6080 and 6081 for
  // the text. An odd k is the italic one.
  for (uint32_t k = 0; k < 4; ++k) AttachStyleButton(styles_[k], 6078 + k, this, k % 2 != 0);
  // Shows the record that arrived before the window did. It has to come last, since it fills the
  // lists and buttons set up above.
  SetProperties(nullptr);
  return true;
}

// Null shows the cached record again. Without a window or view the record is only kept. The same
// flags used here are 0 and 1 for the fonts, 4 and 5 for the sizes, 7 for the orientation, 8 and 9
// for the texts, 10 and 11 for the colours and 14 for the instances. The print area's record
// numbers some of its flags differently.
void CDynamicArtPropPage::SetProperties(const zseldynartprops* record) {
  if (record != nullptr) cache_ = *record;
  CKMView* view = OwnerView();
  if (!exists() || view == nullptr) return;
  showorientation();
  showfont(combo(this, 1804), cache_.same[0] != 0, field(cache_.labelfont, sizeof cache_.labelfont));
  showfont(combo(this, 1805), cache_.same[1] != 0, field(cache_.textfont, sizeof cache_.textfont));
  const float unit = unitfactor(view);
  // For example, a cached 0.1 with a unit of 25.4 is 2.54 mm, which showsize displays as 10.00.
  showsize(combo(this, 1802), cache_.same[4] != 0, cache_.labelsize * unit);
  showsize(combo(this, 1803), cache_.same[5] != 0, cache_.textsize * unit);
  setdlgitemtext(2436, cache_.same[8] != 0 ? field(cache_.labeltext, sizeof cache_.labeltext) : std::string());
  setdlgitemtext(2437, cache_.same[9] != 0 ? field(cache_.text, sizeof cache_.text) : std::string());
  // Filling the fields is no change by the user, so the marks are cleared after the texts are set;
  // otherwise leaving a field could send back what was only shown.
  for (uint32_t id : {2436u, 2437u}) takemodified(getdlgitem(id), true);
  showstyle(this, 6078, 6079, field(cache_.labelstyle, sizeof cache_.labelstyle));
  showstyle(this, 6080, 6081, field(cache_.textstyle, sizeof cache_.textstyle));
  const qb::colorref text = textcolourof(view);
  showcolour(labelcolour_, cache_.same[10] != 0, cache_.labeldefault, cache_.labelcmyk, text);
  showcolour(textcolour_, cache_.same[11] != 0, cache_.textdefault, cache_.textcmyk, text);
  setdlgitemtext(2438, cache_.same[14] != 0 ? std::to_string(cache_.instances) : std::string());
}

std::string CDynamicArtPropPage::style(bool label) const {
  return label ? fontstyle(this, 6078, 6079) : fontstyle(this, 6080, 6081);
}

// Sends family and style together, since the command names both; that is why a click on a style
// button comes here too. The style is read from the buttons, which must already show the wanted
// state.
bool CDynamicArtPropPage::ApplyFont(bool label) {
  qb::desk::ComboBox* fonts = combo(this, label ? 1804 : 1805);
  if (fonts == nullptr || fonts->getcursel() < 0) {
    qb::desk::messagebox(fonts != nullptr ? static_cast<qb::desk::Window*>(fonts) : this, "Plese set", "ERROR",
                         qb::kBoxOk);
    if (fonts != nullptr) fonts->setfocus();
    return false;
  }
  const std::string name = fonts->getlbtext(fonts->getcursel());
  const std::string s = style(label);
  if (!RunPlace(this, FontText(name, s, label ? " FONT " : " FONTTWO "), false, false)) return false;
  // Both choices are written with the length of the label's array, so the text's arrays must be at
  // least as long.
  put(label ? cache_.labelfont : cache_.textfont, sizeof cache_.labelfont, name);
  put(label ? cache_.labelstyle : cache_.textstyle, sizeof cache_.labelstyle, s);
  // The command gave every selected section the same font and style, so neither counts as
  // differing any more.
  cache_.same[label ? 0 : 1] = 1;
  cache_.same[label ? 2 : 3] = 1;
  return true;
}

// The label's size or the text's. False also means that nothing had to be done; oncommand does not
// look at the result.
bool CDynamicArtPropPage::ApplySize(bool label, const std::string& text) {
  CKMView* view = OwnerView();
  float size = 0.0f;
  if (!readsize(view, text, &size)) return false;
  const float unit = unitfactor(view);
  float& cached = label ? cache_.labelsize : cache_.textsize;
  // Both sides are in millimetres, and a difference of up to 0.005 is no change. Picking a row
  // applies the size at once, and this test keeps the later loss of focus from sending it again.
  // Sizes that differ across the selection skip the test, so that the typed one reaches every
  // section.
  if (cache_.same[label ? 4 : 5] != 0 && std::fabs(cached * unit - size) <= 0.005f) return false;
  const std::string head = PlaceHead(view);
  if (!RunKeywordValue(this, head, label ? " SIZE " : " SIZETWO ", SizeText(view, size, true), false, false))
    return false;
  cached = size / unit;
  cache_.same[label ? 4 : 5] = 1;
  return true;
}

bool CDynamicArtPropPage::ApplyLabelText(const std::string& text) {
  // The cache holds the document's code page, so the typed UTF-8 is converted before the
  // comparison.
  if (cache_.same[8] != 0 && qb::fromutf8(text) == std::string(cache_.labeltext)) return false;
  // An empty text goes out as a pair of quotes: RunKeywordValue refuses an empty value, and the
  // label could not be cleared otherwise.
  const std::string value = text.empty() ? std::string("\"\"") : QuoteText(text, '"');
  if (!RunKeywordValue(this, PlaceHead(OwnerView()), " DESC", value, false, false)) return false;
  put(cache_.labeltext, sizeof cache_.labeltext, text);
  cache_.same[8] = 1;
  return true;
}

// Like the label text, but the command is put together here, because an empty text can need
// further keywords after it.
bool CDynamicArtPropPage::ApplyText(const std::string& text) {
  CKMView* view = OwnerView();
  if (cache_.same[9] != 0 && qb::fromutf8(text) == std::string(cache_.text)) return false;
  std::string part = " TEXT " + (text.empty() ? std::string("\"\"") : QuoteText(text, '"'));
  if (text.empty() && view != nullptr) {
    // A design that places an image for an empty text says so.
    int failed = 0;
    const float uli = view->EvaluateReal("PDEF.DART.ULI", &failed);
    clearmsg();
    // A failed evaluation leaves the plain empty text. A value above 0.005 adds the PNG keyword
    // behind it.
    if (failed == 0 && uli > 0.005f) part = " TEXT \"\" PNG \"L\"";
  }
  const std::string head = PlaceHead(view);
  if (head.empty() || !RunPageCommand(this, head + part, false, false)) return false;
  put(cache_.text, sizeof cache_.text, text);
  cache_.same[9] = 1;
  return true;
}

// Every refusal puts the kept number back into the field, or empties it when the sections differ,
// so the field does not go on showing a number that was not applied.
bool CDynamicArtPropPage::ApplyInstances(const std::string& text) {
  auto restore = [this] {
    setdlgitemtext(2438, cache_.same[14] != 0 ? std::to_string(cache_.instances) : std::string());
    return false;
  };
  // strtoll reports an overflow only through errno and does not reset it on success, so an older
  // ERANGE would otherwise refuse a good number. The range is tested in long long: 5000000000
  // converts without an error but is above INT_MAX, and is refused before the narrowing cast.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || end == text.c_str() || errno == ERANGE || v > INT_MAX || v < INT_MIN) return restore();
  if (cache_.same[14] != 0 && v == cache_.instances) return false;
  if (!RunKeywordValue(this, PlaceHead(OwnerView()), " DN", text, false, false)) return restore();
  cache_.instances = static_cast<int32_t>(v);
  cache_.same[14] = 1;
  return true;
}

// Shows the cached orientation, with command 0 when the sections differ or the number is outside 0
// to 3. The range test also guards the index into the table.
void CDynamicArtPropPage::showorientation() {
  const bool known = cache_.same[7] != 0 && cache_.orient >= 0 && cache_.orient < 4;
  orientation_.CheckOnly(known ? kOrientCommands[cache_.orient] : 0);
}

bool CDynamicArtPropPage::ApplyOrientation(int orient) {
  char part[32];
  std::snprintf(part, sizeof part, " ORIENT %d", orient);
  const std::string head = PlaceHead(OwnerView());
  const bool ok = !head.empty() && RunPageCommand(this, head + part, false, false);
  if (ok) {
    cache_.orient = orient;
    cache_.same[7] = 1;
  }
  // A refused change leaves the button of the orientation kept.
  showorientation();
  return ok;
}

bool CDynamicArtPropPage::ApplyImageFile(const std::string& path) {
  const std::string head = PlaceHead(OwnerView());
  if (head.empty() || path.empty()) return false;
  // A quote in the path is doubled, so the name cannot end the text early
  // and add words of its own to the command.
  return RunPageCommand(this, head + " PNG " + QuoteText(path, '\''), false, false);
}

// Cancelling the file dialog changes nothing, the remembered path included. A chosen path is kept
// in imagepath_ and applied at once.
bool CDynamicArtPropPage::ChooseImageFile() {
  FileFilter filter;
  AddFileTypeFilter(filter, 18);
  qb::desk::filedialogcall call;
  call.open = true;
  call.owner = handle();
  call.title = res(24283);
  call.filter = filter.text;
  call.flags = qb::kFileMustExist | qb::kFilePathMustExist | qb::kFileHideReadOnly | qb::kFileOverwritePrompt |
               qb::kFileExplorer;
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok || r.paths.empty()) return false;
  qb::desk::Application* app = qb::desk::currentapp();
  if (app != nullptr) app->beginwaitcursor();
  imagepath_ = r.paths.front();
  if (app != nullptr) app->endwaitcursor();
  return ApplyImageFile(imagepath_);
}

// The label's colour or the text's, from the row its list was closed with. The references choose
// the cached colour, the default mark and the button together, so the rest is the same for both.
bool CDynamicArtPropPage::ApplyColourRow(bool label, int row) {
  int32_t c[4] = {};
  int32_t usedefault = 0;
  int32_t* stored = label ? cache_.labelcmyk : cache_.textcmyk;
  int32_t& storeddefault = label ? cache_.labeldefault : cache_.textdefault;
  CDropDownButton& button = label ? labelcolour_ : textcolour_;
  if (!rowcolour(button, this, row, c, &usedefault)) return false;
  if (std::memcmp(c, stored, sizeof c) == 0 && usedefault == storeddefault) return false;
  const std::string head = PlaceHead(OwnerView());
  // Colour commands pass true for both flags: the selection marks stay up and the view's palette
  // is rebuilt with the new colour. The other commands of these pages pass false for both.
  if (head.empty() || !RunPageCommand(this, head + ColourText(label ? 0 : 1, c[0], c[1], c[2], c[3]), true, true))
    return false;
  std::memcpy(stored, c, sizeof c);
  storeddefault = usedefault;
  cache_.same[label ? 10 : 11] = 1;
  // A colour from the CMYK dialog is already on the button in the dialog's
  // own conversion, which the palette's would override.
  if (row != 1 + CDropDownListBox::kTableSize) showcolour(button, true, usedefault, c, textcolourof(OwnerView()));
  return true;
}

intptr_t CDynamicArtPropPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgDropDownClosed && (wparam == 6076 || wparam == 6077)) {
    // A negative row means that the list was closed without a choice. The message is finished here
    // either way.
    if (static_cast<int>(lparam) >= 0) ApplyColourRow(wparam == 6076, static_cast<int>(lparam));
    return 0;
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}

// The low 16 bits of wparam are the control's id and the high 16 the notification code. A handled
// notification answers true whether or not its command succeeded; the rest goes on to the base
// page.
bool CDynamicArtPropPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  qb::desk::ComboBox* box = combo(this, id);
  const int selected = box != nullptr ? box->getcursel() : -1;
  switch (id) {
    case 1804:
    case 1805:
      if (code == qb::kNotifyComboSelChange) {
        // The style buttons follow the faces of the chosen family first.
        const bool label = id == 1804;
        OnFontSelected(label ? &labelfonts_ : &textfonts_, dynamic_cast<qb::desk::Button*>(getdlgitem(label ? 6078 : 6080)),
                       dynamic_cast<qb::desk::Button*>(getdlgitem(label ? 6079 : 6081)), nullptr);
        return ApplyFont(label), true;
      }
      break;
    case 6078:
    case 6079:
    case 6080:
    case 6081:
      if (code == qb::kNotifyButtonClicked) {
        // The button is flipped before ApplyFont runs, because that reads the style from the
        // buttons and not from the click.
        ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(id)), !checked(this, id));
        return ApplyFont(id <= 6079), true;
      }
      break;
    case 1802:
    case 1803:
      // A picked row is applied from the list's own text, and typed text when the field loses the
      // focus. A selected row of 0 or more also proves that box is not null.
      if (code == qb::kNotifyComboSelChange && selected >= 0) return ApplySize(id == 1802, box->getlbtext(selected)), true;
      if (code == qb::kNotifyComboKillFocus) return ApplySize(id == 1802, getdlgitemtext(id)), true;
      break;
    case 2436:
      if (code == qb::kNotifyEditKillFocus) {
        if (takemodified(getdlgitem(id))) ApplyLabelText(getdlgitemtext(id));
        return true;
      }
      break;
    case 2437:
      if (code == qb::kNotifyEditKillFocus) {
        if (takemodified(getdlgitem(id))) ApplyText(getdlgitemtext(id));
        return true;
      }
      break;
    case 2438:
      if (code == qb::kNotifyEditKillFocus) return ApplyInstances(getdlgitemtext(id)), true;
      break;
    case 1192:
      if (code == qb::kNotifyButtonClicked) return ChooseImageFile(), true;
      break;
    case 508:
    case 512:
    case 514:
    case 516:
      if (code == qb::kNotifyButtonClicked) return ApplyOrientation(id == 508 ? 0 : id == 512 ? 1 : id == 514 ? 2 : 3), true;
      break;
    default: break;
  }
  return CGuiPropPage::oncommand(wparam, lparam);
}

void CDynamicArtPropPage::OnSetActive() {
  KeepRightOfMargin();
  // Tells the sheet which kind of page is in front, before the base class handles the activation.
  if (sheet_ != nullptr) sheet_->activePageKind = Kind();
  CGuiPropPage::OnSetActive();
}

// ---------------------------------------------------------------- print area

CPrintAreaPropPage::CPrintAreaPropPage(CGuiPropSheet* sheet) : CGuiPropPage(12631, sheet) {}

CPrintAreaPropPage::~CPrintAreaPropPage() = default;

bool CPrintAreaPropPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  if (qb::desk::ComboBox* sides = combo(this, 2460)) {
    sides->resetcontent();
    // Each row pairs a text with the number sent after WSIDE, and the two do not run in step: the
    // second row carries 2 and the fourth carries 1. The number is kept as item data, so rows can
    // be reordered without changing what is sent.
    const std::pair<uint32_t, int> rows[] = {{28160, 0}, {28162, 2}, {22754, 3},  {22755, 1}, {22756, 4},
                                             {22757, 5}, {32262, 6}, {32263, 7}, {28164, 8}};
    for (auto [text, data] : rows) {
      const int row = sides->addstring(res(text));
      sides->setitemdata(row, static_cast<uintptr_t>(data));
    }
  }
  filltruetype(line1fonts_, this, 1611);
  filltruetype(line2fonts_, this, 1616);
  for (uint32_t id : {1612u, 1617u, 1230u})
    if (qb::desk::ComboBox* sizes = combo(this, id)) FillTextSizeCombo(*sizes);
  if (heads_.exists() || heads_.subclassdlgitem(2246, this)) FillArrowTypes(&heads_);
  // Attached to the page only when the subclassing has just succeeded, so a repeated call does not
  // attach it twice.
  if (!headsizes_.exists() && headsizes_.subclassdlgitem(1230, this)) headsizes_.Attach(this, 1230);
  setupcolour(colour_, this, 1613, textcolourof(OwnerView()), true);
  // The page applies these four itself, from the lost focus in oncommand or from the message a
  // value edit sends to windowproc.
  for (auto [edit, id] : {std::pair<CValueEdit*, uint32_t>{&rotation_, 1621u}, {&strokewidth_, 2247u},
                          {&offset_, 2438u}, {&offset2_, 2445u}}) {
    if (!edit->exists() && !edit->subclassdlgitem(id, this)) continue;
    edit->SetReformat(false);
    edit->NoCommitOnFocusLoss();
    edit->SetCadView(OwnerView());
  }
  for (uint32_t id : {2436u, 2437u})
    if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(id))) e->limittext(80);
  for (uint32_t k = 0; k < 4; ++k) AttachStyleButton(styles_[k], k < 2 ? 1614 + k : 1616 + k, this, k % 2 != 0);
  // On from the start; EnableControls, called at the end of SetProperties, copies the box into
  // usesizefactor.
  checkdlgbutton(2458, qb::kChecked);
  SetProperties(nullptr);
  return true;
}

// Null shows the cached record again, and without a window or view the record is only kept. The
// same flags are 0 and 1 for the fonts, 4 and 5 for the sizes, 6 for the rotation, 7 and 8 for the
// texts, 9 for the colour, 11 for the arrow, 13 to 15 for head type, head size and stroke width,
// 16 and 17 for the offsets, 18 for the main panel and 19 for the side.
void CPrintAreaPropPage::SetProperties(const zselprintareaprops* record) {
  if (record != nullptr) cache_ = *record;
  CKMView* view = OwnerView();
  if (!exists() || view == nullptr) return;
  const float unit = unitfactor(view);
  for (CValueEdit* edit : {static_cast<CValueEdit*>(&rotation_), static_cast<CValueEdit*>(&strokewidth_), &offset_, &offset2_})
    if (edit->exists()) edit->SetCadView(view);
  // Panels that differ show the main-panel box neither ticked nor clear.
  checkdlgbutton(2459, cache_.same[18] == 0 ? qb::kIndeterminate : cache_.mainpanel != 0 ? qb::kChecked : qb::kUnchecked);
  if (qb::desk::ComboBox* sides = combo(this, 2460); sides != nullptr && cache_.same[19] != 0)
    for (int i = 0; i < sides->getcount(); ++i)
      if (static_cast<int>(sides->getitemdata(i)) == cache_.side) sides->setcursel(i);
  setdlgitemtext(1621, cache_.same[6] != 0 ? FormatValue(cache_.rotation, 'D', 3) : std::string());
  showfont(combo(this, 1611), cache_.same[0] != 0, field(cache_.font1, sizeof cache_.font1));
  showfont(combo(this, 1616), cache_.same[1] != 0, field(cache_.font2, sizeof cache_.font2));
  showsize(combo(this, 1612), cache_.same[4] != 0, cache_.size1 * unit);
  showsize(combo(this, 1617), cache_.same[5] != 0, cache_.size2 * unit);
  showstyle(this, 1614, 1615, field(cache_.style1, sizeof cache_.style1));
  showstyle(this, 1618, 1619, field(cache_.style2, sizeof cache_.style2));
  // Panels whose texts differ show none: a text kept from the panels
  // shown before would pass for theirs, and line 2 switched on would send
  // it to them.
  setdlgitemtext(2436, cache_.same[7] != 0 ? field(cache_.text1, sizeof cache_.text1) : std::string());
  checkdlgbutton(2456, cache_.same[8] != 0 && cache_.line2 != 0 ? qb::kChecked : qb::kUnchecked);
  setdlgitemtext(2437, cache_.same[8] != 0 ? field(cache_.text2, sizeof cache_.text2) : std::string());
  checkdlgbutton(2457, cache_.same[11] != 0 && cache_.arrow != 0 ? qb::kChecked : qb::kUnchecked);
  if (cache_.same[14] != 0) ShowHeadSize(&headsizes_, cache_.headsize * unit);
  else showsize(&headsizes_, false, 0.0f);
  if (cache_.same[13] == 0 || !SelectArrowTypeIfSet(&heads_, cache_.headtype)) heads_.setcursel(-1);
  if (cache_.same[15] != 0) ShowStrokeWidth(getdlgitem(2247), cache_.strokewidth * unit);
  else setdlgitemtext(2247, std::string());
  showcolour(colour_, cache_.same[9] != 0, cache_.usedefault, cache_.cmyk, textcolourof(view));
  auto* offsetedit = dynamic_cast<qb::desk::Edit*>(getdlgitem(2438));
  if (cache_.same[16] != 0 && offsetedit != nullptr) ShowLengthEdit(offsetedit, cache_.offset, unit);
  else setdlgitemtext(2438, std::string());
  if (cache_.same[17] != 0) {
    // There is no stored mark for a second offset: two offsets more than 0.005 apart count as two,
    // in document units. With equal ones the box is clear and the second field repeats the first.
    const bool two = std::fabs(cache_.offset - cache_.offset2) > 0.005f;
    checkdlgbutton(2964, two ? qb::kChecked : qb::kUnchecked);
    if (auto* second = dynamic_cast<qb::desk::Edit*>(getdlgitem(2445)))
      ShowLengthEdit(second, two ? cache_.offset2 : cache_.offset, unit);
  } else {
    // Neither ticked nor clear, which checked reads as off, so ApplyOffsets leaves the second
    // offsets alone until the user clicks the box.
    checkdlgbutton(2964, qb::kIndeterminate);
    setdlgitemtext(2445, std::string());
  }
  // Cleared after the fields are filled, since filling them is no edit: oncommand applies the head
  // size on a lost focus only when this mark is set, and the four fields below only when their
  // text was modified.
  headsizes_.edited = 0;
  for (uint32_t id : {1621u, 2247u, 2436u, 2437u}) takemodified(getdlgitem(id), true);
  // Last, because it reads the boxes set above to decide which controls are usable.
  EnableControls();
}

void CPrintAreaPropPage::EnableControls() {
  usesizefactor = checked(this, 2458);
  const bool arrow = checked(this, 2457), line2 = checked(this, 2456);
  for (uint32_t id : {1230u, 2246u, 2247u})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(arrow);
  for (uint32_t id : {1616u, 1617u, 2437u, 1618u, 1619u})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(line2);
  // With line 2 on its style buttons follow the faces of its font.
  if (line2 && line2fonts_.exists() && line2fonts_.getcursel() >= 0)
    OnFontSelected(&line2fonts_, dynamic_cast<qb::desk::Button*>(getdlgitem(1618)),
                   dynamic_cast<qb::desk::Button*>(getdlgitem(1619)), nullptr);
  if (qb::desk::Window* w = getdlgitem(2445)) w->enablewindow(checked(this, 2964));
}

std::string CPrintAreaPropPage::style(int line) const {
  return line == 1 ? fontstyle(this, 1614, 1615) : fontstyle(this, 1618, 1619);
}

bool CPrintAreaPropPage::ApplyFont(int line) {
  qb::desk::ComboBox* fonts = combo(this, line == 1 ? 1611 : 1616);
  if (fonts == nullptr || fonts->getcursel() < 0) {
    qb::desk::messagebox(fonts != nullptr ? static_cast<qb::desk::Window*>(fonts) : this, "Plese set", "ERROR",
                         qb::kBoxOk);
    if (fonts != nullptr) fonts->setfocus();
    return false;
  }
  const std::string name = fonts->getlbtext(fonts->getcursel());
  const std::string s = style(line);
  if (!RunPanel(this, FontText(name, s, line == 1 ? " FONT " : " FONTTWO "), false, false)) return false;
  put(line == 1 ? cache_.font1 : cache_.font2, sizeof cache_.font1, name);
  put(line == 1 ? cache_.style1 : cache_.style2, sizeof cache_.style1, s);
  cache_.same[line == 1 ? 0 : 1] = 1;
  return true;
}

// A typed 10 is 2.54 mm; with a unit of 25.4 the cache then holds 0.1. Unlike the dynamic art
// page, the size is written as a size factor only while the box for it is ticked.
bool CPrintAreaPropPage::ApplySize(int line, const std::string& text) {
  CKMView* view = OwnerView();
  float size = 0.0f;
  if (!readsize(view, text, &size)) return false;
  const float unit = unitfactor(view);
  float& cached = line == 1 ? cache_.size1 : cache_.size2;
  // Compared in millimetres with a tolerance of 0.005, so a size just picked from the list is not
  // sent again when the field loses the focus. Differing panels always take it.
  if (cache_.same[line == 1 ? 4 : 5] != 0 && std::fabs(cached * unit - size) <= 0.005f) return false;
  if (!RunKeywordValue(this, PanelHead(view), line == 1 ? " SIZE " : " SIZETWO ", SizeText(view, size, usesizefactor),
                       false, false))
    return false;
  cached = size / unit;
  cache_.same[line == 1 ? 4 : 5] = 1;
  return true;
}

bool CPrintAreaPropPage::ApplyLineText(int line, const std::string& text) {
  const std::string head = PanelHead(OwnerView());
  if (head.empty()) return false;
  const std::string quoted = text.empty() ? std::string("\"\"") : QuoteText(text, '"');
  if (!RunPageCommand(this, head + (line == 1 ? " TEXT " : " DESC ") + quoted, false, false)) return false;
  put(line == 1 ? cache_.text1 : cache_.text2, sizeof cache_.text1, text);
  cache_.same[line == 1 ? 7 : 8] = 1;
  return true;
}

bool CPrintAreaPropPage::ApplyLine2(bool on) {
  checkdlgbutton(2456, on ? qb::kChecked : qb::kUnchecked);
  EnableControls();
  CKMView* view = OwnerView();
  const std::string head = PanelHead(view);
  if (head.empty()) return false;
  if (on) {
    put(cache_.text2, sizeof cache_.text2, getdlgitemtext(2437));
    // The text quoted with its quotes doubled, so that it cannot end early
    // and add words of its own to the command.
    const std::string line2 = field(cache_.text2, sizeof cache_.text2);
    const std::string command = head + " DESC " + (line2.empty() ? std::string("''") : QuoteText(line2, '\'')) + " " +
                                FontText(field(cache_.font2, sizeof cache_.font2), field(cache_.style2, sizeof cache_.style2), " FONTTWO ") +
                                " SIZETWO " + SizeText(view, cache_.size2 * unitfactor(view), usesizefactor);
    if (!RunPageCommand(this, command, false, false)) return false;
    for (int f : {1, 3, 5, 8}) cache_.same[f] = 1;
    cache_.line2 = 1;
    return true;
  }
  if (!RunPageCommand(this, head + " DESC ''", false, false)) return false;
  cache_.text2[0] = '\0';
  cache_.line2 = 0;
  cache_.same[8] = 1;
  return true;
}

// Accepts more than -360 up to 360 degrees: 360 passes and -360 is refused. The sheet's
// valuesAccepted tells whether the last typed rotation was taken; it is 0 after a refused value
// and after a failed command.
bool CPrintAreaPropPage::ApplyRotation(const std::string& text) {
  CKMView* view = OwnerView();
  float v = 0.0f;
  const bool ok = CheckPageValue(view, text, -360.0f, 360.0f, res(21710), res(21709), true, &v);
  if (!ok) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(1621))) {
      e->setfocus();
      // The whole text is selected, so that typing replaces the refused value.
      e->setsel(0, -1);
    }
    return false;
  }
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  // An unchanged rotation is a success, not a refusal: it runs nothing but answers true, and
  // oncommand does not mark the field for another check.
  if (cache_.same[6] != 0 && std::fabs(v - cache_.rotation) <= 0.005f) return true;
  if (!RunKeywordValue(this, PanelHead(view), " ORIENT ", FormatValue(v, 'D', 3), false, false)) {
    if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
    return false;
  }
  cache_.rotation = v;
  cache_.same[6] = 1;
  return true;
}

// Takes points, above 0 and up to 144. Unlike the sizes it is not compared with the cache, so each
// call with a valid value runs a command.
bool CPrintAreaPropPage::ApplyStrokeWidth(const std::string& text) {
  CKMView* view = OwnerView();
  float points = 0.0f;
  if (!CheckPageValue(view, text, 0.0f, 144.0f, res(22248), res(22247), true, &points)) {
    if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(2247))) {
      e->setfocus();
      e->setsel(0, -1);
    }
    return false;
  }
  // A point is 1/72 inch, or 0.35277778 mm: 72 points become 25.4 mm, which the cache holds as 1
  // when the unit is 25.4.
  const float millimetres = points * 0.35277778f;
  if (!RunKeywordValue(this, PanelHead(view), " SWIDTH ", SizeText(view, millimetres, usesizefactor), false, false))
    return false;
  cache_.strokewidth = millimetres / unitfactor(view);
  cache_.same[15] = 1;
  return true;
}

// The row is only a position in the list; the side sent is the row's item data, so row 3 sends 1.
// A row outside the list, a negative side or the side all panels already have runs nothing.
bool CPrintAreaPropPage::ApplySide(int row) {
  qb::desk::ComboBox* sides = combo(this, 2460);
  if (sides == nullptr || row < 0 || row >= sides->getcount()) return false;
  const int side = static_cast<int>(sides->getitemdata(row));
  if ((cache_.same[19] != 0 && side == cache_.side) || side < 0) return false;
  char part[32];
  std::snprintf(part, sizeof part, " WSIDE %d ", side);
  const std::string head = PanelHead(OwnerView());
  if (head.empty() || !RunPageCommand(this, head + part, false, false)) return false;
  cache_.side = side;
  cache_.same[19] = 1;
  return true;
}

// Sent without a comparison with the cache, so a click on the mixed box applies even when the
// cached value happens to match.
bool CPrintAreaPropPage::ApplyMainPanel(bool on) {
  char part[16];
  std::snprintf(part, sizeof part, " CP %d ", on ? 1 : 0);
  const std::string head = PanelHead(OwnerView());
  if (head.empty() || !RunPageCommand(this, head + part, false, false)) return false;
  cache_.mainpanel = on ? 1 : 0;
  cache_.same[18] = 1;
  return true;
}

// An arrow is a head size above 0. Switching on sends head size, head type and stroke width in one
// command; switching off sends a head size of 0 and leaves the cached size alone, so ticking the
// box again can start from it.
bool CPrintAreaPropPage::ApplyArrow(bool on) {
  checkdlgbutton(2457, on ? qb::kChecked : qb::kUnchecked);
  EnableControls();
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  const std::string head = PanelHead(view);
  if (head.empty()) return false;
  const float unit = unitfactor(view);
  if (!on) {
    if (!RunPageCommand(this, head + " HEADSIZE " + FormatValue(0.0f, 'D', 3), false, false)) return false;
    cache_.arrow = 0;
    cache_.same[11] = 1;
    return true;
  }
  // Starts from the cached size in millimetres; ReadHeadSize can replace it with what the list
  // shows.
  float size = cache_.headsize * unit;
  int changed = 0;
  ReadHeadSize(view, &headsizes_, &size, &changed);
  headsizes_.edited = 0;
  // A panel without a head size takes the document's default one.
  if (size < 0.005f) {
    const float shown = ScaleByMarkerSizeFactor(view->GetZDoc(), 50.0f);
    // The scaled value is in hundredths of an inch: if scaling left it at 50, the size is 12.7 mm
    // and the field shows 50.00.
    size = shown * 0.254f;
    setdlgitemtext(1230, FormatValue(shown, 'D', 2));
  }
  char types[16];
  std::snprintf(types, sizeof types, "%d", cache_.headtype);
  const std::string command = head + " HEADSIZE " + SizeText(view, size, usesizefactor) + " HEADTYPE " + types +
                              " SWIDTH " + SizeText(view, cache_.strokewidth * unit, usesizefactor);
  if (!RunPageCommand(this, command, false, false)) return false;
  // Arrow, head type, head size and stroke width are now alike on all the panels, since the one
  // command carried them all.
  for (int f : {11, 13, 14, 15}) cache_.same[f] = 1;
  cache_.arrow = 1;
  cache_.headsize = size / unit;
  return true;
}

// The picked colour for the selected panels. cache_ keeps the four parts and the default mark side
// by side, and both are compared: the default row comes as four -1 parts with the mark set.
bool CPrintAreaPropPage::ApplyColourRow(int row) {
  int32_t c[4] = {};
  int32_t usedefault = 0;
  if (!rowcolour(colour_, this, row, c, &usedefault)) return false;
  if (std::memcmp(c, cache_.cmyk, sizeof c) == 0 && usedefault == cache_.usedefault) return false;
  const std::string head = PanelHead(OwnerView());
  if (head.empty() || !RunPageCommand(this, head + ColourText(0, c[0], c[1], c[2], c[3]), true, true)) return false;
  std::memcpy(cache_.cmyk, c, sizeof c);
  cache_.usedefault = usedefault;
  cache_.same[9] = 1;
  // The row after the default and the palette is the CMYK dialog's, 41 with 40 colours; its dialog
  // has already coloured the button.
  if (row != 1 + CDropDownListBox::kTableSize) showcolour(colour_, true, usedefault, c, textcolourof(OwnerView()));
  return true;
}

intptr_t CPrintAreaPropPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgDropDownClosed && wparam == 1613) {
    // As on the dynamic art page, a negative row is a list closed without a choice.
    if (static_cast<int>(lparam) >= 0) ApplyColourRow(static_cast<int>(lparam));
    return 0;
  }
  // A value edit took a typed value: as if it lost the focus, the
  // rotation and stroke width counted as changed.
  if (message == qb::kMsgUser + 101) {
    const uint32_t id = static_cast<uint32_t>(wparam);
    // Only these two need the mark, because their case in oncommand asks takemodified first. The
    // offsets are read on every loss of focus.
    if (id == 1621 || id == 2247) {
      if (auto* e = qobject_cast<QLineEdit*>(getdlgitem(id) != nullptr ? getdlgitem(id)->widget() : nullptr))
        e->setModified(true);
    }
    if (id == 1621 || id == 2247 || id == 2438 || id == 2445) {
      // Packs the id into the low 16 bits and the code into the high ones, the form oncommand
      // takes apart, so that both ways of finishing an entry run the same code.
      oncommand(static_cast<uintptr_t>(id) | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16), 0);
      return 0;
    }
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}

// Sends both offsets together when either moved or the second was switched on or off. True also
// means that nothing had to change; false is a refused entry, no selected panels or a failed
// command.
bool CPrintAreaPropPage::ApplyOffsets() {
  CKMView* view = OwnerView();
  if (view == nullptr) return false;
  const float unit = unitfactor(view);
  auto length = [unit](float v) {
    char text[48];
    if (std::fabs(unit - 1.0f) > 0.005f) std::snprintf(text, sizeof text, "%.4f*#I", v / unit);
    else std::snprintf(text, sizeof text, "%.5f*#M", v);
    return std::string(text);
  };
  const bool two = checked(this, 2964);
  // Each offset typed is read into the cache; only a change runs.
  bool changed = false;
  // Read into copies: when the second field is refused, the first one's new value is dropped as
  // well, and cache_ still matches the panels.
  float read[2] = {cache_.offset, cache_.offset2};
  const uint32_t ids[2] = {2438u, 2445u};
  for (int i = 0; i < 2; ++i) {
    if (i == 1 && !two) continue;
    auto* edit = dynamic_cast<qb::desk::Edit*>(getdlgitem(ids[i]));
    if (edit == nullptr || edit->text().empty()) continue;
    // A negative or unreadable offset is refused with the edit focused;
    // nothing runs.
    bool moved = false;
    if (ReadLengthEdit(edit, &read[i], &moved, unit) != 1) return false;
    // Panels whose offsets differ all take the one typed.
    if (moved || cache_.same[16 + i] == 0) changed = true;
  }
  // Switching the second offset on or off is a change of its own.
  if (two != (cache_.same[17] != 0 && std::fabs(cache_.offset - cache_.offset2) > 0.005f)) changed = true;
  if (!changed) return true;
  const std::string head = PanelHead(view);
  if (head.empty()) return false;
  const std::string first = getdlgitemtext(2438);
  // A filled field goes into the command as typed; the number read from it serves the comparison
  // and the cache.
  std::string command = head + " OFFSET " + (first.empty() ? length(read[0]) : first);
  if (two) {
    const std::string second = getdlgitemtext(2445);
    command += " OFFSET2 " + (second.empty() ? length(read[1]) : second);
  }
  if (!RunPageCommand(this, command, false, false)) return false;
  cache_.offset = read[0];
  cache_.same[16] = 1;
  if (two) {
    cache_.offset2 = read[1];
    cache_.same[17] = 1;
  }
  return true;
}

// ReadHeadSize starts from the cached size and reports a change through its last argument. The
// command carries the size as a size factor or in document units, as the box on the page says.
bool CPrintAreaPropPage::ApplyHeadSize() {
  CKMView* view = OwnerView();
  if (view == nullptr || !headsizes_.exists()) return false;
  const float unit = unitfactor(view);
  float size = cache_.headsize * unit;
  int changed = 0;
  // A refusal of typed text is told by the reading.
  if (!ReadHeadSize(view, &headsizes_, &size, &changed)) return false;
  // Panels whose heads differ all take the size, even the one shown.
  if (changed == 0 && cache_.same[14] != 0) return true;
  if (!RunKeywordValue(this, PanelHead(view), " HEADSIZE ", SizeText(view, size, usesizefactor), false, false))
    return false;
  cache_.headsize = size / unit;
  cache_.same[14] = 1;
  return true;
}

bool CPrintAreaPropPage::ApplyHeadType(int row) {
  // The row asked for is selected first, because ReadArrowType reads the list and not the
  // argument. That lets the method be called with a row the list does not show yet.
  if (heads_.exists() && heads_.getcursel() != row) heads_.setcursel(row);
  int chosen = cache_.headtype, changed = 0;
  ReadArrowType(&heads_, &chosen, &changed);
  row = chosen;
  // No type, or the type all panels already have, runs nothing. Panels whose types differ take the
  // chosen one even when it equals the cached one.
  if (row < 0 || (cache_.same[13] != 0 && changed == 0)) return false;
  char type[16];
  std::snprintf(type, sizeof type, "%d", row);
  if (!RunKeywordValue(this, PanelHead(OwnerView()), " HEADTYPE ", type, false, false)) return false;
  cache_.headtype = row;
  cache_.same[13] = 1;
  return true;
}

// Takes the id and code from wparam as the dynamic art page does. Handled notifications answer
// true whatever became of the command, and unhandled ones go to the base page.
bool CPrintAreaPropPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  qb::desk::ComboBox* box = combo(this, id);
  const int selected = box != nullptr ? box->getcursel() : -1;
  switch (id) {
    case 1611:
    case 1616:
      if (code == qb::kNotifyComboSelChange) {
        const bool one = id == 1611;
        // The style buttons are matched to the new font before ApplyFont reads them, so the
        // command names the style they show afterwards.
        OnFontSelected(one ? &line1fonts_ : &line2fonts_, dynamic_cast<qb::desk::Button*>(getdlgitem(one ? 1614 : 1618)),
                       dynamic_cast<qb::desk::Button*>(getdlgitem(one ? 1615 : 1619)), nullptr);
        return ApplyFont(one ? 1 : 2), true;
      }
      break;
    case 1614:
    case 1615:
    case 1618:
    case 1619:
      if (code == qb::kNotifyButtonClicked) {
        // Flipped first, since ApplyFont takes the style from the buttons.
        ShowStylePushed(dynamic_cast<qb::desk::Button*>(getdlgitem(id)), !checked(this, id));
        return ApplyFont(id <= 1615 ? 1 : 2), true;
      }
      break;
    case 1612:
    case 1617:
      if (code == qb::kNotifyComboSelChange && selected >= 0)
        return ApplySize(id == 1612 ? 1 : 2, box->getlbtext(selected)), true;
      if (code == qb::kNotifyComboKillFocus) return ApplySize(id == 1612 ? 1 : 2, getdlgitemtext(id)), true;
      break;
    case 2436:
    case 2437:
      // Only a text the user changed is sent: the empty field of panels
      // whose texts differ, merely passed through, would wipe them all.
      if (code == qb::kNotifyEditKillFocus) {
        if (takemodified(getdlgitem(id))) ApplyLineText(id == 2436 ? 1 : 2, getdlgitemtext(id));
        return true;
      }
      break;
    case 2456:
      if (code == qb::kNotifyButtonClicked) return ApplyLine2(checked(this, 2456)), true;
      break;
    case 1621:
    case 2247:
      // Only a value the user changed is checked: an empty field of values
      // that differ is left as it is. A refused rotation stays marked, so
      // that it is checked again.
      if (code == qb::kNotifyEditKillFocus && takemodified(getdlgitem(id))) {
        const bool ok = id == 1621 ? ApplyRotation(getdlgitemtext(id)) : ApplyStrokeWidth(getdlgitemtext(id));
        if (!ok && id == 1621)
          if (auto* e = qobject_cast<QLineEdit*>(getdlgitem(id)->widget())) e->setModified(true);
        return true;
      }
      // An unchanged field still ends here: the loss of focus is handled, with nothing to send.
      if (code == qb::kNotifyEditKillFocus) return true;
      break;
    case 2459:
      if (code == qb::kNotifyButtonClicked) {
        // A click on the mixed state ticks the box.
        if (isdlgbuttonchecked(2459) == qb::kIndeterminate) checkdlgbutton(2459, qb::kChecked);
        return ApplyMainPanel(checked(this, 2459)), true;
      }
      break;
    case 1230:
      if (code == qb::kNotifyComboSelChange && selected >= 0) return ApplyHeadSize(), true;
      // Passing through the list without editing sends nothing; SetProperties and ApplyArrow clear
      // the mark.
      if (code == qb::kNotifyComboKillFocus && headsizes_.edited != 0) return ApplyHeadSize(), true;
      break;
    case 2246:
      if (code == qb::kNotifyComboSelChange) return ApplyHeadType(selected), true;
      break;
    case 2460:
      if (code == qb::kNotifyComboSelChange) return ApplySide(selected), true;
      break;
    case 2457:
      if (code == qb::kNotifyButtonClicked) return ApplyArrow(checked(this, 2457)), true;
      break;
    case 2438:
    case 2445:
      if (code == qb::kNotifyEditKillFocus) return ApplyOffsets(), true;
      break;
    case 2964:
      if (code == qb::kNotifyButtonClicked) {
        if (isdlgbuttonchecked(2964) == qb::kIndeterminate) checkdlgbutton(2964, qb::kChecked);
        // EnableControls first opens or locks the second field to match the box, then ApplyOffsets
        // reads the same box and sends the change.
        return EnableControls(), ApplyOffsets(), true;
      }
      break;
    case 2458:
      // Changes no panel. It only decides how the sizes in later commands are written: as a size
      // factor or in document units.
      if (code == qb::kNotifyButtonClicked) return EnableControls(), true;
      break;
    default: break;
  }
  return CGuiPropPage::oncommand(wparam, lparam);
}

void CPrintAreaPropPage::OnSetActive() {
  KeepRightOfMargin();
  if (sheet_ != nullptr) sheet_->activePageKind = Kind();
  CGuiPropPage::OnSetActive();
}
