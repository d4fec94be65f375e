/*
 * Reads one exchange file into a preview document, applies an import tuning to it and hands the
 * result on with its units, scale and layout mode. The tuning tree writes tunings to temporary
 * files. Picking a row sends kMsgImportTuningChanged to the dialog, where OnTuningChanged reads
 * the tuning, reloads the preview, matches the attributes and takes over the tuning's flags.
 * Setting up the dialog runs the same path by selecting a start-up row, so the defaults must be in
 * place before that. failed_ ends all further work, and ApplySettings releases the document from
 * the preview. The small dialogs at the end ask for PostScript and PDF options and show unreadable
 * DDES3 lines.
 */
#include "ui/dialogs/importfiledlg.h"
#include "ui/dialogs/importattrsdlg.h"

#include <QTreeWidget>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/options.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/tuningfiles.h"
#include "core/mfg/sheetestimating.h"
#include "iface/annotations.h"
#include "iface/documents.h"
#include "iface/editing.h"
#include "iface/frame.h"
#include "iface/importtuning.h"
#include "iface/mfgtooling.h"
#include "iface/propdefaults.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "app/cadview.h"
#include "app/kmdoc.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// The caption word of a format kind; 0 for kinds without one.
uint32_t captionword(int kind) {
  switch (kind) {
    case 3: return 23331;
    case 4: case 14: return 23286;
    case 5: return 23283;
    case 6: return 23280;
    case 7: return 23332;
    case 8: return 23281;
    case 10: return 23963;
    case 11: return 18136;
    case 13: return 18562;
    default: return 0;
  }
}

// Both kinds share the file units, the typed scale and the rescaling of the document itself in
// refreshscale.
bool isdxf(int kind) { return kind == 4 || kind == 14; }
// The kinds whose design units count.
bool hasdesignunits(int kind) { return kind == 3 || kind == 4 || kind == 7 || kind == 13 || kind == 14; }

// Only leading blanks go; a text of blanks alone becomes empty.
std::string trimmed(const char* text) {
  std::string s(text);
  const size_t at = s.find_first_not_of(' ');
  return at == std::string::npos ? std::string() : s.substr(at);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return trimmed(text);
}

// Fills one placeholder of a resource text without using that text as a printf format. A text that
// lacks the placeholder comes back unchanged, and repeated calls fill repeated "%s" from left to
// right.
std::string replacefirst(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The item data slot that holds a tuning's file path, while the item's text holds its name.
constexpr int kFileRole = Qt::UserRole;

}  // namespace

// ---------------------------------------------------------------- tuning tree

CImportTuningTableTreeCtrl::~CImportTuningTableTreeCtrl() {
  // The files must last as long as the tree, because OnTuningChanged reads them again at each
  // selection.
  for (const std::string& t : temps_) std::remove(t.c_str());
}

QTreeWidget* CImportTuningTableTreeCtrl::tree() const { return qobject_cast<QTreeWidget*>(widget()); }

// Fill and AddTuningFile both call this, and connected_ keeps a second call from sending the
// message twice per selection.
void CImportTuningTableTreeCtrl::connect() {
  QTreeWidget* t = tree();
  if (t == nullptr || connected_) return;
  t->setHeaderHidden(true);
  QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    // The caption row has no parent item, so making it current sends nothing. Only tuning rows
    // reach the dialog.
    if (item != nullptr && item->parent() != nullptr && parent() != nullptr)
      parent()->sendmessage(kMsgImportTuningChanged, dlgctrlid(), 0);
  });
  connected_ = true;
}

// Rebuilds the tree with one caption row and, below it, the tunings whose ImportType equals kind.
// A null table leaves the caption alone, and a tuning that cannot be exported is skipped.
void CImportTuningTableTreeCtrl::Fill(CImportTuningFileTable* table, int kind, const std::string& caption) {
  QTreeWidget* t = tree();
  if (t == nullptr) return;
  connect();
  // Clearing and filling would otherwise change the current item and make the dialog load a file
  // halfway through. The blocker ends with the method, so a later SelectByName does send its
  // message.
  QSignalBlocker quiet(t);
  t->clear();
  auto* top = new QTreeWidgetItem(t);
  top->setText(0, QString::fromStdString(caption));
  top->setExpanded(true);
  if (table == nullptr) return;
  for (size_t k = 0; k < table->Count(); ++k) {
    auto* row = dynamic_cast<CImportTuningFileTableData*>(table->Child(k));
    if (row == nullptr || row->GetInt("ImportType") != kind) continue;
    CDefaultContainer* lines = row->GetParameters();
    if (lines == nullptr) continue;
    // The tuning's lines go to a file of their own: the core reads its
    // tunings from files.
    char name[] = "/tmp/qbtuneXXXXXX";
    // mkstemp replaces the X's in name and creates the file. Its descriptor is closed at once
    // because ExportFile works by name.
    const int fd = ::mkstemp(name);
    if (fd < 0) continue;
    ::close(fd);
    // Noted before the export, so that the destructor also removes the file of a tuning whose
    // export fails.
    temps_.emplace_back(name);
    row->Load(kOptionSystemThenUser);
    if (lines->ExportFile(name, false) != 0) continue;
    auto* item = new QTreeWidgetItem(top);
    item->setText(0, QString::fromStdString(row->GetLabel()));
    item->setData(0, kFileRole, QString::fromStdString(name));
  }
  top->setExpanded(true);
}

