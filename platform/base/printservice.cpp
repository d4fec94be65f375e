#include "platform/base/printservice.h"

#include <cups/cups.h>

#include <cstdio>
#include <fstream>
#include <strings.h>

namespace qb {

namespace {

class CupsService : public PrintService {
 public:
  std::vector<printdestination> destinations() override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<printdestination> out;
    for (int k = 0; k < n; ++k)
      if (dests[k].name != nullptr) out.push_back(printdestination{dests[k].name, dests[k].is_default != 0});
    cupsFreeDests(n, dests);
    return out;
  }

  std::string defaultdestination() override {
    for (const printdestination& d : destinations())
      if (d.isdefault) return d.name;
    return std::string();
  }

  bool defaultmedia(const std::string& destination, printmedia* media) override {
    bool ok = false;
    withdest(destination, [&](cups_dest_t* dest) {
      cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
      if (info == nullptr) return;
      cups_size_t size{};
      if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) != 0 && size.width > 0 &&
          size.length > 0) {
        // Sizes come in hundredths of a millimetre.
        media->widthmm = size.width / 100.0f;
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
    withdest(destination, [&](cups_dest_t* dest) {
      const char* v = cupsGetOption("orientation-requested", dest->num_options, dest->options);
      if (v == nullptr) v = cupsGetOption("orientation-requested-default", dest->num_options, dest->options);
      if (v == nullptr) return;
      if (std::string(v) == "3") o = printorientation::portrait;
      else if (std::string(v) == "4") o = printorientation::landscape;
    });
    return o;
  }

  bool submitpdf(const std::string& destination, const std::string& title, const std::string& pdfpath) override {
    std::ifstream in(pdfpath, std::ios::binary);
    if (!in) return false;
    bool ok = false;
    withdest(destination, [&](cups_dest_t* dest) {
      cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
      if (info == nullptr) return;
      int job = 0;
      if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &job, title.c_str(), 0, nullptr) == IPP_STATUS_OK &&
          job > 0) {
        if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                  1) == HTTP_STATUS_CONTINUE) {
          char buffer[8192];
          bool written = true;
          while (in && written) {
            in.read(buffer, sizeof buffer);
            if (in.gcount() > 0)
              written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, static_cast<size_t>(in.gcount())) ==
                        HTTP_STATUS_CONTINUE;
          }
          ok = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) == IPP_STATUS_OK && written;
        }
        if (!ok) cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, job);
      }
      cupsFreeDestInfo(info);
    });
    return ok;
  }

 private:
  template <class F>
  void withdest(const std::string& name, F&& f) {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* dest = cupsGetDest(name.c_str(), nullptr, n, dests);
    if (dest != nullptr) f(dest);
    cupsFreeDests(n, dests);
  }
};

}  // namespace

std::unique_ptr<PrintService> makecupsservice() { return std::make_unique<CupsService>(); }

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
  std::ifstream in(pdfpath, std::ios::binary | std::ios::ate);
  if (!in) return false;
  jobs.push_back(job{destination, title, pdfpath, static_cast<size_t>(in.tellg())});
  return true;
}

}  // namespace qb
