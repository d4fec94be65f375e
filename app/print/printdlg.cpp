/*
 * Runs the print dialog: it gathers the printer, paper, scale and page choices and turns them into
 * a page layout and command parts, from which the page commands are built. DoPrint resets the
 * choices of a single print and opens the dialog, UpdateData moves values between members and
 * controls, and Layout and CommandParts work from the members alone. The controls must therefore
 * be read before a size, preview or page command is made, and written again once UpdateOutputSize
 * has changed the scale, page count or size text. One dialog object serves print after print, so
 * what DoPrint does not reset stays as it was.
 */
#include "app/print/printdlg.h"

#include <strings.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/cadview.h"
#include "iface/designvars.h"
#include "iface/display3d.h"
#include "app/corecalls.h"
#include "app/msgboxes.h"
#include "app/print/pagejob.h"
#include "app/print/paperpage.h"
#include "app/print/preview.h"
#include "app/print/printsetup.h"
#include "core/geom/geomtypes.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/style/plotstyles.h"
#include "defaults/catalogue/plotstyles.h"
#include "iface/docvars.h"
#include "iface/expressions.h"
#include "iface/filtertext.h"
#include "iface/measuring.h"
#include "iface/overlays.h"
#include "iface/selectionrecords.h"
#include "iface/viewsettings.h"
#include "platform/base/fileerrors.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/controls.h"
#include "platform/qt/docview.h"

namespace {

constexpr uint32_t kPrintTemplate = 9, kCommandTemplate = 143;
constexpr uint32_t kToFile = 1140, kCopies = 1141, kFrom = 1142, kTo = 1143, kScaleEdit = 1144, kPrinterText = 1149,
                   kOutputSize = 1165, kDriverLabel = 3507;
constexpr uint32_t kWhole = 1146, kZoomed = 1038, kAllPages = 2050, kRange = 1039, kFit = 1152, kFull = 1153,
                   kGiven = 1154, kPortrait = 1150, kLandscape = 1151;
constexpr uint32_t kPrinterButton = 1139, kSetupButton = 1138, kPreviewButton = 1188, kCommandButton = 1075;
constexpr uint32_t kCommandText = 1019, kCommandVerb = 1023;
constexpr size_t kCommandShown = 1028;

// Not owned: a service set here must outlive its use. Null stands for the system's service.
qb::PrintService* givenservice = nullptr;
CPrintDlg::setupfn printersetup;
std::unique_ptr<CPrintDlg> theprintdlg;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

std::string number(float v, int places) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, static_cast<double>(v));
  return text;
}

// A count as the dialog shows it; a text that is no number reads as 0.
unsigned readcount(const std::string& text) {
  unsigned long v = 0;
  for (char c : text) {
    // Spaces are skipped wherever they stand, so "1 2" reads as 12.
    if (c == ' ') continue;
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Tested after each digit, so v stays far below overflow however long the text is. 1000000
    // still passes; 1000001 reads as 0, which UpdateData turns down.
    if (v > 1000000) return 0;
  }
  return static_cast<unsigned>(v);
}

// The command box: the whole command of a page and the verb that begins it.
class CPrintCmdDlg : public qb::desk::Dialog {
 public:
  CPrintCmdDlg(std::string command, std::string verb)
      : qb::desk::Dialog(kCommandTemplate), commandText(std::move(command)), commandVerb(std::move(verb)) {}
  bool oninitdialog() override {
    setdlgitemtext(kCommandText, commandText.substr(0, kCommandShown));
    setdlgitemtext(kCommandVerb, commandVerb);
    return true;
  }
  void onok() override {
    commandVerb = getdlgitemtext(kCommandVerb);
    enddialog(qb::kAnswerOk);
  }
  std::string commandText, commandVerb;
};

}  // namespace

void CPrintDlg::SetPrintService(qb::PrintService* service) { givenservice = service; }

qb::PrintService& CPrintDlg::GetPrintService() {
  if (givenservice != nullptr) return *givenservice;
  static std::unique_ptr<qb::PrintService> system = qb::makecupsservice();
  return *system;
}

