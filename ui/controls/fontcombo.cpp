/*
 * Gathers the system's TrueType families and the font table's names, shows them in one combo and
 * keeps the style buttons and size field of a page in step with it. Filling goes in stages: clear,
 * enumerate the faces, read the table, then sort and list. TrueType items carry a pointer to their
 * record as item data, table fonts carry a marker value, and selection, icons and the font
 * specification all tell the two apart by it. Records must therefore outlive the items that point
 * to them.
 */
#include "ui/controls/fontcombo.h"

#include <fontconfig/fontconfig.h>

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <cmath>
#include <utility>

#include "app/menutable.h"
#include "app/menutablewarn.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/fronthelpers.h"

namespace {

constexpr const char* kFontTable = "TBLFONT";

// The program's texts are GBK; only a Western code page shows the table's
// stroke fonts, whose names are not meant for other systems.
int g_codepage = 936;

std::string resstring(uint32_t id) { return std::string(qb::res::string(id)); }

QIcon iconof(uint32_t id) {
  const std::span<const uint8_t> bytes = qb::res::image(id);
  QPixmap p;
  if (!bytes.empty()) p.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG");
  return QIcon(p);
}

QComboBox* qcombo(qb::desk::ComboBox* combo) {
  // Gives null when the widget is no QComboBox, so callers test the result before using Qt's own
  // functions.
  return combo != nullptr ? qobject_cast<QComboBox*>(combo->widget()) : nullptr;
}

bool pressed(const qb::desk::Button* b) { return b != nullptr && b->getcheck() == qb::kChecked; }

void setbutton(qb::desk::Button* b, bool down, bool enabled) {
  // A page may lack one of the buttons; a null one is passed over.
  if (b == nullptr) return;
  ShowStylePushed(b, down);
  b->enablewindow(enabled);
}

// Whether a sorts before b: higher priority first, vertical faces after
// the horizontal ones of their priority, then by name.
bool fontbefore(const ztruetype_tag& a, const ztruetype_tag& b) {
  if (a.priority != b.priority) return a.priority > b.priority;
  const bool va = !a.name.empty() && a.name[0] == '@';
  const bool vb = !b.name.empty() && b.name[0] == '@';
  // Exactly one of the two is vertical here, and a comes first when that one is b. By name alone
  // the vertical faces would lead, because the at sign sorts before the letters.
  if (va != vb) return vb;
  return a.name < b.name;
}

}  // namespace

int FontComboCodePage() { return g_codepage; }
void SetFontComboCodePage(int codepage) { g_codepage = codepage; }

// ---- CTableCombo

CTableCombo::~CTableCombo() = default;

bool CTableCombo::ReadTable(const std::string& name, int flag, int* error) {
  table_ = std::make_unique<CTable>();
  int cause = 0;
  if (!table_->Read(name, flag != 0, &cause)) {
    // A failure that names no cause is given as 1, so error is never 0 when the result is false.
    if (error != nullptr) *error = cause != 0 ? cause : 1;
    table_.reset();
    return false;
  }
  if (error != nullptr) *error = 0;
  return true;
}

bool CTableCombo::LoadTable(const std::string& name, const std::string& selected, int flag, int* error) {
  if (!ReadTable(name, flag, error)) return false;
  entries_.clear();
  int chosen = -1;
  for (const auto& menu : table_->Menus()) {
    for (const auto& item : menu->Entries()) {
      const CEntry* e = item->GetEntry();
      if (e == nullptr) continue;
      const int index = addstring(e->GetLabel());
      if (index < 0) continue;
      entries_.push_back(e);
      // The pointer belongs to table_ and is good only as long as that table is kept.
      setitemdata(index, reinterpret_cast<uintptr_t>(e));
      // The first matching label wins when the table holds the same label twice.
      if (chosen < 0 && !selected.empty() && e->GetLabel() == selected) chosen = index;
    }
  }
  if (chosen >= 0) setcursel(chosen);
  return true;
}

