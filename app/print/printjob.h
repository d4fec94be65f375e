// The printer side of printing: the current printer with its paper, and the
// run over the pages of a print, one command line and one job per page and
// copy.
#pragma once

#include <functional>
#include <string>

#include "app/print/printlayout.h"
#include "platform/base/printservice.h"

namespace qb::print {

// What the print dialog keeps of its printer.
struct printerchoice {
  std::string name;
  fpoint paperSize;  // millimetres
  frect margins;     // millimetres
  fpoint paperStart;
  int orientation = -1;  // 0 portrait, 1 landscape, -1 as the printer has it
};

// The margins of a printer's paper as the settings keep them: the edge
// fed first counts as the bottom margin, and a printer that says it prints
// to the edge gets 0.5 mm there.
frect marginsfrommedia(const printmedia& media);

// Takes the printer name (the service's default when empty) with its paper
// and orientation into choice; false when there is no such printer. Without
// a default paper the margins are 0 and the paper size stays.
bool usecurrentprinter(PrintService& service, const std::string& name, printerchoice* choice);

// The PDF writer printer: its pages go to a file of the user's choice.
bool ispdfwritername(const std::string& name);

// The steps of a print run that reach outside: asking for a page's output
// file (false stops the print: the user refused) and running one page
// command as a job of its own (false: the page failed).
struct pagesteps {
  std::function<bool(int page, std::string* file)> askfile;
  std::function<bool(const std::string& command, const std::string& file)> runpage;
};

enum class printresult { done, failed, refused };

struct printrun {
  int fromPage = 1, toPage = 1;
  int copies = 1;
  bool printToFile = false;
  bool pdfWriter = false;
};

// Walks the pages column by column, rows fastest, and runs each page of the
// range copies times. A page range starting after its end prints nothing.
printresult printpages(const layout& l, const commandparts& parts, const printrun& run, const pagesteps& steps);

}  // namespace qb::print

namespace qb::print {

// The file name first offered for page 1: the document's file name in
// capitals with the folder kept and the extension .PDF; for later pages the
// numbered name.
std::string suggestoutputfile(const std::string& documentpath, const std::string& current, int page);

// Takes a chosen output path: its folder must be there, and a file already
// there (the file prompt has confirmed the overwrite) is removed by its exact
// path. False when the folder is missing or the old file stays.
bool acceptoutputfile(const std::string& path);

// Whether a file can be written at the path: 0 when it can (a file that
// was not there is not left behind), else why not as a file cause.
int writablefile(const std::string& path);

}  // namespace qb::print

#include <map>
#include <vector>

namespace qb::print {

// The destination that is no printer: every page goes to a PDF file the
// user names, at the paper chosen for it. Its name holds a blank, which no
// print server queue name can, so it never stands for a server printer.
std::string pdffiledestination();
bool ispdffiledestination(const std::string& name);

// A paper the print set-up offers.
struct paperchoice {
  std::string name;
  printmedia media;
};
// The usual sheets, portrait, with 5 mm kept clear at every edge: a proof
// printed from the PDF on an office printer loses nothing at its edges.
const std::vector<paperchoice>& standardpapers();
// The entry of the list that has the paper's size (a millimetre either way),
// or -1.
int findpaper(const std::vector<paperchoice>& papers, float widthmm, float heightmm);

// The destinations the print dialog and the print set-up offer: the print
// server's, then the PDF file, which is the default when the server lists
// no printer. A paper chosen in the set-up stands for the destination's
// default paper from then on.
class printdestinations : public PrintService {
 public:
  explicit printdestinations(std::function<PrintService&()> server) : server_(std::move(server)) {}

  std::vector<printdestination> destinations() override;
  std::string defaultdestination() override;
  bool defaultmedia(const std::string& destination, printmedia* media) override;
  printorientation defaultorientation(const std::string& destination) override;
  bool submitpdf(const std::string& destination, const std::string& title, const std::string& pdfpath) override;

  // The papers of a destination: the standard ones, after the printer's
  // own default when that is none of them.
  std::vector<paperchoice> papers(const std::string& destination);
  void choosepaper(const std::string& destination, const printmedia& media);

 private:
  std::function<PrintService&()> server_;
  std::map<std::string, printmedia> chosen_;
};

}  // namespace qb::print