void CPrintDlg::SetPrinterSetup(setupfn setup) { printersetup = std::move(setup); }

// The destinations get a function and not a service, so each time it is called it finds whatever
// SetPrintService holds at that moment.
CPrintDlg::CPrintDlg()
    : qb::desk::Dialog(kPrintTemplate),
      destinations_([]() -> qb::PrintService& { return CPrintDlg::GetPrintService(); }) {}
CPrintDlg::~CPrintDlg() = default;

CPrintDlg* GetPrintDlg() {
  if (!theprintdlg) theprintdlg = std::make_unique<CPrintDlg>();
  return theprintdlg.get();
}

void ReleasePrintDlg() { theprintdlg.reset(); }

// The orientation lives in the dialog as well as in the settings: it is copied in before a write
// and out after a read. A failed read copies it too, so the dialog then follows whatever the
// settings hold.
bool CPrintDlg::SerializeSettings(bool save) {
  if (save) settings.orientation = orientation;
  const bool ok = qb::print::serializesettings(settings, save);
  if (!save) orientation = settings.orientation;
  return ok;
}

// ---------------------------------------------------------------- the run

int CPrintDlg::DoPrint(CKMView* view) {
  view_ = view;
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return qb::kAnswerCancel;
  // The current section is the view's: read it with the view current.
  char section[4097] = {};
  // Cleared first because the object outlives a print: if the evaluation fails, the section of an
  // earlier print must not be what RestoreSection goes back to.
  savedSection.clear();
  if (ievaltext(view_->GetZDoc(), view_->GetZView(), "#sec$", section) != 0)
    savedSection.assign(section, strnlen(section, sizeof section));
  clearmsg();
  int failed = 0;
  view_->RunCommand("old :", &failed);
  if (failed != 0) ShowErrorBox("old :", true);
  // The extents of what the view shows, in document units.
  const float u = view_->GetUnitScale() > 0 ? view_->GetUnitScale() : 1.0f;
  const qb::winrect c = view_->clientrect();
  const CCoord a = view_->DeviceToWorld(CCoord(static_cast<float>(c.left), static_cast<float>(c.bottom)));
  const CCoord b = view_->DeviceToWorld(CCoord(static_cast<float>(c.right), static_cast<float>(c.top)));
  // The two corners may come out in either order, so the smaller and larger values are sorted out
  // here: x of 100 and -50 become -50 to 100. Dividing by the unit scale turns world values into
  // document units; at 25.4, 254 becomes 10. The order is xmin, xmax, ymax, ymin, as in Layout.
  viewExtents = {std::fmin(a.x, b.x) / u, std::fmax(a.x, b.x) / u, std::fmax(a.y, b.y) / u, std::fmin(a.y, b.y) / u};
  // Every opening starts from these.
  settings.plotStyleName = OpeningStyleName();
  copies = 1;
  // The choices are places in their radio groups as UpdateData lists them, so 0 is the whole view,
  // the fitted scale and all pages.
  viewChoice = 0;
  scaleChoice = 0;
  rangeChoice = 0;
  // Provisional: with the whole view chosen, UpdateOutputSize sets toPage to the page count while
  // the dialog opens.
  fromPage = toPage = 1;
  withConstruction = 0;
  settings.hStretch = settings.vStretch = 1.0f;
  settings.sideUp = ViewSide() == 1 ? qb::print::kSideOutside : qb::print::kSideInside;
  outputFile.clear();
  // A 3D workspace prints the folded picture, made for this print and
  // taken away again after it.
  zdoc_tag* doc = view_->GetZDoc();
  const bool folded = doc->docmode == 2;
  if (folded) {
    char none[1] = "";
    iprepare3DPrinting(doc, view_->GetZView(), 0, 0.0f, 0.0f, none, nullptr, nullptr);
    clearmsg();
  }
  const int answer = domodal(nullptr);
  // The clean-up is skipped when the view is gone or holds another document by now, since the
  // picture was made for this one.
  if (folded && view_ != nullptr && view_->GetZDoc() == doc) {
    icancel3DPrinting(doc, view_->GetZView());
    clearmsg();
  }
  return answer;
}