const CEntry* CTableCombo::GetSelectedEntry() const {
  const int cur = getcursel();
  if (cur < 0) return nullptr;
  return reinterpret_cast<const CEntry*>(getitemdata(cur));
}

// ---- CFontCombo

bool CFontCombo::LoadTable(const std::string& name, const std::string&, int flag, int* error) {
  if (!ReadTable(name, flag, error)) return false;
  // Names are added to those already kept and nothing is listed yet. A reload therefore needs
  // ClearFonts before it and Fill after it, the order InitFontCombo follows.
  for (const auto& menu : table_->Menus())
    for (const auto& item : menu->Entries())
      if (const CEntry* e = item->GetEntry()) AddTableFont(e->GetLabel());
  return true;
}

void CFontCombo::AddFont(const ztruetype_tag& record) {
  // Records are handed out as item data, so they keep their place.
  if (truetype_.size() == truetype_.capacity()) truetype_.reserve(truetype_.size() + 10);
  // Each record is an allocation of its own: when the vector grows or Fill swaps its elements,
  // only the owning pointers move, and the addresses in the item data hold.
  truetype_.push_back(std::make_unique<ztruetype_tag>(record));
}

bool CFontCombo::FindFont(const std::string& name) const {
  for (const auto& r : truetype_)
    if (r->name == name) return true;
  return false;
}

// Flags are only ever joined, never taken back, so the order in which a family's faces arrive does
// not matter. A name not in the list changes nothing.
void CFontCombo::MergeFont(const ztruetype_tag& record) {
  for (auto& r : truetype_) {
    if (r->name != record.name) continue;
    r->anystyle |= record.anystyle;
    r->boldface |= record.boldface;
    r->italicface |= record.italicface;
    return;
  }
}

void CFontCombo::ClearFonts() {
  // The items go first, because their data points into the records freed next.
  resetcontent();
  truetype_.clear();
  tablefonts_.clear();
}

void CFontCombo::Fill(bool truetype, bool tablefonts) {
  // Both choices are remembered so that ShowCurrentFont can fill the list again in the same way
  // after adding a font.
  filledtruetype_ = truetype;
  filledtable_ = tablefonts;
  // The current choice goes with the old items; a caller that needs one has to set it again.
  resetcontent();
  // Selection sorts: the lists are short and rebuilt in place.
  for (size_t i = 0; i + 1 < truetype_.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < truetype_.size(); ++j)
      if (fontbefore(*truetype_[j], *truetype_[best])) best = j;
    if (best != i) std::swap(truetype_[i], truetype_[best]);
  }
  // The bound is written as i + 1 < size because size - 1 would wrap round to a huge number for an
  // empty list.
  for (size_t i = 0; i + 1 < tablefonts_.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < tablefonts_.size(); ++j)
      if (tablefonts_[j] < tablefonts_[best]) best = j;
    if (best != i) std::swap(tablefonts_[i], tablefonts_[best]);
  }
  QComboBox* c = qcombo(this);
  auto add = [&](const std::string& text, uintptr_t data) {
    const int index = addstring(text);
    if (index < 0) return;
    // The data must be in place before the icon is asked for, since IconAt reads it to choose the
    // picture.
    setitemdata(index, data);
    if (c != nullptr) c->setItemIcon(index, iconof(IconAt(index)));
  };
  if (truetype)
    for (const auto& r : truetype_) add(r->name, reinterpret_cast<uintptr_t>(r.get()));
  // With the initial code page 936 this loop is skipped even when table fonts are asked for; the
  // names stay in tablefonts_ all the same.
  if (tablefonts && g_codepage == 1252)
    for (const auto& n : tablefonts_) add(n, kTableFont);
}