// Adds a tuning that already has a file. The path is not put in temps_, so the file stays on disk
// when the tree goes. The new row is not selected.
void CImportTuningTableTreeCtrl::AddTuningFile(const std::string& name, const std::string& path) {
  QTreeWidget* t = tree();
  if (t == nullptr) return;
  connect();
  QSignalBlocker quiet(t);
  QTreeWidgetItem* top = t->topLevelItem(0);
  if (top == nullptr) top = new QTreeWidgetItem(t);
  auto* item = new QTreeWidgetItem(top);
  item->setText(0, QString::fromStdString(name));
  item->setData(0, kFileRole, QString::fromStdString(path));
  top->setExpanded(true);
}

// The match is exact and the first of several equal names wins. Setting the current item fires the
// tree's signal, so the dialog loads the tuning as part of this call; a row that is already
// current changes nothing and sends nothing.
bool CImportTuningTableTreeCtrl::SelectByName(const std::string& name) {
  QTreeWidget* t = tree();
  if (t == nullptr || name.empty()) return false;
  for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it)
    if ((*it)->parent() != nullptr && (*it)->text(0).toStdString() == name) {
      t->setCurrentItem(*it);
      return true;
    }
  return false;
}

// Takes the first row that has a parent, passing over the caption; false when the format has no
// tunings.
bool CImportTuningTableTreeCtrl::SelectFirst() {
  QTreeWidget* t = tree();
  if (t == nullptr) return false;
  for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it)
    if ((*it)->parent() != nullptr) {
      t->setCurrentItem(*it);
      return true;
    }
  return false;
}

// Empty with no current row or with the caption row current, which OnTuningChanged takes as
// nothing to load.
std::string CImportTuningTableTreeCtrl::SelectedFile() const {
  QTreeWidget* t = tree();
  QTreeWidgetItem* item = t != nullptr ? t->currentItem() : nullptr;
  if (item == nullptr || item->parent() == nullptr) return std::string();
  return item->data(0, kFileRole).toString().toStdString();
}

std::string CImportTuningTableTreeCtrl::SelectedName() const {
  QTreeWidget* t = tree();
  QTreeWidgetItem* item = t != nullptr ? t->currentItem() : nullptr;
  return item != nullptr && item->parent() != nullptr ? item->text(0).toStdString() : std::string();
}

// ---------------------------------------------------------------- import dialog

CImportFileDlg::CImportFileDlg(int kind, std::string path, bool newdocumentonly, int epsfmode, bool inwindow,
                               qb::desk::Window* parent)
    : Dialog(kTemplate),
      kind_(kind),
      path_(std::move(path)),
      newonly_(newdocumentonly),
      epsfmode_(epsfmode < 0 ? 0 : epsfmode),
      inwindow_(inwindow),
      parent_(parent),
      table_(std::make_unique<zimporttune>()),
      attrs_(std::make_unique<zimpattrlist>()) {
  // The table is cleared before resettable, which fills only some of its fields. resettable also
  // needs kind_, for the row counts and the format name.
  std::memset(static_cast<void*>(table_.get()), 0, sizeof(zimporttune));
  resettable();
}

// The attribute records and the tuning's scratch document are released through the core here,
// while table_ and attrs_ still hold them; the unique_ptrs free only the outer structures.
CImportFileDlg::~CImportFileDlg() {
  if (haveattrs_) iFreeImpAttrs(attrs_.get());
  preview_.ClearPlot(true);
  freetunedoc();
}

// tunedoc_ tells whether table_->doc is the dialog's to destroy. Clearing it makes a second call
// harmless.
void CImportFileDlg::freetunedoc() {
  if (!tunedoc_) return;
  idestroydoc(&table_->doc);
  tunedoc_ = false;
}

int CImportFileDlg::DoModal() { return domodal(parent_); }

std::string CImportFileDlg::formatname() const {
  const char* name = iGetImportFormatName(kind_);
  return name != nullptr ? name : "";
}

int CImportFileDlg::attrcount() const { return iGetImportNumAttrs(kind_); }

// Gives the table one catch-all rule, used until a tuning is read and again after one fails to
// read. For kind 13 it has 20 options set to 1 and three "*" patterns, with the fourth pattern
// empty; for kind 5 it has 4 options and four "*" patterns.
void CImportFileDlg::resettable() {
  zimporttune* t = table_.get();
  int rows = 3;
  if (isdxf(kind_)) rows = 7;
  else if (kind_ == 5 || kind_ == 6 || kind_ == 7 || kind_ == 8 || kind_ == 11) rows = 4;
  else if (kind_ == 13) rows = 20;
  t->optioncount = rows;
  // The second bound keeps the row count within the fixed option arrays.
  for (int i = 0; i < rows && i < kTuneOptions; ++i) {
    t->optints[i] = 1;
    t->optreals[i] = 1.0;
  }
  // One more slot after the counted options is set where the arrays have room: 40 for kind 7,
  // otherwise 0.
  if (rows < kTuneOptions) {
    t->optints[rows] = kind_ == 7 ? 40 : 0;
    t->optreals[rows] = kind_ == 7 ? 40.0 : 0.0;
  }
  std::snprintf(t->format, sizeof t->format, "%s", formatname().c_str());
  const int attrs = (isdxf(kind_) || kind_ == 8 || kind_ == 10 || kind_ == 13) ? 3 : 4;
  t->attrcount = attrs;
  t->entrycount = 1;
  zimptunerule& r = t->rules[0];
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.patterns[0], sizeof r.patterns[0], "*");
  // Pattern a is stored at index a - 1. With attrs at 3, indexes 1 and 2 get "*" and index 3 gets
  // an empty text.
  for (int a = 2; a <= 4; ++a) std::snprintf(r.patterns[a - 1], sizeof r.patterns[0], "%s", attrs >= a ? "*" : "");
  std::snprintf(r.layer, sizeof r.layer, "NL");
  r.ruletype = 0;
  r.pointage = 2;
}

