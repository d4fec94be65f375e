/*
 * Shows message boxes and file dialogs with Qt's widgets, unless a hook is set that answers in
 * their place. The hooks are shared by the whole program and are looked at on each call, so
 * setting one affects the next box and not one already open. For file dialogs the caller's filter
 * string and callbacks are translated into Qt's terms before the dialog runs, and its choice is
 * translated back afterwards. Both calls block until they have an answer.
 */
#include "platform/qt/commondialogs.h"

#include <cstdio>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QMessageBox>
#include <QStringList>

#include "platform/base/lockfile.h"
#include "platform/base/winstyles.h"
#include "platform/qt/internal.h"

namespace qb::desk {

namespace {
messageboxhookfn gboxhook;
modalhookfn gmodalhook;
filedialoghookfn gfilehook;
popupmenuhookfn gpopuphook;
}  // namespace

void setmessageboxhook(messageboxhookfn hook) { gboxhook = std::move(hook); }
void setmodalhook(modalhookfn hook) { gmodalhook = std::move(hook); }
void setfiledialoghook(filedialoghookfn hook) { gfilehook = std::move(hook); }
void setpopupmenuhook(popupmenuhookfn hook) { gpopuphook = std::move(hook); }
const messageboxhookfn& messageboxhook() { return gboxhook; }
const modalhookfn& modalhook() { return gmodalhook; }
// True when message boxes are answered by a hook while no hook is there for modal dialogs.
bool boxesonlyscripted() { return static_cast<bool>(gboxhook) && !gmodalhook; }
const filedialoghookfn& filedialoghook() { return gfilehook; }
const popupmenuhookfn& popupmenuhook() { return gpopuphook; }

int messagebox(Window* owner, const std::string& text, const std::string& caption, uint32_t flags) {
  messageboxcall call;
  call.owner = owner != nullptr ? owner->handle() : kNoWindow;
  call.text = text;
  call.caption = caption;
  call.flags = flags;
  // The hook replaces the whole box: nothing is logged or shown, and its answer is passed on as it
  // is.
  if (gboxhook) return gboxhook(call);
  // What the user was told stays in the program's log as well, for the one
  // who later asks what happened.
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);

  QMessageBox box(owner != nullptr ? owner->widget() : nullptr);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (flags & kBoxIconMask) {
    case kBoxIconError: box.setIcon(QMessageBox::Critical); break;
    case kBoxIconQuestion: box.setIcon(QMessageBox::Question); break;
    case kBoxIconWarning: box.setIcon(QMessageBox::Warning); break;
    case kBoxIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct button {
    QMessageBox::StandardButton qt;
    int answer;
  };
  // The order in this list is what "second" and "third" default button count by. It need not be
  // the order on screen, which Qt lays out by platform.
  std::vector<button> buttons;
  switch (flags & kBoxButtonsMask) {
    case kBoxOkCancel: buttons = {{QMessageBox::Ok, kAnswerOk}, {QMessageBox::Cancel, kAnswerCancel}}; break;
    case kBoxAbortRetryIgnore:
      buttons = {{QMessageBox::Abort, kAnswerAbort}, {QMessageBox::Retry, kAnswerRetry}, {QMessageBox::Ignore, kAnswerIgnore}};
      break;
    case kBoxYesNoCancel:
      buttons = {{QMessageBox::Yes, kAnswerYes}, {QMessageBox::No, kAnswerNo}, {QMessageBox::Cancel, kAnswerCancel}};
      break;
    case kBoxYesNo: buttons = {{QMessageBox::Yes, kAnswerYes}, {QMessageBox::No, kAnswerNo}}; break;
    case kBoxRetryCancel: buttons = {{QMessageBox::Retry, kAnswerRetry}, {QMessageBox::Cancel, kAnswerCancel}}; break;
    default: buttons = {{QMessageBox::Ok, kAnswerOk}}; break;
  }
  QMessageBox::StandardButtons set;
  for (const button& b : buttons) set |= b.qt;
  box.setStandardButtons(set);
  // The third is tested before the second and wins if both bits are set. A third default on a box
  // with two buttons fails the size test below, and Qt picks the default.
  size_t def = (flags & kBoxDefButton3) ? 2 : (flags & kBoxDefButton2) ? 1 : 0;
  if (def < buttons.size()) box.setDefaultButton(buttons[def].qt);
  const int r = box.exec();
  for (const button& b : buttons)
    if (r == b.qt) return b.answer;
  // Reached when the result is none of the listed buttons, for instance when a Yes/No box is
  // closed without a choice.
  return kAnswerCancel;
}

namespace {

// The toolkit's dialog with the caller's check of the accepted names and
// reports of its frame.
class HookedFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  // Each of these may be empty, in which case that step is skipped. They are set before the dialog
  // runs.
  std::function<bool(const std::vector<std::string>&)> check;
  std::function<void(const winrect&, bool)> frame;
  std::function<winpoint(const winrect&)> place;

  // When the check refuses the names, the base is not called, so the dialog stays open with what
  // the user entered.
  void accept() override {
    if (check) {
      std::vector<std::string> paths;
      for (const QString& f : selectedFiles()) paths.push_back(f.toStdString());
      if (!check(paths)) return;
    }
    QFileDialog::accept();
  }