const ztruetype_tag* CFontCombo::FontAt(int index) const {
  if (index < 0 || index >= getcount()) return nullptr;
  const uintptr_t data = getitemdata(index);
  // Neither value is an address: one marks a table font, the other an item without a record. Both
  // must be caught before the cast.
  if (data == kTableFont || data == 0) return nullptr;
  return reinterpret_cast<const ztruetype_tag*>(data);
}

uint32_t CFontCombo::IconAt(int index) const {
  if (index < 0 || index >= getcount()) return kOtherIcon;
  if (getitemdata(index) == kTableFont) return kTableIcon;
  const ztruetype_tag* r = FontAt(index);
  return r != nullptr && r->priority != 0 ? kTrueTypeIcon : kOtherIcon;
}

// ---- enumeration

void EnumTrueTypeFontsProc(CFontCombo* combo, const std::string& family, bool bold, bool italic) {
  if (combo == nullptr || family.empty()) return;
  ztruetype_tag r;
  r.name = family;
  // True for two plain cases: neither flag set, or both. A family met first as bold has boldface
  // alone; when its regular face follows, the merge sets all three flags.
  if (bold == italic) {
    // A regular or a bold-italic face: every style can be drawn.
    r.anystyle = r.boldface = r.italicface = 1;
  } else if (italic) {
    r.italicface = 1;
  } else {
    r.boldface = 1;
  }
  if (combo->FindFont(family)) combo->MergeFont(r);
  else combo->AddFont(r);
}

void EnumTrueTypeFonts(CFontCombo* combo) {
  if (combo == nullptr || !FcInit()) return;
  // An empty pattern puts no condition on the fonts, so the list covers all the installed ones,
  // and the format is tested below.
  FcPattern* pattern = FcPatternCreate();
  // The listed patterns carry only the properties named here, so one read in the loop has to be in
  // this set.
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, os);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* format = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
          std::string(reinterpret_cast<const char*>(format)) != "TrueType")
        continue;
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      // A property that cannot be read leaves its default, so such a face counts as regular and
      // upright.
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
      // Anything lighter than bold, semibold included, counts as not bold, and an oblique slant
      // counts as italic. The name is copied into a string for the call, before the set that owns
      // it is destroyed.
      EnumTrueTypeFontsProc(combo, reinterpret_cast<const char*>(family), weight >= FC_WEIGHT_BOLD,
                            slant != FC_SLANT_ROMAN);
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pattern);
}

bool InitFontCombo(qb::desk::Window*, CFontCombo* combo, bool truetype, bool tablefonts) {
  if (combo == nullptr) return false;
  combo->ClearFonts();
  EnumTrueTypeFonts(combo);
  int error = 0;
  // Flag 0 keeps the table's own reading quiet, because the failure is reported in the box below.
  // The TrueType fonts are already gathered and are still listed, and the result stays true.
  if (!combo->LoadTable(kFontTable, std::string(), 0, &error)) {
    const std::string text =
        resstring(21643) + " - " + kFontTable + "\n" + TableFileErrorText(error);
    qb::desk::messagebox(combo, text, resstring(21644), qb::kBoxOk);
  }
  FillFontCombo(combo, truetype, tablefonts);
  return true;
}

void FillFontCombo(CFontCombo* combo, bool truetype, bool tablefonts) {
  if (combo != nullptr) combo->Fill(truetype, tablefonts);
}

// ---- the buttons

bool OnFontSelected(CFontCombo* combo, qb::desk::Button* bold, qb::desk::Button* italic, std::string* name) {
  const int cur = combo != nullptr ? combo->getcursel() : -1;
  const ztruetype_tag* r = cur >= 0 ? combo->FontAt(cur) : nullptr;
  // No choice and a table font both end here; the name is empty for the first and the item's text
  // for the second.
  if (r == nullptr) {
    setbutton(bold, false, false);
    setbutton(italic, false, false);
    if (name != nullptr) *name = cur >= 0 ? combo->getlbtext(cur) : std::string();
    return true;
  }
  // The states are read before either button is changed, so a style the user pressed survives the
  // move to a font that allows it.
  const bool b = pressed(bold), i = pressed(italic);
  // This test has to come first: a family with every style has boldface and italicface set too,
  // and would otherwise get a button forced down.
  if (r->anystyle != 0) {
    setbutton(bold, b, true);
    setbutton(italic, i, true);
  } else if (r->boldface != 0) {
    setbutton(bold, true, false);
    setbutton(italic, i, true);
  } else if (r->italicface != 0) {
    setbutton(italic, true, false);
    setbutton(bold, b, true);
  }
  if (name != nullptr) *name = r->name;
  return true;
}

