/*
 * Reads a printer's name, paper and orientation into the print dialog's choice, runs a print page
 * by page, and checks the files that pages are written to. printpages numbers the pages, asks for
 * an output file where one is needed, builds each command with plotcommand and hands it to the
 * caller's runpage step. printdestinations wraps the server's print service and adds the PDF file
 * as one more destination, so usecurrentprinter works on either through the same interface. Papers
 * picked with choosepaper are kept in its map and answer later defaultmedia calls.
 */
#include "app/print/printjob.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/base/fileerrors.h"
#include "platform/base/resources.h"

namespace qb::print {

// Top and bottom change places here: media with 3 mm at the top and 0 at the bottom gives bottom 3
// and top 0.5. Only an exact 0 is replaced.
frect marginsfrommedia(const printmedia& media) {
  auto edge = [](float v) { return v == 0.0f ? 0.5f : v; };
  frect m;
  m.left = edge(media.leftmm);
  m.right = edge(media.rightmm);
  m.bottom = edge(media.topmm);
  m.top = edge(media.bottommm);
  return m;
}

// Nothing is written to choice until the name is found among the destinations, so a false return
// leaves it as it was. The match ignores case, and choice keeps the spelling that was asked for,
// not the listed one.
bool usecurrentprinter(PrintService& service, const std::string& name, printerchoice* choice) {
  const std::string chosen = name.empty() ? service.defaultdestination() : name;
  if (chosen.empty()) return false;
  bool known = false;
  for (const printdestination& d : service.destinations())
    if (strcasecmp(d.name.c_str(), chosen.c_str()) == 0) known = true;
  if (!known) return false;
  choice->name = chosen;
  switch (service.defaultorientation(chosen)) {
    case printorientation::portrait: choice->orientation = 0; break;
    case printorientation::landscape: choice->orientation = 1; break;
    // The orientation already in choice stays when the service can't tell.
    case printorientation::unknown: break;
  }
  printmedia media;
  if (service.defaultmedia(chosen, &media)) {
    choice->margins = marginsfrommedia(media);
    choice->paperSize = fpoint{media.widthmm, media.heightmm};
  } else {
    choice->margins = frect{};
  }
  choice->paperStart = fpoint{};
  return true;
}

bool ispdfwritername(const std::string& name) { return strcasecmp(name.c_str(), "Acrobat PDFWriter") == 0; }

// Page numbers follow the walk: with 2 across and 3 up, page 4 is column 2, row 1, the same
// numbering as pageposition.
printresult printpages(const layout& l, const commandparts& parts, const printrun& run, const pagesteps& steps) {
  pagecount pages{1, 1};
  // A run that ends at page 1 doesn't need the page count, so page 1 is tried even where
  // layoutpages would find no pages.
  if (run.toPage != 1) pages = layoutpages(l);
  int page = 0;
  // Kept outside the loops, so askfile gets the previous page's file name back and can number the
  // next one from it.
  std::string file;
  for (int i = 1; i <= pages.across; ++i) {
    for (int j = 1; j <= pages.up; ++j) {
      ++page;
      if (page < run.fromPage || page > run.toPage) continue;
      commandparts p = parts;
      p.outputFile.clear();
      if (run.printToFile || run.pdfWriter) {
        if (!steps.askfile || !steps.askfile(page, &file) || file.empty()) return printresult::refused;
        // For the PDF writer alone the command carries no OUT word; the file name reaches only
        // runpage.
        if (run.printToFile) p.outputFile = file;
      }
      const std::string command = plotcommand(l, p, i, j);
      bool ok = true;
      for (int c = 0; c < run.copies; ++c) ok = steps.runpage(command, file);
      if (!ok) return printresult::failed;
    }
  }
  return printresult::done;
}

}  // namespace qb::print

namespace qb::print {

// A design at /jobs/box.dat is offered as /jobs/BOX.PDF. Only the letters a to z are raised, so
// the other bytes of a UTF-8 name stay intact.
std::string suggestoutputfile(const std::string& documentpath, const std::string& current, int page) {
  if (!current.empty()) return numberfilename(current, page);
  // The design's own name would be offered for its own overwriting: the
  // pages are PDF documents and take that extension instead.
  std::filesystem::path p(documentpath);
  if (p.has_filename()) p.replace_extension(".PDF");
  std::string name = p.filename().string();
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return (p.parent_path() / name).string();
}

// A bare file name is checked against the current directory. A directory at the path is refused,
// never removed.
bool acceptoutputfile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::path p(path);
  const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::current_path(ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return false;
  // The status is that of a symbolic link itself, not of its target, in keeping with remove, which
  // takes away the link and leaves the target.
  const std::filesystem::file_status st = std::filesystem::symlink_status(p, ec);
  if (!std::filesystem::exists(st)) return true;
  if (std::filesystem::is_directory(st)) return false;
  return std::filesystem::remove(p, ec) && !ec;
}

int writablefile(const std::string& path) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  // Append mode creates a missing file but keeps the contents of one that is there; "wb" would
  // empty it during a mere test.
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) {
    // errno is copied at once, since later library calls may change it.
    const int err = errno;
    if (err == EACCES || err == EPERM || err == EROFS) return kFileAccessDenied;
    const int cause = filecausefromerrno(err);
    return cause != kFileNone ? cause : kFileGeneric;
  }
  std::fclose(f);
  if (!existed) std::remove(path.c_str());
  return kFileNone;
}

}  // namespace qb::print

