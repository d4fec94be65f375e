/*
 * Prints one command by running it in the view while the core's print dialog record points at a
 * PDF device of the printer's paper. run() opens the document, registers the device, runs the
 * command, takes the registration back and closes the document. The finished PDF then stays as the
 * requested file or is submitted and deleted.
 */
#include "app/print/pagejob.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "iface/appsettings.h"
#include "iface/images.h"
#include "korvid/plotdevice.h"
#include "platform/qt/pdfprinterdc.h"

namespace qb::print {

namespace {

constexpr const char* kJobTitle = "Quorbyx Plot";
// Fine enough for dies and rules, coarse enough for the pages of a large
// print to stay small.
constexpr int kPdfDpi = 600;

}  // namespace

pagejob::pagejob(PrintService& service, printerchoice printer, std::function<bool(const std::string&)> runcommand,
                 std::string scratch)
    : service_(service), printer_(std::move(printer)), runcommand_(std::move(runcommand)), scratch_(std::move(scratch)) {}

bool pagejob::run(const std::string& command, const std::string& file) {
  failure_ = 0;
  // Written as a negated comparison so that a NaN size is refused along with zero and negative
  // ones.
  if (!(printer_.paperSize.x > 0) || !(printer_.paperSize.y > 0)) {
    failure_ = 22900;
    return false;
  }
  const bool tofile = !file.empty();
  std::string output = file;
  if (!tofile) {
    output = (std::filesystem::path(scratch_.empty() ? std::filesystem::temp_directory_path().string() : scratch_) /
              ("quorbyx-job-" + std::to_string(::getpid()) + "-" + std::to_string(jobs_) + ".pdf"))
                 .string();
  }
  bool ok;
  {
    qb::desk::PdfPrinterDC dc(printer_.paperSize.x, printer_.paperSize.y, kPdfDpi, output);
    // A line that leaves the page's part of the design ends at the printable
    // area, as a printer's own page would end it.
    dc.setmargins(printer_.margins.left, printer_.margins.top, printer_.margins.right, printer_.margins.bottom);
    if (!dc.startdoc(kJobTitle, output)) {
      failure_ = 1728;
      return false;
    }
    zprintdlg record{&dc, 1, 0};
    // The core now refers to record and dc, both local to this block, so the registration is
    // withdrawn below before they go out of scope.
    isetprintdlg(&record, tofile ? file.c_str() : nullptr);
    isetprintingflag(1);
    ok = runcommand_(command);
    isetprintingflag(0);
    isetprintdlg(nullptr, nullptr);
    const bool ended = dc.enddoc();
    // A failed command keeps failure 0, so its own message in the core isn't replaced by 1728.
    if (ok && !ended) {
      failure_ = 1728;
      ok = false;
    }
  }
  if (ok && !tofile) {
    ++jobs_;
    if (!service_.submitpdf(printer_.name, kJobTitle, output)) {
      failure_ = 1728;
      ok = false;
    }
  }
  if (!tofile) std::remove(output.c_str());
  if (!ok && tofile) std::remove(output.c_str());
  return ok;
}

// The job is captured by reference and must outlive the returned steps.
pagesteps jobsteps(pagejob& job, std::function<bool(int page, std::string* file)> askfile) {
  pagesteps s;
  s.askfile = std::move(askfile);
  s.runpage = [&job](const std::string& command, const std::string& file) { return job.run(command, file); };
  return s;
}

}  // namespace qb::print
