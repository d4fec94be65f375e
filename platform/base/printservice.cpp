/*
 * Answers questions about printers and submits PDF jobs, either through CUPS or from lists held in
 * memory. Each CUPS call opens its own connection, fetches the destinations, works on the one
 * named and releases everything before it returns, so no state but the server name lasts between
 * calls. Failures come back as false, an empty result or an unknown orientation. The in-memory
 * service looks names up in its entries and records accepted jobs.
 */
#include "platform/base/printservice.h"

#include <cups/cups.h>

#include <cstdio>
#include <fstream>
#include <strings.h>

namespace qb {

namespace {

// How long a server that does not answer holds the dialog up.
constexpr int kConnectMs = 5000;

class CupsService : public PrintService {
 public:
  explicit CupsService(std::string server) : server_(std::move(server)) {}

  std::vector<printdestination> destinations() override {
    std::vector<printdestination> out;
    connection c(server_);
    if (c.http == nullptr) return out;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(c.http, &dests);
    // The names are copied into strings, since the array they point into is freed below.
    for (int k = 0; k < n; ++k)
      if (dests[k].name != nullptr) out.push_back(printdestination{dests[k].name, dests[k].is_default != 0});
    cupsFreeDests(n, dests);
    return out;
  }

  // Asks the server afresh through destinations(), so a server that does not answer looks the same
  // as one without a default.
  std::string defaultdestination() override {
    for (const printdestination& d : destinations())
      if (d.isdefault) return d.name;
    return std::string();
  }

  bool defaultmedia(const std::string& destination, printmedia* media) override {
    bool ok = false;
    // ok turns true only at the end of the lambda, so an unreachable server, an unknown name or a
    // missing paper all return false and leave media untouched.
    withdest(destination, [&](http_t* http, cups_dest_t* dest) {
      cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
      if (info == nullptr) return;
      cups_size_t size{};
      if (cupsGetDestMediaDefault(http, dest, info, 0, &size) != 0 && size.width > 0 &&
          size.length > 0) {
        // Sizes come in hundredths of a millimetre.
        media->widthmm = size.width / 100.0f;
        // 29700 becomes 297 mm; the margins below are scaled the same way.
        media->heightmm = size.length / 100.0f;
        media->leftmm = size.left / 100.0f;
        media->rightmm = size.right / 100.0f;
        media->topmm = size.top / 100.0f;
        media->bottommm = size.bottom / 100.0f;
        ok = true;
      }
      cupsFreeDestInfo(info);
    });
    return ok;
  }

  printorientation defaultorientation(const std::string& destination) override {
    printorientation o = printorientation::unknown;
    withdest(destination, [&](http_t*, cups_dest_t* dest) {
      const char* v = cupsGetOption("orientation-requested", dest->num_options, dest->options);
      // A value set on the destination itself comes before the one reported as its default; values
      // other than the two tested below leave the orientation unknown.
      if (v == nullptr) v = cupsGetOption("orientation-requested-default", dest->num_options, dest->options);
      if (v == nullptr) return;
      if (std::string(v) == "3") o = printorientation::portrait;
      else if (std::string(v) == "4") o = printorientation::landscape;
    });
    return o;
  }

  bool submitpdf(const std::string& destination, const std::string& title, const std::string& pdfpath) override {
    // The file is opened before the server is asked, so an unreadable path creates no job.
    std::ifstream in(pdfpath, std::ios::binary);
    if (!in) return false;
    bool ok = false;
    withdest(destination, [&](http_t* http, cups_dest_t* dest) {
      cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
      if (info == nullptr) return;
      int job = 0;
      if (cupsCreateDestJob(http, dest, info, &job, title.c_str(), 0, nullptr) == IPP_STATUS_OK && job > 0) {
        if (cupsStartDestDocument(http, dest, info, job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                  1) == HTTP_STATUS_CONTINUE) {
          char buffer[8192];
          bool written = true;
          // A 20000-byte file goes out as 8192, 8192 and 3616 bytes. The last, short read puts the
          // stream in a failed state but still delivers data, so gcount() decides whether to
          // write, and the loop ends afterwards.
          while (in && written) {
            in.read(buffer, sizeof buffer);
            if (in.gcount() > 0)
              written = cupsWriteRequestData(http, buffer, static_cast<size_t>(in.gcount())) ==
                        HTTP_STATUS_CONTINUE;
          }
          // The finish call stands first so that it runs even after a failed write and closes the
          // request on the connection.
          ok = cupsFinishDestDocument(http, dest, info) == IPP_STATUS_OK && written;
        }
        // A job that was created but did not get its whole document is cancelled, so that it does
        // not stay behind on the server.
        if (!ok) cupsCancelDestJob(http, dest, job);
      }
      cupsFreeDestInfo(info);
    });
    return ok;
  }

 private:
  // A connection of the call's own to the service's server, so that a
  // given server is the only one asked and no idle connection is kept for
  // the server to drop; null while the server does not answer.
  struct connection {
    // An empty name takes the server CUPS is configured for; the attempt gives up after
    // kConnectMs.
    explicit connection(const std::string& server)
        : http(httpConnect2(server.empty() ? cupsServer() : server.c_str(), ippPort(), nullptr, AF_UNSPEC,
                            cupsEncryption(), 1, kConnectMs, nullptr)) {}
    ~connection() {
      if (http != nullptr) httpClose(http);
    }
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;
    http_t* http;
  };

  // Runs f on the named destination, or not at all when the server does not answer or the name is
  // unknown, so callers set their failure result beforehand. dest points into the array freed
  // after f returns and must not be kept, and the connection closes last.
  template <class F>
  void withdest(const std::string& name, F&& f) {
    connection c(server_);
    if (c.http == nullptr) return;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(c.http, &dests);
    cups_dest_t* dest = cupsGetDest(name.c_str(), nullptr, n, dests);
    if (dest != nullptr) f(c.http, dest);
    cupsFreeDests(n, dests);
  }

  std::string server_;
};

}  // namespace

// Nothing is connected here; an unreachable server shows only in the results of later calls.
std::unique_ptr<PrintService> makecupsservice(const std::string& server) {
  return std::make_unique<CupsService>(server);
}

// Letter case is ignored and the first match wins. The pointer leads into entries and holds only
// until that list changes.
const FakePrintService::entry* FakePrintService::find(const std::string& name) const {
  for (const entry& e : entries)
    if (strcasecmp(e.name.c_str(), name.c_str()) == 0) return &e;
  return nullptr;
}

std::vector<printdestination> FakePrintService::destinations() {
  std::vector<printdestination> out;
  for (const entry& e : entries) out.push_back(printdestination{e.name, e.name == defaultname});
  return out;
}

bool FakePrintService::defaultmedia(const std::string& destination, printmedia* media) {
  const entry* e = find(destination);
  if (e == nullptr || !e->hasmedia) return false;
  *media = e->media;
  return true;
}

printorientation FakePrintService::defaultorientation(const std::string& destination) {
  const entry* e = find(destination);
  return e != nullptr ? e->orientation : printorientation::unknown;
}

bool FakePrintService::submitpdf(const std::string& destination, const std::string& title,
                                 const std::string& pdfpath) {
  if (refusejobs || find(destination) == nullptr) return false;
  // Opened at the end so that tellg() gives the size; the content is not read.
  std::ifstream in(pdfpath, std::ios::binary | std::ios::ate);
  if (!in) return false;
  jobs.push_back(job{destination, title, pdfpath, static_cast<size_t>(in.tellg())});
  return true;
}

}  // namespace qb