 protected:
  void showEvent(QShowEvent* e) override {
    // The base goes first, so that the dialog has been laid out by the time its frame is measured
    // and shown to place.
    QFileDialog::showEvent(e);
    if (place) {
      const QRect g = frameGeometry();
      const winpoint at = place(winrect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
      if (at.x != g.left() || at.y != g.top()) move(at.x, at.y);
    }
    // Reported after the move, so the caller hears of the final frame.
    report(true);
  }
  void done(int r) override {
    // The frame is reported before the base ends the dialog, while it can still be measured.
    // Accepting and cancelling both come through here.
    report(false);
    QFileDialog::done(r);
  }

 private:
  void report(bool shown) {
    if (!frame) return;
    const QRect g = frameGeometry();
    // Right and bottom lie one past the last pixel: left 100 and width 400 give 500, where
    // QRect::right() would say 499.
    frame(winrect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, shown);
  }
};

// The lock files beside open designs are the program's own business: no
// file dialog lists them.
class LockFileFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // The test needs the file system model behind the proxy; with another source nothing is
    // hidden.
    if (files == nullptr) return true;
    const QModelIndex index = files->index(row, 0, parent);
    // Taken from lockfilepath, so the filter follows the naming used there, and worked out once,
    // as this runs for each row.
    static const QString suffix = QString::fromStdString(lockfilepath(std::string()));
    // Folders are kept whatever their name, so a folder that ends like a lock file can still be
    // opened.
    return files->isDir(index) || !files->fileName(index).endsWith(suffix, Qt::CaseInsensitive);
  }
};

}  // namespace

filedialogresult filedialog(const filedialogcall& call) {
  if (gfilehook) return gfilehook(call);
  // "text|pattern|text|pattern|" becomes Qt's "text (pattern pattern)" list.
  QStringList parts = QString::fromStdString(call.filter).split('|');
  QStringList filters;
  // Parts are taken in pairs. "Plans|*.a;*.b|" splits into three; the first two give "Plans (*.a
  // *.b)" and the empty last one has no partner, which ends the loop. An empty text ends the list
  // early.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    // A type's text that already ends in its patterns is shown as it is,
    // not with them a second time.
    const QString own = parts[i].trimmed();
    filters << (own.endsWith("(" + patterns + ")") ? own : parts[i] + " (" + patterns + ")");
  }
  Window* owner = Window::fromhandle(call.owner);
  HookedFileDialog dlg(owner != nullptr ? owner->widget() : nullptr, QString::fromStdString(call.title),
                       QString::fromStdString(call.folder));
  // The dialog's own list, which the lock files can be kept out of.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  // The dialog is the proxy's parent and deletes it. Qt applies a proxy to its own dialog and not
  // to the platform's, so the option above has to stay.
  dlg.setProxyModel(new LockFileFilter(&dlg));
  const bool hooked = call.onselect || call.ontype || call.onaccept || call.onframe || call.placeframe;
  if (hooked) {
    // The callbacks connected below refer to call and filters by reference. That holds because
    // exec() returns before this function does.
    dlg.check = call.onaccept;
    dlg.frame = call.onframe;
    dlg.place = call.placeframe;
    // The dialog's own widgets are made when it is first shown: its name
    // edit is looked up when needed.
    auto nameedit = [&dlg] { return dlg.findChild<QLineEdit*>("fileNameEdit"); };
    if (call.onselect)
      QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, [&call, nameedit](const QString& path) {
        // Several names in the edit: nothing to preview.
        QLineEdit* name = nameedit();
        // Qt puts quotes round the names when several are chosen, so a leading quote marks a
        // multiple choice and the caller gets an empty path.
        const bool several = name != nullptr && name->text().startsWith('"');
        call.onselect(several ? std::string() : path.toStdString());
      });
    if (call.onfolder)
      QObject::connect(&dlg, &QFileDialog::directoryEntered, &dlg,
                       [&call](const QString& folder) { call.onfolder(folder.toStdString()); });
    if (call.ontype && !call.open)
      QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&call, &filters, nameedit](const QString& f) {
        QLineEdit* name = nameedit();
        if (name == nullptr) return;
        // Filter numbers count from 1; a filter that is not in the list gives 0, as indexOf
        // answers -1.
        const int index = static_cast<int>(filters.indexOf(f)) + 1;
        name->setText(QString::fromStdString(call.ontype(index, name->text().toStdString())));
      });
  }
  dlg.setAcceptMode(call.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (call.open)
    dlg.setFileMode((call.flags & kFileAllowMultiSelect) ? QFileDialog::ExistingFiles
                    : (call.flags & kFileMustExist)      ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    // An index of 0 or beyond the list is passed over and Qt's first filter stays chosen.
    if (call.filterindex >= 1 && call.filterindex <= filters.size()) dlg.selectNameFilter(filters[call.filterindex - 1]);
  }
  if (!call.defaultext.empty()) dlg.setDefaultSuffix(QString::fromStdString(call.defaultext));
  if (!call.filename.empty()) dlg.selectFile(QString::fromStdString(call.filename));
  if (!(call.flags & kFileOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  filedialogresult r;
  // On cancel the result goes back as it was made, without paths.
  if (dlg.exec() != QDialog::Accepted) return r;
  r.ok = true;
  for (const QString& f : dlg.selectedFiles()) r.paths.push_back(f.toStdString());
  // Found by the filter's text, so of two entries with the same text the first is reported.
  r.filterindex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
  return r;
}

}  // namespace qb::desk