void SetStyleButtons(qb::desk::Button* bold, qb::desk::Button* italic, const std::string& style) {
  const bool b = style == "TTF B" || style == "TTF BI";
  const bool i = style == "TTF I" || style == "TTF BI";
  // Only the pressed look changes here; whether the buttons are enabled is left to OnFontSelected.
  ShowStylePushed(bold, b);
  ShowStylePushed(italic, i);
}

bool BuildFontSpec(CFontCombo* combo, qb::desk::Button* bold, qb::desk::Button* italic, std::string* name,
                   std::string* style) {
  if (combo == nullptr) return false;
  const int cur = combo->getcursel();
  if (cur < 0) {
    qb::desk::messagebox(combo, "Plese set", "ERROR", qb::kBoxOk);
    combo->setfocus();
    return false;
  }
  const uint32_t sb = bold != nullptr ? bold->getcheck() : qb::kUnchecked;
  const uint32_t si = italic != nullptr ? italic->getcheck() : qb::kUnchecked;
  // The word follows the two buttons: bold up and italic down gives "TTF I". It stays empty if a
  // button is in a state other than checked or unchecked.
  std::string word;
  if (sb == qb::kUnchecked && si == qb::kUnchecked) word = "TTF R";
  else if (sb == qb::kUnchecked && si == qb::kChecked) word = "TTF I";
  else if (sb == qb::kChecked && si == qb::kUnchecked) word = "TTF B";
  else if (sb == qb::kChecked && si == qb::kChecked) word = "TTF BI";
  const std::string text = combo->getlbtext(cur);
  if (combo->getitemdata(cur) == CFontCombo::kTableFont) {
    // The buttons do not count for a table font: its style word is the value of its table entry,
    // or "NONE" when the table or the entry cannot be read.
    word = "NONE";
    // The combo keeps only the names of table fonts, so the table is read again and searched by
    // the item's text. The value is copied into word before this table goes.
    CTable table;
    if (table.Read(kFontTable, true)) {
      const CMenuEntry* m = table.FindEntry(text);
      if (m != nullptr && m->GetEntry() != nullptr) word = m->GetEntry()->Value();
    }
  }
  if (name != nullptr) *name = text;
  if (style != nullptr) *style = word;
  return true;
}

bool ShowCurrentFont(CFontCombo* combo, const std::string& name) {
  if (combo == nullptr) return false;
  if (name.empty()) {
    combo->setcursel(-1);
    return false;
  }
  const QString want = QString::fromStdString(name);
  auto exact = [&]() {
    for (int i = 0; i < combo->getcount(); ++i)
      if (QString::fromStdString(combo->getlbtext(i)).compare(want, Qt::CaseInsensitive) == 0) return i;
    return -1;
  };
  // A full match is sought through the whole list before any beginning is accepted, so "Arial" is
  // not taken for an "Arial Black" standing above it.
  int found = exact();
  for (int i = 0; i < combo->getcount() && found < 0; ++i)
    if (QString::fromStdString(combo->getlbtext(i)).startsWith(want, Qt::CaseInsensitive)) found = i;
  // Without TrueType fonts in the list the new record would not be shown, so none is added then.
  if (found < 0 && combo->filledtruetype_) {
    ztruetype_tag r;
    r.name = name;
    r.anystyle = r.boldface = r.italicface = 1;
    // Marks the record as one the enumeration did not supply; those keep the default 1.
    r.present = 0;
    combo->AddFont(r);
    // Filling sorts the records and replaces the items, so the new entry's index is known only
    // after another search.
    combo->Fill(combo->filledtruetype_, combo->filledtable_);
    found = exact();
  }
  // A failed search passes -1, which leaves nothing chosen.
  combo->setcursel(found);
  return found >= 0;
}