std::string CPrintDlg::OpeningStyleName() const {
  auto penmapname = [](const zplotstyle* s) { return std::string(s->name, strnlen(s->name, sizeof s->name)); };
  std::string name = GetPlottingStyleTable()->GetCurrentStyleName();
  for (const zplotstyle* s = igetallpenmaps(); s != nullptr; s = s->next)
    if (!name.empty() && penmapname(s) == name) return name;
  // The view's style is looked up by address: it counts only if that very record is in the core's
  // list.
  const zplotstyle* own = igetplotstyle(view_->GetZDoc(), view_->GetZView());
  for (const zplotstyle* s = igetallpenmaps(); s != nullptr; s = s->next)
    if (s == own) return penmapname(s);
  // A style the core has no pen map of would make every page command fail:
  // the view's own style name stands in.
  const char* viewstyle = view_->GetZView()->stylename;
  return std::string(viewstyle, strnlen(viewstyle, sizeof view_->GetZView()->stylename));
}

// Both a finished print and a cancel come through here. A print that fails does not: the dialog
// stays open, and the next try starts from the same section. A saved section that yields no word
// runs no command.
void CPrintDlg::RestoreSection() {
  if (view_ == nullptr) return;
  const std::string path = qb::print::sectionword(savedSection);
  if (path.empty()) return;
  int failed = 0;
  const std::string line = "old " + path;
  view_->RunCommand(line, &failed);
  if (failed != 0) ShowErrorBox(line, true);
}

bool CPrintDlg::oninitdialog() {
  // If the field cannot be taken over, scaleEdit_ does not exist; UpdateData then handles plain
  // text, and windowproc waits for the field to lose the focus.
  if (scaleEdit_.subclassdlgitem(kScaleEdit, this)) {
    scaleEdit_.SetCadView(view_);
    scaleEdit_.SetFormat('D', 2);
    scaleEdit_.SetKeypadLink(0);
  }
  settings.printerType = 0;
  if (!UseCurrentPrinter()) {
    CMfcMessageHandler().ShowMessageById(22057, kMessageInformation, handle());
    // Emptied for two reasons: ChoosePrinter then starts from the default destination, and a name
    // still empty afterwards means that no printer was taken, which ends the dialog.
    settings.printerName.clear();
    ChoosePrinter();
    if (settings.printerName.empty()) {
      enddialog(qb::kAnswerCancel);
      return false;
    }
  }
  // The order matters: the size needs the paper loaded with the printer, the controls need the
  // scale and texts worked out with the size, and OnRangeChoice reads the range button that
  // UpdateData has just set.
  UpdateOutputSize();
  UpdateData(false);
  OnRangeChoice();
  return true;
}

void CPrintDlg::onok() {
  // Each early return keeps the dialog open: a bad count or scale, a failed page or a refused file
  // can be put right and OK pressed again.
  if (!UpdateData(true)) return;
  if (!PrintPages()) return;
  RestoreSection();
  enddialog(qb::kAnswerOk);
}

void CPrintDlg::oncancel() {
  RestoreSection();
  enddialog(qb::kAnswerCancel);
}

// ---------------------------------------------------------------- printer