void CImportFileDlg::report(const std::string& text) {
  // Before the dialog is shown (a file that fails while it is set up) it
  // has no place of its own yet: the box goes over the main window.
  ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconWarning, exists() && isvisible() ? handle() : qb::kNoWindow);
}

// Order matters here: controls are hidden first, then units and scale get their defaults, and only
// then is a tuning selected, since that loads the file and may override those defaults. A file
// that cannot be read ends the dialog as cancelled at the end.
bool CImportFileDlg::oninitdialog() {
  CWaitCursorScope wait;
  if (QWidget* w = widget()) w->setToolTip(QString::fromStdString(path_));
  // Caption: "导入 <format> 文件: <path>".
  std::string caption = str(23342) + " ";
  if (const uint32_t word = captionword(kind_)) caption += str(word) + " ";
  caption += str(23341) + " " + path_;
  settext(caption);
  setdlgitemtext(kFileName, std::filesystem::path(path_).filename().string());
  preview_.CreateOver(kPreview, this);
  preview_.onclick = [this](int x, int y) { OnPreviewClick(x, y); };
  tree_.subclassdlgitem(kTuningTree, this);

  auto hide = [this](uint32_t id) {
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  };
  const bool dxf = isdxf(kind_);
  // These kinds show a size in design units but take no typed scale.
  if (kind_ == 3 || kind_ == 13) {
    for (uint32_t id : {kScaleGroup, kScaleLabel, kScaleEdit}) hide(id);
  } else if (dxf) {
    setdlgitemtext(kScaleLabel, str(2993) + ":");
  } else if (kind_ == 7) {
    setdlgitemtext(kScaleGroup, str(23327));
  } else {
    for (uint32_t id : {kScaleGroup, kScaleLabel, kScaleEdit, kDesignUnitsGroup, kDesignInch, kDesignMm, kSizeLabel,
                        kSizeValue})
      hide(id);
  }
  if (!dxf)
    for (uint32_t id : {kFileUnitsGroup, kFileInch, kFileMm, kFileCm}) hide(id);
  if (!dxf && !hasdesignunits(kind_)) {
    // The dialog loses the height of the unit groups; OK and Cancel move up.
    if (qb::desk::Window* group = getdlgitem(kFileUnitsGroup)) {
      const int32_t h = group->windowrect().bottom - group->windowrect().top;
      const qb::winrect me = windowrect();
      for (uint32_t id : {uint32_t(qb::kAnswerOk), uint32_t(qb::kAnswerCancel)})
        if (qb::desk::Window* b = getdlgitem(id)) {
          const qb::winrect br = b->windowrect();
          // The rectangles are in screen coordinates, while a control is placed within its dialog.
          // The window's corner and the frame, taken from the difference between window and client
          // size, are subtracted, and then the lost height h.
          b->movewindow(br.left - me.left - (me.right - me.left - clientrect().right) / 2,
                        br.top - me.top - (me.bottom - me.top - clientrect().bottom) - h, br.right - br.left,
                        br.bottom - br.top);
        }
      movewindow(me.left, me.top, me.right - me.left, me.bottom - me.top - h);
    }
  }

  // applytuningflags passes these values in as starting values, so they must be set before a
  // tuning is selected below.
  first_ = 1, second_ = 0, third_ = 0;
  scale_ = kind_ == 7 ? 40.0f : 1.0f;
  if (hasdesignunits(kind_)) {
    CKMView* view = GetActiveKMView();
    // Units are 0 for inches and 1 for millimetres. The active view's unit scale decides: within
    // 0.005 of 1 means millimetres, anything else inches. Without a view, or when run in a window,
    // it is millimetres.
    if (view == nullptr || inwindow_) SetDesignUnits(1);
    else SetDesignUnits(std::fabs(view->GetUnitScale() - 1.0f) < 0.005f ? 1 : 0);
  }
  mode_ = 0;
  showscale();
  // File units start out equal to the design units, or millimetres if those are unset. Going from
  // unset, SetFileUnits only marks the buttons and rescales nothing.
  if (fileunits_ < 0) SetFileUnits(designunits_ < 0 ? 1 : designunits_);

  // The tunings of the format, the start-up choice selected.
  tunings_ = std::make_unique<CImportTuningFileTable>(nullptr, "");
  tunings_->Load(kOptionSystemThenUser);
  tree_.Fill(tunings_.get(), kind_, captionword(kind_) != 0 ? str(captionword(kind_)) : formatname());
  CDefImportTuning start(nullptr, "");
  if (start.Load(kOptionSystemThenUser) != 0) {
    const std::string why = DefaultsErrorText();
    if (!why.empty()) report(why);
  }
  // The selection itself runs OnTuningChanged, so by the next line the preview is loaded or
  // failed_ is set.
  bool selected = tree_.SelectByName(start.GetTuningTableName(kind_)) || tree_.SelectFirst();
  if (!selected || tree_.SelectedFile().empty()) {
    // Without a tuning the file is shown as it reads.
    if (!loadpreview(1, false)) failed_ = true;
  }
  // A DDES3 file shown without a tuning is still matched against the current table, so that
  // attribute records exist for the attributes dialog and the caller.
  if (kind_ == 11 && !haveattrs_ && !failed_ && preview_.Document() != nullptr) {
    iapplyimporttune1(preview_.Document(), 11, "DDES3.", table_.get(), attrs_.get());
    haveattrs_ = true;
    clearmsg();
  }
  if (failed_) enddialog(qb::kAnswerCancel);
  return true;
}