namespace qb::print {

namespace {
constexpr uint32_t kPdfFileName = 22058;
constexpr float kPdfMargin = 5.0f;
}  // namespace

std::string pdffiledestination() { return std::string(qb::res::string(kPdfFileName)); }

// An exact comparison, case included. An empty name never matches, whatever the resource text is.
bool ispdffiledestination(const std::string& name) { return !name.empty() && name == pdffiledestination(); }

// Built on the first call and shared afterwards, so the reference stays valid. A4 must stay first:
// defaultmedia takes the front entry as the PDF file's paper.
const std::vector<paperchoice>& standardpapers() {
  static const std::vector<paperchoice> papers = [] {
    struct sheet {
      const char* name;
      float w, h;
    };
    static const sheet sheets[] = {{"A4", 210, 297},       {"A3", 297, 420},         {"A2", 420, 594},
                                   {"A1", 594, 841},       {"A0", 841, 1189},        {"A5", 148, 210},
                                   {"B4", 250, 353},       {"B5", 176, 250},         {"Letter", 215.9f, 279.4f},
                                   {"Legal", 215.9f, 355.6f}, {"Tabloid", 279.4f, 431.8f}};
    std::vector<paperchoice> out;
    for (const sheet& s : sheets)
      out.push_back(paperchoice{s.name, printmedia{s.w, s.h, kPdfMargin, kPdfMargin, kPdfMargin, kPdfMargin}});
    return out;
  }();
  return papers;
}

// The first match wins, and the sides are not swapped: 216 x 279 finds Letter, while 297 x 210
// does not find A4.
int findpaper(const std::vector<paperchoice>& papers, float widthmm, float heightmm) {
  for (size_t k = 0; k < papers.size(); ++k)
    if (std::fabs(papers[k].media.widthmm - widthmm) <= 1.0f && std::fabs(papers[k].media.heightmm - heightmm) <= 1.0f)
      return static_cast<int>(k);
  return -1;
}

std::vector<printdestination> printdestinations::destinations() {
  std::vector<printdestination> out = server_().destinations();
  // out.empty() is evaluated before the entry is added, so the flag is true only when the server
  // listed nothing.
  out.push_back(printdestination{pdffiledestination(), out.empty()});
  return out;
}

// An empty result means that no default exists, and usecurrentprinter then returns false unless it
// was given a name.
std::string printdestinations::defaultdestination() {
  PrintService& server = server_();
  const std::string name = server.defaultdestination();
  if (!name.empty()) return name;
  // A server with printers but no default one leaves the choice to the user.
  return server.destinations().empty() ? pdffiledestination() : std::string();
}

// The chosen paper is looked up first, so it overrides both the PDF file's A4 and the server's
// answer.
bool printdestinations::defaultmedia(const std::string& destination, printmedia* media) {
  const auto chosen = chosen_.find(destination);
  if (chosen != chosen_.end()) {
    *media = chosen->second;
    return true;
  }
  if (ispdffiledestination(destination)) {
    *media = standardpapers().front().media;
    return true;
  }
  return server_().defaultmedia(destination, media);
}

printorientation printdestinations::defaultorientation(const std::string& destination) {
  if (ispdffiledestination(destination)) return printorientation::portrait;
  return server_().defaultorientation(destination);
}

bool printdestinations::submitpdf(const std::string& destination, const std::string& title,
                                  const std::string& pdfpath) {
  // The PDF file destination has no queue: its pages are written where the
  // user said.
  if (ispdffiledestination(destination)) return false;
  return server_().submitpdf(destination, title, pdfpath);
}

// Asks the server directly instead of this class's defaultmedia, so a paper chosen earlier is not
// taken for the printer's own. The list is a copy; changing margins in it leaves standardpapers
// alone.
std::vector<paperchoice> printdestinations::papers(const std::string& destination) {
  std::vector<paperchoice> out = standardpapers();
  if (ispdffiledestination(destination)) return out;
  printmedia own;
  if (server_().defaultmedia(destination, &own) && own.widthmm > 0 && own.heightmm > 0) {
    // A printer reporting 210.4 x 297.3 falls on the A4 entry, which keeps its name and 210 x 297
    // size but takes the printer's margins.
    const int k = findpaper(out, own.widthmm, own.heightmm);
    if (k >= 0) {
      // The printer's own margins hold for its paper.
      own.widthmm = out[static_cast<size_t>(k)].media.widthmm;
      own.heightmm = out[static_cast<size_t>(k)].media.heightmm;
      out[static_cast<size_t>(k)].media = own;
    } else {
      // A size that matches no standard sheet goes to the front without a name, moving the
      // standard entries back by one.
      out.insert(out.begin(), paperchoice{std::string(), own});
    }
  }
  return out;
}

void printdestinations::choosepaper(const std::string& destination, const printmedia& media) {
  chosen_[destination] = media;
}

}  // namespace qb::print