bool CPrintDlg::UseCurrentPrinter() {
  settings.printerType = 0;
  // Back to the standard verb, so one changed in the command box lasts only until the printer is
  // loaded again.
  plotVerb = "plot prtman";
  driverLabel = str(22790);
  qb::PrintService& service = destinations_;
  qb::print::printerchoice choice;
  choice.paperSize = settings.paperSize;
  // A printer kept from an earlier session that is gone gives way to the
  // default one.
  if (!qb::print::usecurrentprinter(service, settings.printerName, &choice) &&
      (settings.printerName.empty() || !qb::print::usecurrentprinter(service, "", &choice))) {
    printerText.clear();
    return false;
  }
  settings.printerName = choice.name;
  printerText = choice.name;
  // A printer takes copies, a page range, print to file and either
  // orientation.
  for (uint32_t id : {kToFile, kCopies, 3508u, 3506u, kPortrait, kLandscape})
    if (qb::desk::Window* w = exists() ? getdlgitem(id) : nullptr) w->enablewindow(true);
  // The print server's set-up has no print-to-file flag of its own.
  printToFile = 0;
  settings.paperSize = choice.paperSize;
  settings.margins = choice.margins;
  settings.paperStart = {0, 0};
  switch (service.defaultorientation(choice.name)) {
    case qb::printorientation::portrait: printerOrientation = 1; break;
    case qb::printorientation::landscape: printerOrientation = 2; break;
    default: printerOrientation = 0; break;
  }
  // Only an orientation not chosen yet (-1) follows the printer, and the two count differently:
  // the printer's 1 for portrait becomes 0, its 2 for landscape becomes 1. If the printer's is
  // unknown, -1 stays and UpdateData checks neither button.
  if (printerOrientation != 0 && orientation < 0) orientation = printerOrientation - 1;
  printer_ = choice;
  return true;
}

bool CPrintDlg::ChoosePrinter() {
  qb::PrintService& service = destinations_;
  std::string chosen = settings.printerName.empty() ? service.defaultdestination() : settings.printerName;
  if (printersetup) {
    if (!printersetup(service.destinations(), &chosen)) return false;
  } else {
    CPrintSetupDlg setup(&destinations_);
    setup.printerName = chosen;
    setup.orientation = orientation == 1 ? 1 : 0;
    if (setup.domodal(exists() ? this : nullptr) != qb::kAnswerOk) return false;
    chosen = setup.printerName;
    if (setup.hasPaper) destinations_.choosepaper(chosen, setup.paper);
    orientation = setup.orientation;
  }
  // The chosen printer itself must answer; the default does not stand in.
  qb::print::printerchoice probe;
  if (!qb::print::usecurrentprinter(service, chosen, &probe)) {
    CMfcMessageHandler().ShowMessageById(22056, kMessageInformation, handle());
    return false;
  }
  // Stored first, because UseCurrentPrinter looks up the name in the settings and loads paper and
  // margins for it.
  settings.printerName = chosen;
  UseCurrentPrinter();
  return true;
}

void CPrintDlg::PrintSetup() {
  // The set-up opens on the printer the next print would take.
  if (!UseCurrentPrinter()) settings.printerName.clear();
  ChoosePrinter();
}

// ---------------------------------------------------------------- pages

int CPrintDlg::ViewSide() const { return view_ != nullptr && view_->GetDesignSide() ? 1 : 0; }

// Built anew on each call, so it is never older than the members; the controls count only once
// UpdateData(true) has read them. For the whole view each call also asks the core for the extents.
qb::print::layout CPrintDlg::Layout() const {
  qb::print::layout l;
  l.paperSize = settings.paperSize;
  l.margins = settings.margins;
  l.paperStart = settings.paperStart;
  l.unitScale = view_ != nullptr && view_->GetUnitScale() > 0 ? view_->GetUnitScale() : 1.0f;
  if (viewChoice == 1) {
    l.plotArea = viewExtents;
  } else if (view_ != nullptr) {
    // If the extents cannot be worked out, the plot area keeps the layout's own starting value.
    zsize_tag e{};
    if (icalcextent(view_->GetZDoc(), view_->GetZView(), "", &e) != 0)
      l.plotArea = {e.xmin / l.unitScale, e.xmax / l.unitScale, e.ymax / l.unitScale, e.ymin / l.unitScale};
  }
  l.scale = scale;
  l.hStretch = settings.hStretch;
  l.vStretch = settings.vStretch;
  l.hJustification = settings.hJustification;
  l.vJustification = settings.vJustification;
  l.rotated = qb::print::isrotated(settings.printerType == 0, printerOrientation, orientation);
  l.mirrored = qb::print::ismirrored(settings.sideUp, ViewSide());
  return l;
}