// Reads the file into the preview, measures it and leaves room around it. On failure it sets
// failed_, reports the reason and returns false; nothing in this dialog resets failed_.
bool CImportFileDlg::loadpreview(int page, bool graphics) {
  // Only these kinds hand the tuning file to the reader. For the others the tuning acts
  // afterwards, through iapplyimporttune1.
  const bool tuned = isdxf(kind_) || kind_ == 8 || kind_ == 13;
  clearmsg();
  // The preview shows no item numbers, and the file is restored as an
  // import.
  preview_.plotOption = 0;
  preview_.restoreOption = 1;
  if (preview_.LoadFile(path_, ":", tuned ? tuningfile_ : std::string(), page, graphics)) {
    // A fresh document carries no scaling yet. refreshscale divides by this value, so a stale one
    // would scale the new drawing wrongly.
    layoutscale_ = 1.0;
    if (kind_ == 3) ipostimportepsf(preview_.Document(), epsfmode_);
    zsize_tag e = preview_.Extent();
    // extent_ keeps the bare size starting at 0, for the size text. The margin added below goes
    // only into the preview's extent.
    extent_ = zsize_tag{0, std::max(0.0f, e.xmax - e.xmin), 0, std::max(0.0f, e.ymax - e.ymin)};
    // A drawing fitted edge to edge would lose its outermost lines past the
    // last pixel: the preview leaves a little room around it.
    const float room = 0.02f * std::max(extent_.xmax, extent_.ymax);
    // A 100 by 50 drawing gets 2 on each side and is shown in 104 by 54. An empty or non-finite
    // extent is left alone.
    if (room > 0.0f && std::isfinite(room)) {
      e.xmin -= room, e.xmax += room, e.ymin -= room, e.ymax += room;
      preview_.SetExtent(e);
      preview_.Refit();
    }
    refreshscale(nullptr);
    return true;
  }
  failed_ = true;
  // Six blanks and a terminator: a shorter code stays padded, and a first blank means that no code
  // was given, so FFAOPN is used.
  char code[7] = "      ";
  std::memcpy(code, preview_.LastCode().c_str(), std::min<size_t>(6, preview_.LastCode().size()));
  const char* last = igetlasterror();
  std::string text;
  if ((last != nullptr && std::strncmp(last, "ELMANY", 6) == 0) || std::strncmp(code, "ELMANY", 6) == 0)
    text = replacefirst(str(24028), "%s", path_);
  else
    // The reader's reason, under the name of the file it was given, as any
    // other file that cannot be opened is reported.
    text = CKMDoc::NamingFile(path_, qb::toutf8(igeterrormsgshort(code[0] != ' ' ? code : "FFAOPN")));
  // Cleared only after the text is built, as both the last error and the code are read for it.
  clearmsg();
  report(text);
  return false;
}

