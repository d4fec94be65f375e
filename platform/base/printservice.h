// The system's printers as the desktop sees them: the destinations of the
// print server, the default one, the paper it is set up for, and jobs that
// hand it one finished PDF document each.
//
// The print dialog talks to this interface only; the print server's client
// library sits behind makecupsservice, and tests use the fake.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qb {

// A paper as a printer describes it: size and the unprintable strips at
// each edge, in millimetres (top is the edge fed first).
struct printmedia {
  float widthmm = 0, heightmm = 0;
  float leftmm = 0, rightmm = 0, topmm = 0, bottommm = 0;
};

// Orientation a destination prints by default.
enum class printorientation { unknown, portrait, landscape };

struct printdestination {
  std::string name;
  bool isdefault = false;
};

class PrintService {
 public:
  virtual ~PrintService() = default;
  // The destinations known to the server, empty when none answers.
  virtual std::vector<printdestination> destinations() = 0;
  // The default destination's name, empty without one.
  virtual std::string defaultdestination() = 0;
  // The destination's default paper; false when it has none or is unknown.
  virtual bool defaultmedia(const std::string& destination, printmedia* media) = 0;
  virtual printorientation defaultorientation(const std::string& destination) = 0;
  // One job titled title printing the PDF file; false when the server
  // refuses the job or the document.
  virtual bool submitpdf(const std::string& destination, const std::string& title, const std::string& pdfpath) = 0;
};

// The print server at server (a host name, host:port, or the path of a
// local socket); the system's when empty.
std::unique_ptr<PrintService> makecupsservice(const std::string& server = std::string());

// Destinations and papers set by a test; jobs are kept, not printed.
class FakePrintService : public PrintService {
 public:
  struct entry {
    std::string name;
    printmedia media;
    bool hasmedia = true;
    printorientation orientation = printorientation::portrait;
  };
  struct job {
    std::string destination, title, pdfpath;
    size_t bytes = 0;
  };
  std::vector<entry> entries;
  std::string defaultname;
  bool refusejobs = false;
  std::vector<job> jobs;

  std::vector<printdestination> destinations() override;
  std::string defaultdestination() override { return defaultname; }
  bool defaultmedia(const std::string& destination, printmedia* media) override;
  printorientation defaultorientation(const std::string& destination) override;
  bool submitpdf(const std::string& destination, const std::string& title, const std::string& pdfpath) override;

 private:
  const entry* find(const std::string& name) const;
};

}  // namespace qb