qb::print::commandparts CPrintDlg::CommandParts() const {
  qb::print::commandparts p;
  // The command box can hand back an empty verb; the standard one then takes its place.
  p.verb = plotVerb.empty() ? "plot prtman" : plotVerb;
  // Each page plots its own window, which takes the place of the view's
  // (the plot takes one window only).
  if (view_ != nullptr) p.selection = view_->GetSelectionDataText(nullptr, false);
  p.styleName = settings.plotStyleName;
  p.construction = withConstruction != 0;
  p.devicePaper = settings.printerType == 1 && strcasecmp(settings.camDriver.c_str(), "PDF") == 0;
  return p;
}

void CPrintDlg::UpdateOutputSize() {
  // A working copy: outputsize can change its scale and the page count, and both go back into the
  // members, so that later layouts, the preview and the controls use the same figures.
  qb::print::layout l = Layout();
  int pages = pageCount;
  const qb::print::fpoint size = qb::print::outputsize(l, static_cast<qb::print::scalechoice>(scaleChoice), &pages);
  scale = l.scale;
  pageCount = pages;
  if (viewChoice == 0) toPage = static_cast<unsigned>(pageCount);
  const float u = l.unitScale;
  // One decimal at a unit scale of exactly 1, two at others: 210 by 297 shows as 210.0 x 297.0,
  // while 8.27 by 11.69 at 25.4 keeps both decimals.
  const int places = u == 1.0f ? 1 : 2;
  outputSizeText = number(size.x, places) + " x " + number(size.y, places);
}

std::string CPrintDlg::PreviewCommand(int i, int j) const {
  qb::print::commandparts p = CommandParts();
  p.verb = "plot ";
  return qb::print::plotcommand(Layout(), p, i, j);
}

qb::print::frect CPrintDlg::PreviewGeometry(int i, int j, qb::print::frect* page) const {
  return qb::print::previewframe(Layout(), i, j, page);
}

void CPrintDlg::OnPreview() {
  // The preview gets this dialog, whose preview methods work from the members, so what is in the
  // controls has to be read first.
  if (!UpdateData(true)) return;
  const qb::print::pagecount c = CountPages();
  CPreviewDlg preview;
  preview.RunPreview(view_, this, pageCount, c.across, c.up);
}

std::string CPrintDlg::PageCommand(int page) const { return qb::print::pagecommand(Layout(), CommandParts(), page); }

// Called during a print run for a page that needs a file. The value in file feeds the suggestion
// and changes only when a new name has passed every test.
bool CPrintDlg::AskOutputFile(int page, std::string* file) {
  std::string suggestion;
  // A document not saved yet offers its title.
  std::string docname;
  if (view_ != nullptr && view_->document() != nullptr)
    docname = view_->document()->pathname().empty() ? view_->document()->title() : view_->document()->pathname();
  suggestion = qb::print::suggestoutputfile(docname, *file, page);
  qb::desk::filedialogcall call;
  call.open = false;
  call.title = str(22059);
  call.filename = suggestion;
  call.owner = handle();
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok || r.paths.empty() || r.paths.front().empty()) return false;
  if (!qb::print::acceptoutputfile(r.paths.front())) return false;
  // A file that cannot be written is told now, as any file the program
  // cannot create, before a page is drawn for it.
  const int cause = qb::print::writablefile(r.paths.front());
  if (cause != qb::kFileNone) {
    std::string text;
    if (cause == qb::kFileAccessDenied) {
      text = str(22930);
      const size_t at = text.find("%1");
      if (at != std::string::npos) text.replace(at, 2, r.paths.front());
    } else {
      text = qb::filecausetext(cause);
    }
    CMfcMessageHandler().ShowMessage(text, kMessageError, handle());
    return false;
  }
  *file = r.paths.front();
  return true;
}