// Frees the old attribute records, reads the chosen tuning into the table, reloads the file, then
// applies the tuning to the new document. A tuning that cannot be read is reported and leaves the
// present preview standing.
void CImportFileDlg::OnTuningChanged() {
  if (failed_) return;
  if (haveattrs_) {
    iFreeImpAttrs(attrs_.get());
    haveattrs_ = false;
  }
  const std::string file = tree_.SelectedFile();
  if (file.empty()) return;
  tuningname_ = tree_.SelectedName();
  if (kind_ == 11) iddes3gettable(qb::fromutf8(path_).c_str(), table_.get());
  clearmsg();
  char text[300] = {};
  const std::string format = formatname();
  freetunedoc();
  // The reader starts a scratch document of the tuning's rule types (a
  // DDES3 table keeps the one its file gave).
  tunedoc_ = tunedoc_ || kind_ != 11;
  const int r = ireadimporttunefile(qb::fromutf8(file).c_str(), format.c_str(), attrcount(), table_.get(), text);
  clearmsg();
  if (r == 0) {
    tuningfile_ = file;
    preview_.ClearPlot(true);
    // For kind 13 the tuning's option at index 4 decides whether graphics are loaded, so the
    // tuning has to be read before the file.
    const bool graphics = kind_ == 13 && table_->optioncount > 4 && table_->optints[4] != 0;
    loadpreview(1, graphics);
    if (!failed_) {
      iapplyimporttune1(preview_.Document(), kind_, iGetImportRecVar(kind_), table_.get(), attrs_.get());
      haveattrs_ = true;
      clearmsg();
      // The scratch document is kept until the tuning has been applied, and is not needed after
      // that.
      freetunedoc();
      applytuningflags();
      // Values the DDES3 file states itself win over the tuning's flags, hence after
      // applytuningflags. A value still at -1 was not given and leaves the setting as it was.
      if (kind_ == 11) {
        int layout = -1, side = -1, orient = -1, grain = -1;
        iddes3getattrs(qb::fromutf8(path_).c_str(), &layout, &side, &orient, &grain);
        if (layout >= 0) mode_ = layout;
        if (side >= 0) first_ = side;
        if (orient >= 0) second_ = orient;
        if (grain >= 0) third_ = grain;
        clearmsg();
      }
    }
    return;
  }
  freetunedoc();
  // A failed read may leave the table partly filled, so it returns to the catch-all rule. For kind
  // 11 the table that came from the file is kept.
  if (kind_ != 11) resettable();
  if (r == -2) {
    report(str(23431));
  } else if (r < 0) {
    report(str(21490));
  } else {
    // A positive result is put into the message as the number for "%d". The format must be filled
    // in before the tuning name, as both take the first "%s" left.
    char line[32];
    std::snprintf(line, sizeof line, "%d", r);
    std::string shown = str(23357);
    shown = replacefirst(shown, "%s", format);
    shown = replacefirst(shown, "%s", tuningname_);
    shown = replacefirst(shown, "%d", line);
    report(shown);
  }
}

// The current settings go in as starting values and come back as the tuning leaves them. Units
// outside 0 to 2 and a scale near zero are ignored.
void CImportFileDlg::applytuningflags() {
  int first = first_, second = second_, third = third_, units = fileunits_, layout = mode_;
  float scale = scale_, area = 0.0f;
  char absolute = 0;
  iGetImportTuningFlags(kind_, table_->optints, table_->optreals, table_->optioncount, &first, &second, &third,
                        &units, &scale, &layout, &area, &absolute);
  first_ = first, second_ = second, third_ = third, mode_ = layout;
  if (units >= 0 && units <= 2) SetFileUnits(units);
  if (kind_ == 7 && scale > 1e-6f) scale_ = scale;
  // The unit scale of the document read overrides the tuning's units: 1 selects millimetres and
  // 25.4 selects inches.
  if ((isdxf(kind_) || kind_ == 13) && preview_.Document() != nullptr) {
    const float unit = preview_.Document()->unitscale;
    if (std::fabs(unit - 1.0f) < 0.005f) SetFileUnits(1);
    else if (std::fabs(unit - 25.4f) < 0.005f) SetFileUnits(0);
  }
  // Mode 2 asks for the layout to be detected from the document. It is a one-time request, so
  // mode_ goes back to 0 afterwards.
  if (mode_ == 2) {
    if (preview_.Document() != nullptr) iautodetectimport(preview_.Document(), area, absolute);
    clearmsg();
    mode_ = 0;
  }
  showscale();
  refreshscale(nullptr);
  ondesignunits();
}

// The factor turns extent_ into the shown unit. An extent of 254 by 127 with factor 1/25.4 reads
// "10.000 x 5.000" in inches; millimetres get two decimals. The texts are kept even while no
// window exists.
void CImportFileDlg::showsize(double factor) {
  const bool inch = designunits_ == 0;
  sizelabel_ = str(2994) + str(inch ? 22141 : 22140);
  const int decimals = inch ? 3 : 2;
  sizetext_ = fixed(extent_.xmax * factor, decimals) + " x " + fixed(extent_.ymax * factor, decimals);
  if (exists()) {
    setdlgitemtext(kSizeLabel, sizelabel_);
    setdlgitemtext(kSizeValue, sizetext_);
  }
}

void CImportFileDlg::showscale() {
  if (!exists()) return;
  if (isdxf(kind_)) setdlgitemtext(kScaleEdit, fixed(scale_, 4));
  else if (kind_ == 7) setdlgitemtext(kScaleEdit, fixed(scale_, 0));
}