int FindFontBeginning(const CFontCombo* combo, const std::string& name) {
  if (combo == nullptr || name.empty()) return -1;
  for (int i = 0; i < combo->getcount(); ++i) {
    const std::string t = combo->getlbtext(i);
    // Begins with the name, letter case aside, as the list's own search does.
    if (t.size() >= name.size() && QString::fromStdString(t.substr(0, name.size()))
                                           .compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

bool SelectFontByName(CFontCombo* combo, const std::string& name) {
  if (combo == nullptr) return false;
  if (name.empty()) {
    combo->setcursel(-1);
    return false;
  }
  // A name no font begins with shows the first font.
  const int found = FindFontBeginning(combo, name);
  // The result is true for this fallback as well, so it does not tell a caller whether the name
  // was found. Unlike ShowCurrentFont, nothing is added to the list.
  combo->setcursel(found >= 0 ? found : 0);
  return true;
}

// ---- text sizes

bool ValidateTextSize(CTextSizePage* page, qb::desk::ComboBox* combo, float* stored, bool* changed) {
  if (combo == nullptr || stored == nullptr) return false;
  const int cur = combo->getcursel();
  // A chosen item's text goes before what the edit field holds; with no item chosen, the typed
  // text is read.
  const std::string text = cur >= 0 ? combo->getlbtext(cur) : combo->text();
  float value = 0.0f, low = 1.0f, high = 800.0f;
  bool ok = false;
  if (page != nullptr) {
    ok = page->EvaluateSize(text, &value);
    // A page's value is compared with limits converted for its document; without a page the plain
    // 1 and 800 apply.
    low = ScaleByMarkerSizeFactor(page->SizeDocument(), 1.0f);
    high = ScaleByMarkerSizeFactor(page->SizeDocument(), 800.0f);
  } else {
    int failed = 0;
    value = EvalRealExpr(nullptr, nullptr, text, &failed);
    ok = failed == 0;
  }
  // The lower limit is itself refused and the upper one accepted: without a page, 1 fails and 800
  // passes.
  if (ok && std::isfinite(value) && low < value && value <= high) {
    const float size = 0.254f * value;
    // Going from 10 to 10.01 moves the stored size by about 0.0025, which is saved but not
    // flagged. The flag is only ever set, never cleared, so one flag can gather several fields if
    // the caller clears it beforehand.
    if (std::fabs(size - *stored) > 0.005f && changed != nullptr) *changed = true;
    *stored = size;
    return true;
  }
  qb::desk::messagebox(combo, resstring(21711), resstring(21712), qb::kBoxOk);
  // A combo that cannot be edited has no line edit, so there is nothing to select.
  if (QComboBox* c = qcombo(combo); c != nullptr && c->lineEdit() != nullptr) c->lineEdit()->selectAll();
  combo->setfocus();
  return false;
}

void ShowTextSize(qb::desk::ComboBox* combo, float stored) {
  if (combo == nullptr) return;
  // Undoes the factor used when storing: 2.54 is shown as the value 10.
  const std::string text = FormatValue(stored / 0.254f, 'D', 2);
  for (int i = 0; i < combo->getcount(); ++i) {
    // The first item that begins with the text wins, so the order of the items decides when
    // several do.
    if (combo->getlbtext(i).rfind(text, 0) == 0) {
      combo->setcursel(i);
      return;
    }
  }
  // The choice is cleared before the text is set, because clearing it can also empty the edit
  // field.
  combo->setcursel(-1);
  combo->settext(text);
}