bool CPrintDlg::PrintPages() {
  failure_ = 0;
  const qb::print::layout l = Layout();
  qb::print::printrun run;
  run.fromPage = static_cast<int>(fromPage);
  run.toPage = static_cast<int>(toPage);
  run.copies = static_cast<int>(copies);
  run.printToFile = printToFile != 0;
  run.pdfWriter = settings.printerType == 0 && (qb::print::ispdfwritername(settings.printerName) ||
                                                qb::print::ispdffiledestination(settings.printerName));
  qb::print::pagejob job(
      destinations_, printer_,
      [this](const std::string& command) {
        int failed = 0;
        view_->RunCommand(command, &failed);
        return failed == 0;
      },
      std::string());
  const qb::print::printresult r = qb::print::printpages(
      l, CommandParts(), run,
      qb::print::jobsteps(job, [this](int page, std::string* file) { return AskOutputFile(page, file); }));
  // Only a failed run is told here. Any other result but done returns false with no message from
  // this method, and onok leaves the dialog open.
  if (r == qb::print::printresult::failed) {
    failure_ = job.failurestring();
    if (failure_ != 0)
      CMfcMessageHandler().ShowMessageById(static_cast<uint32_t>(failure_), kMessageError, handle());
    else
      ShowErrorBox(std::string(), true);
  }
  return r == qb::print::printresult::done;
}

// ---------------------------------------------------------------- controls

bool CPrintDlg::UpdateData(bool save) {
  // Without a window the members count as current, so the page arithmetic and PrintPages also work
  // on members set directly.
  if (!exists()) return true;
  // A button's place in the list is its value, so each list must keep the same order in both
  // halves of this method. A value of -1 leaves the whole group unchecked.
  auto radio = [this](std::initializer_list<uint32_t> ids, int value) {
    int k = 0;
    for (uint32_t id : ids) checkdlgbutton(id, k++ == value ? 1 : 0);
  };
  auto chosen = [this](std::initializer_list<uint32_t> ids) {
    int k = 0;
    for (uint32_t id : ids) {
      if (isdlgbuttonchecked(id) != 0) return k;
      ++k;
    }
    return -1;
  };
  if (!save) {
    setdlgitemtext(kCopies, std::to_string(copies));
    setdlgitemtext(kFrom, std::to_string(fromPage));
    setdlgitemtext(kTo, std::to_string(toPage));
    setdlgitemtext(kPrinterText, printerText);
    setdlgitemtext(kDriverLabel, driverLabel);
    setdlgitemtext(kOutputSize, outputSizeText);
    if (scaleEdit_.exists()) {
      scaleEdit_.SetValue(scale);
      scaleEdit_.SetDirty(0);
    } else {
      setdlgitemtext(kScaleEdit, number(scale, 2));
    }
    radio({kWhole, kZoomed}, viewChoice);
    radio({kAllPages, kRange}, rangeChoice);
    radio({kFit, kFull, kGiven}, scaleChoice);
    radio({kPortrait, kLandscape}, orientation);
    checkdlgbutton(kToFile, printToFile != 0 ? 1 : 0);
    return true;
  }
  struct countfield {
    uint32_t id;
    unsigned* value;
  };
  for (const countfield& f : {countfield{kCopies, &copies}, countfield{kFrom, &fromPage}, countfield{kTo, &toPage}}) {
    // An empty text, one with characters other than digits and spaces, and one above a million all
    // read as 0, so the one test below catches them. The loop stops at the first bad field: with 3
    // copies and a From of 0, copies is already 3 while fromPage and toPage keep their old values.
    const unsigned v = readcount(getdlgitemtext(f.id));
    if (v == 0) {
      ShowMessageBox("Please enter a number bigger than 0", "Error", qb::kBoxOk | qb::kBoxIconInformation, handle());
      if (qb::desk::Window* w = getdlgitem(f.id)) w->setfocus();
      return false;
    }
    *f.value = v;
  }
  viewChoice = chosen({kWhole, kZoomed});
  rangeChoice = chosen({kAllPages, kRange});
  scaleChoice = chosen({kFit, kFull, kGiven});
  orientation = chosen({kPortrait, kLandscape});
  printToFile = isdlgbuttonchecked(kToFile) != 0 ? 1 : 0;
  if (scaleEdit_.exists()) {
    // What is typed is read as the edit reads it: a number or an
    // expression; one that does not evaluate is shown and keeps the dialog.
    scaleEdit_.SetDirty(1);
    int error = 0;
    const float v = scaleEdit_.GetValue(&error);
    if (error != 0) return false;
    // An infinite or undefined result is passed over: the old scale stays and the reading still
    // succeeds.
    if (std::isfinite(v)) scale = v;
    return true;
  }
  const std::string s = getdlgitemtext(kScaleEdit);
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // Text after the number is ignored, so "0.5x" gives 0.5, and a field with no number at its start
  // leaves the old scale.
  if (end != s.c_str() && std::isfinite(v)) scale = v;
  return true;
}