// For DXF kinds this scales the document itself, to the given factor or, with null, to that of the
// file units. Kinds 3, 7 and 13 only get a new size text, and other kinds nothing.
void CImportFileDlg::refreshscale(const float* given) {
  if (kind_ == 3 || kind_ == 7 || kind_ == 13) {
    double factor = designunits_ == 0 ? 0.03937007859349251 : 1.0;
    // The measured extent holds for a scale of 40, so 80 shows half the size.
    if (kind_ == 7 && scale_ > 1e-6f) factor *= 40.0 / scale_;
    showsize(factor);
    return;
  }
  if (!isdxf(kind_)) return;
  float next = 1.0f;
  if (given != nullptr) next = *given;
  else next = fileunits_ == 0 ? 25.4f : fileunits_ == 2 ? 10.0f : 1.0f;
  if (zdoc_tag* doc = preview_.Document(); doc != nullptr && layoutscale_ > 0.0) {
    // layoutscale_ is what the document has already been scaled by, so only the difference is
    // applied. Going from inches to centimetres scales by 10 / 25.4, about 0.394, and not by 10
    // again.
    const double ratio = next / layoutscale_;
    if (std::fabs(ratio - 1.0) > 1e-9) {
      iscalelayout(doc, ratio);
      clearmsg();
      // The preview's extent and the bare size follow the document by the same ratio; otherwise
      // the view and the size text would no longer fit it.
      zsize_tag e = preview_.Extent();
      e.xmin = static_cast<float>(e.xmin * ratio), e.xmax = static_cast<float>(e.xmax * ratio);
      e.ymin = static_cast<float>(e.ymin * ratio), e.ymax = static_cast<float>(e.ymax * ratio);
      preview_.SetExtent(e);
      extent_.xmax = static_cast<float>(extent_.xmax * ratio);
      extent_.ymax = static_cast<float>(extent_.ymax * ratio);
      preview_.Refit();
    }
    layoutscale_ = next;
  }
  scale_ = next;
  showscale();
  showsize(designunits_ == 0 ? 1.0 / 25.4 : 1.0);
}

void CImportFileDlg::TypeScale(const std::string& text) {
  char* end = nullptr;
  const double typed = std::strtod(text.c_str(), &end);
  // Text without a number, zero, negative values, NaN and anything above a million leave the scale
  // unchanged. Trailing text after a number is accepted.
  if (end == text.c_str() || !(typed > 1e-6) || typed > 1e6) return;
  const double inch = designunits_ == 0 ? 1.0 / 25.4 : 1.0;
  if (isdxf(kind_)) {
    const float s = static_cast<float>(typed);
    refreshscale(&s);
  } else if (kind_ == 7) {
    scale_ = static_cast<float>(typed);
    showsize(40.0 / typed * inch);
  } else {
    showsize(inch);
  }
}

void CImportFileDlg::SetFileUnits(int units) {
  // Only a change from one set unit to another rescales. The first setting and a repeated one just
  // mark the buttons, which keeps a typed scale from being replaced.
  const bool changed = fileunits_ != units && fileunits_ >= 0;
  fileunits_ = units;
  if (exists()) {
    checkdlgbutton(kFileInch, units == 0 ? qb::kChecked : qb::kUnchecked);
    checkdlgbutton(kFileMm, units == 1 ? qb::kChecked : qb::kUnchecked);
    checkdlgbutton(kFileCm, units == 2 ? qb::kChecked : qb::kUnchecked);
  }
  if (changed) refreshscale(nullptr);
}

void CImportFileDlg::SetDesignUnits(int units) {
  designunits_ = units;
  if (exists()) {
    checkdlgbutton(kDesignInch, units == 0 ? qb::kChecked : qb::kUnchecked);
    checkdlgbutton(kDesignMm, units == 1 ? qb::kChecked : qb::kUnchecked);
  }
  ondesignunits();
}

// Design units change how the size is shown, not the document. For DXF the present scale is passed
// back in, because null would replace a typed scale with the file units' factor.
void CImportFileDlg::ondesignunits() {
  if (isdxf(kind_)) {
    refreshscale(&scale_);
    return;
  }
  double factor = designunits_ == 0 ? 0.03937008 : 1.0;
  if (kind_ == 7 && scale_ > 1e-6f) factor *= 40.0 / scale_;
  showsize(factor);
}

bool CImportFileDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits name the control and the high 16 bits tell what happened to it.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  switch (id) {
    case kFileInch: case kFileMm: case kFileCm:
      // Only the button that is now checked acts, so one being unchecked cannot set its unit.
      if (isdlgbuttonchecked(id) == qb::kChecked) SetFileUnits(id == kFileInch ? 0 : id == kFileMm ? 1 : 2);
      return true;
    case kDesignInch: case kDesignMm:
      if (isdlgbuttonchecked(id) == qb::kChecked) SetDesignUnits(id == kDesignInch ? 0 : 1);
      return true;
    case kScaleEdit:
      // The scale is taken when the field loses focus, so a half-typed number does not rescale the
      // drawing.
      if (code == qb::kNotifyEditKillFocus) TypeScale(getdlgitemtext(kScaleEdit));
      return true;
    case kAttributes:
      if (code == qb::kNotifyButtonClicked) OnAttributes();
      return true;
    default:
      return Dialog::oncommand(wparam, lparam);
  }
}

void CImportFileDlg::OnPreviewClick(int x, int y) {
  zdoc_tag* doc = preview_.Document();
  if (failed_ || doc == nullptr) return;
  zcoord_tag at{};
  float pixel = 0.0f;
  // The click is turned into drawing coordinates, together with the size of a pixel there. At 0.5
  // units a pixel the search below reaches 2.5 units.
  if (!preview_.WorldPoint(x, y, &at, &pixel)) return;
  zselitemref* refs = nullptr;
  zimpattr picked;
  std::memset(&picked, 0, sizeof picked);
  // Within a few pixels of the click.
  const int found = iget_selattr_itemref(doc, &at, 5.0f * pixel, nullptr, nullptr, &refs, &picked);
  // Only the picked attribute is used, so the list of item references is released right away.
  idelselitemlst(&refs);
  clearmsg();
  if (found != 0) OnAttributes(&picked);
}