// A round trip from controls to members, to the new size and back. If a count is turned down, the
// controls stay as typed.
void CPrintDlg::Recalculate() {
  if (!UpdateData(true)) return;
  UpdateOutputSize();
  UpdateData(false);
}

void CPrintDlg::OnRangeChoice() {
  const bool range = exists() && isdlgbuttonchecked(kRange) != 0;
  if (exists()) rangeChoice = range ? 1 : 0;
  for (uint32_t id : {kFrom, kTo})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(range);
}

void CPrintDlg::OnPaperSettings() {
  if (!UpdateData(true)) return;
  CPrintPaperPage page;
  const float u = view_ != nullptr && view_->GetUnitScale() > 0 ? view_->GetUnitScale() : 1.0f;
  page.LoadFromPrintDlg(u, settings.printerType == 0, settings, withConstruction, view_);
  if (page.domodal(this) == qb::kAnswerOk) page.StoreToPrintDlg(&settings, &withConstruction);
  // The controls are written before Recalculate, because that begins by reading them back into the
  // members.
  UpdateData(false);
  Recalculate();
}

void CPrintDlg::OnCommandBox() {
  if (!UpdateData(true)) return;
  CPrintCmdDlg box(PageCommand(static_cast<int>(fromPage)), plotVerb);
  if (box.domodal(this) == qb::kAnswerOk) plotVerb = box.commandVerb;
}

intptr_t CPrintDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == WM_VALUEEDIT_CHANGED && static_cast<uint32_t>(wparam) == kScaleEdit) {
    // A scale entered chooses the given scale.
    if (UpdateData(true)) {
      // Set after UpdateData, which would otherwise bring back the choice of the checked radio
      // button, and before UpdateOutputSize, so that the entered scale is used and not one worked
      // out from the former choice.
      scaleChoice = static_cast<int>(qb::print::scalechoice::given);
      UpdateOutputSize();
      UpdateData(false);
    }
    return 0;
  }
  if (message == qb::kMsgCommand && qb::loword(wparam) == kScaleEdit) {
    // A scale typed in chooses the given scale once the field is left (the
    // value edit says so itself when it has taken the value).
    if (!scaleEdit_.exists() && qb::hiword(wparam) == qb::kNotifyEditKillFocus && UpdateData(true)) {
      scaleChoice = static_cast<int>(qb::print::scalechoice::given);
      UpdateOutputSize();
      UpdateData(false);
    }
    return 0;
  }
  if (message == qb::kMsgCommand) {
    switch (qb::loword(wparam)) {
      case kPrinterButton:
        if (UpdateData(true)) {
          ChoosePrinter();
          // The scale goes back to fitting, since the printer may have brought another paper. This
          // holds after a cancelled set-up too, as the answer of ChoosePrinter is not asked for.
          scaleChoice = 0;
          UpdateOutputSize();
          UpdateData(false);
        }
        return 0;
      case kCommandButton: OnCommandBox(); return 0;
      case kAllPages:
      case kRange: OnRangeChoice(); return 0;
      case kZoomed:
      case kWhole:
      case kPortrait:
      case kLandscape:
      case kFit:
      case kFull:
      case kGiven: Recalculate(); return 0;
      case kSetupButton: OnPaperSettings(); return 0;
      case kPreviewButton: OnPreview(); return 0;
      default: break;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