void CImportFileDlg::OnAttributes(const zimpattr* picked) {
  zdoc_tag* doc = preview_.Document();
  if (failed_ || doc == nullptr) return;
  // The table and records are passed only while a tuning has been applied. Without that the
  // records may already be freed, and the rows name no entry.
  CImportAttrsDlg attrs(doc, picked, haveattrs_ ? table_.get() : nullptr, haveattrs_ ? attrs_.get() : nullptr);
  attrs.domodal(this);
  if (attrs.Changed() && preview_.exists()) preview_.invalidate(true);
}

intptr_t CImportFileDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgClose) {
    // The close box applies the settings as OK does, and then cancels: the
    // imported document, which no one takes, stays the preview's to free.
    if (ApplySettings()) preview_.SetOwnsDocument(true);
    return Dialog::windowproc(message, wparam, lparam);
  }
  // Sent by the tuning tree when a tuning row becomes current.
  if (message == kMsgImportTuningChanged) {
    OnTuningChanged();
    return 0;
  }
  return Dialog::windowproc(message, wparam, lparam);
}

// Writes the settings into the document and takes it out of the preview's ownership. After true
// the caller must see to the document: RunImportFileDialog and the close box both give it back to
// the preview. False leaves the ownership as it was, and after OK the dialog stays open.
bool CImportFileDlg::ApplySettings() {
  if (failed_) return false;
  zdoc_tag* doc = preview_.Document();
  if (doc == nullptr) return false;
  // This is only a warning; the import goes on without attribute records.
  if (!haveattrs_ && kind_ != 8 && kind_ != 11 && kind_ != 13) report(str(23353));
  // Reads the field again, since a typed scale may not have been taken over by a loss of focus
  // yet.
  if (exists() && (isdxf(kind_) || kind_ == 7)) TypeScale(getdlgitemtext(kScaleEdit));
  // In layout mode 1 a kind 8 document must come out below 300 up. One attempt is made to bring
  // the number down, and if it is still too high the settings are refused.
  if (mode_ == 1 && kind_ == 8 && igetnumberup(doc) >= 300) {
    iFixNumberUp(doc);
    clearmsg();
    if (igetnumberup(doc) >= 300) {
      clearmsg();
      report(qb::toutf8(igeterrormsgshort("UICINC")));
      return false;
    }
  }
  clearmsg();
  // The imported document is handed on: closing the preview leaves it.
  preview_.SetOwnsDocument(false);
  CUnitsFormatDefaults units(nullptr, "");
  // OnTuningChanged fills first_, second_ and third_ with side, orient and grain, while this call
  // takes grain before orient, hence third_ before second_. Unset design units count as
  // millimetres.
  iSetImportDocSideGrainUnit(doc, kind_, units.GetFloat("Units"), first_, third_, second_, mode_,
                             designunits_ < 0 ? 1 : designunits_);
  if (isdxf(kind_)) {
    if (CKMApp* app = GetKMApp()) {
      zdimprops dims{};
      app->TransferDimensionDefaults(&dims, 1, nullptr);
      isetdimpropdefaults(doc, nullptr, &dims);
    }
    // The dimension values are brought up to date after the new defaults are in the document, and
    // also when there is no application object to take defaults from.
    iupddimvalue(doc, nullptr, doc->rootsection, nullptr);
  }
  clearmsg();
  return true;
}

// After a failed load OK ends as a cancel. A DDES3 file with bad lines asks first, and going on
// still passes through ApplySettings.
void CImportFileDlg::onok() {
  if (failed_) {
    enddialog(qb::kAnswerCancel);
    return;
  }
  if (kind_ == 11) {
    const std::string core = qb::fromutf8(path_);
    const int bad = iddes3checkfile(core.c_str(), table_.get());
    clearmsg();
    if (bad > 0) {
      CImportBadLinesMsg ask;
      int answer = ask.domodal(this);
      // Answer 3 is the message's request to see the lines. The list's own answer then replaces
      // it, so cancelling either dialog cancels the import.
      if (answer == 3) {
        CImportBadLines list(bad, path_, table_.get());
        answer = list.domodal(this);
      }
      if (answer == qb::kAnswerCancel) {
        enddialog(qb::kAnswerCancel);
        return;
      }
    }
  }
  if (ApplySettings()) enddialog(qb::kAnswerOk);
}

void CImportFileDlg::oncancel() { enddialog(qb::kAnswerCancel); }

CImportFileDlg::Parameters CImportFileDlg::GetImportParameters() const {
  Parameters p;
  p.format = formatname();
  p.mode = mode_ < 0 ? 0 : mode_;
  // For kind 7 the scale field holds the steps, for which other kinds report 1.
  p.steps = kind_ == 7 ? scale_ : 1.0f;
  p.usefileunits = isdxf(kind_);
  p.fileunits = p.usefileunits ? iGetImportUnits(fileunits_) : 1.0f;
  p.usedesignunits = hasdesignunits(kind_);
  p.designunits = p.usedesignunits ? iGetImportUnits(designunits_) : 1.0f;
  p.failed = failed_;
  p.document = preview_.Document();
  // Null unless a tuning has been applied. Document and records remain held by this dialog, so it
  // must outlive their use, as the choice's owner makes sure.
  p.attrs = haveattrs_ ? attrs_.get() : nullptr;
  return p;
}

// ---------------------------------------------------------------- small dialogs

bool CImportEPSFOpt::oninitdialog() {
  graphics = true, strokes = false, fills = false;
  checkdlgbutton(kAsGraphics, qb::kChecked);
  checkdlgbutton(kStrokes, qb::kUnchecked);
  checkdlgbutton(kFills, qb::kUnchecked);
  return true;
}

// Keeps at least one box checked, with graphics excluding the other two. Turning graphics off
// checks strokes, and clearing both strokes and fills brings graphics back.
bool CImportEPSFOpt::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (id == kAsGraphics) {
    const bool on = isdlgbuttonchecked(kAsGraphics) == qb::kChecked;
    checkdlgbutton(kStrokes, on ? qb::kUnchecked : qb::kChecked);
    if (on) checkdlgbutton(kFills, qb::kUnchecked);
    return true;
  }
  if (id == kStrokes || id == kFills) {
    const bool any = isdlgbuttonchecked(kStrokes) == qb::kChecked || isdlgbuttonchecked(kFills) == qb::kChecked;
    checkdlgbutton(kAsGraphics, any ? qb::kUnchecked : qb::kChecked);
    return true;
  }
  return Dialog::oncommand(wparam, lparam);
}

// The boxes are read before the base class handles OK. On cancel the members keep what
// oninitdialog set, which is graphics alone.
void CImportEPSFOpt::onok() {
  graphics = isdlgbuttonchecked(kAsGraphics) == qb::kChecked;
  strokes = isdlgbuttonchecked(kStrokes) == qb::kChecked;
  fills = isdlgbuttonchecked(kFills) == qb::kChecked;
  Dialog::onok();
}

// Returns true when strokes are to be converted, with mode 0 for strokes and fills or 1 for
// strokes alone. Fills alone give mode 2 and false; graphics or a cancel give -1 and false.
bool AskEpsfImportOptions(int* mode) {
  int m = -1;
  CImportEPSFOpt dialog;
  const bool ok = dialog.domodal() == qb::kAnswerOk;
  bool convert = false;
  if (ok && dialog.strokes && !dialog.graphics) {
    m = dialog.fills ? 0 : 1;
    convert = true;
  } else if (ok && dialog.fills && !dialog.graphics) {
    m = 2;
  }
  if (mode != nullptr) *mode = m;
  return convert;
}

bool CPDFImportMode::oninitdialog() {
  checkdlgbutton(2426, mode == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(2427, mode == 1 ? qb::kChecked : qb::kUnchecked);
  return true;
}

// Button 2427 stands for mode 1, anything else for mode 0. A cancelled dialog keeps the mode it
// was opened with.
void CPDFImportMode::onok() {
  mode = isdlgbuttonchecked(2427) == qb::kChecked ? 1 : 0;
  Dialog::onok();
}

bool CImportBadLinesMsg::oncommand(uintptr_t wparam, intptr_t lparam) {
  if ((wparam & 0xFFFF) == 6137) {
    // CImportFileDlg::onok looks for this 3 and opens the list of bad lines.
    enddialog(3);
    return true;
  }
  return Dialog::oncommand(wparam, lparam);
}

bool CImportBadLines::oninitdialog() {
  // At most kMaxLines are listed, however many were found, and the buffers have one entry to
  // spare.
  const int n = std::min(count_, kMaxLines);
  std::vector<int> nos(static_cast<size_t>(kMaxLines) + 1, 0), codes(static_cast<size_t>(kMaxLines) + 1, 0);
  std::vector<char> texts(static_cast<size_t>(kMaxLines + 1) * kTextSize, '\0');
  rows_.clear();
  if (n > 0) {
    iddes3badlines(qb::fromutf8(path_).c_str(), table_, nos.data(), codes.data(), texts.data(), kTextSize, n);
    clearmsg();
    for (int i = 0; i < n; ++i) {
      // Text i starts at i * kTextSize. strnlen stops at the end of that slot, so a text that
      // fills it without a terminator does not run into the next.
      const char* t = texts.data() + static_cast<size_t>(i) * kTextSize;
      rows_.push_back(Row{nos[static_cast<size_t>(i)], codes[static_cast<size_t>(i)],
                          qb::toutf8(std::string(t, strnlen(t, kTextSize)))});
    }
  }
  qb::desk::Window* w = getdlgitem(6138);
  if (auto* list = w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr) {
    // Widths are in tenths of the visible list: one each for the two number columns and two for
    // the text.
    const int unit = list->viewport()->width() / 10;
    list->setColumnCount(3);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QString::fromStdString(str(18141)), QString::fromStdString(str(24832)),
                           QString::fromStdString(str(18142))});
    list->setColumnWidth(0, unit);
    list->setColumnWidth(1, unit);
    list->setColumnWidth(2, unit * 2);
    for (const Row& r : rows_) {
      auto* item = new QTreeWidgetItem(list);
      item->setText(0, QString::number(r.line));
      item->setText(1, QString::number(r.code));
      item->setText(2, QString::fromStdString(r.text));
    }
  }
  return true;
}
