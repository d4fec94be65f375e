// Printers behind channels: which channel names are printers, and raw jobs
// through the print spooler that bypass every printer driver.
#include <cups/cups.h>
#include <strings.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "korvid/channels.h"
#include "korvid/devices.h"
#include "korvid/devtab.h"

const char* const kRawJobTitle = "Plenor CAM Driver Output";

namespace {

// The comparison is strictly greater: a list taken at second 100 still serves at 160 and is read
// again at 161.
constexpr long kListSeconds = 60;  // a printer list older than this is read again

// The system's spooler: the CUPS scheduler of this machine, or of the
// printer's server.
class zcupsspooler : public zspooler {
 public:
  bool enumerate(std::vector<zprinterinfo>* out) override {
    out->clear();
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectMs, nullptr);
    if (http == nullptr) return false;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(http, &dests);
    for (int i = 0; i < n; ++i) {
      const cups_dest_t& d = dests[i];
      if (d.instance != nullptr) continue;  // an instance is the same queue again
      zprinterinfo p;
      p.printer = d.name;
      const char* shared = cupsGetOption("printer-is-shared", d.num_options, d.options);
      if (shared != nullptr && std::strcmp(shared, "true") == 0) p.share = d.name;
      const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
      if (uri != nullptr) p.port = uri;
      out->push_back(p);
    }
    cupsFreeDests(n, dests);
    httpClose(http);
    return true;
  }

  int startjob(const std::string& printer, const char* title) override {
    std::string server;
    std::string queue = printer;
    // A name such as \\HOST\laser is split at the first backslash after the leading two: server
    // HOST, queue laser. \\HOST alone leaves the queue empty and ends in -ENOENT. When the server
    // is this machine, in any letter case, its name is dropped and the default CUPS server is
    // used.
    if (printer.rfind("\\\\", 0) == 0) {
      const size_t sep = printer.find('\\', 2);
      server = printer.substr(2, sep == std::string::npos ? std::string::npos : sep - 2);
      queue = sep == std::string::npos ? std::string() : printer.substr(sep + 1);
      if (strcasecmp(server.c_str(), machinename()) == 0) server.clear();
    }
    if (queue.empty()) return -ENOENT;
    http_t* http = httpConnect2(server.empty() ? cupsServer() : server.c_str(), ippPort(), nullptr,
                                AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr);
    if (http == nullptr) return -ECONNREFUSED;
    const int job = cupsCreateJob(http, queue.c_str(), title, 0, nullptr);
    if (job <= 0) {
      httpClose(http);
      return -EIO;
    }
    // Raw format keeps CUPS from filtering the data. CUPS answers CONTINUE when it is ready to
    // take the document; on anything else the job just created is cancelled, so that it does not
    // stay in the queue without data.
    if (cupsStartDocument(http, queue.c_str(), job, title, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
      cupsCancelJob2(http, queue.c_str(), job, 0);
      httpClose(http);
      return -EIO;
    }
    // The connection stays open with the job, since the document is still to be sent over it; from
    // here on endjob has to close it.
    jobs_[job] = {http, queue};
    return job;
  }

  int writejob(int job, const char* bytes, int count) override {
    auto it = jobs_.find(job);
    if (it == jobs_.end()) return -EBADF;
    if (cupsWriteRequestData(it->second.http, bytes, static_cast<size_t>(count)) != HTTP_STATUS_CONTINUE)
      return -EIO;
    return count;
  }

  int endjob(int job) override {
    auto it = jobs_.find(job);
    if (it == jobs_.end()) return -EBADF;
    // The final status arrives only now, so a job whose writes all succeeded can still end in
    // -EIO. The connection is closed and the entry removed either way.
    const ipp_status_t s = cupsFinishDocument(it->second.http, it->second.queue.c_str());
    httpClose(it->second.http);
    jobs_.erase(it);
    return s <= IPP_STATUS_OK_EVENTS_COMPLETE ? 0 : -EIO;
  }

 private:
  static constexpr int kConnectMs = 5000;
  struct zjob {
    http_t* http;
    std::string queue;
  };
  std::map<int, zjob> jobs_;
};

zcupsspooler systemspooler;
zspooler* installed = nullptr;

zspooler& spooler() { return installed != nullptr ? *installed : systemspooler; }

struct zprinterlist {
  bool valid = false;
  long taken = 0;  // seconds of the monotonic clock
  std::vector<zprinterinfo> printers;
};
zprinterlist printerlist;

long nowseconds() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec);
}

// A raw printer open on one or more channels: they share its one job.
struct zrawprinter {
  std::string key;  // server and name
  int usecount;
  int32_t handle;
  int job;
};
std::vector<zrawprinter> rawprinters;
int32_t nexthandle = 1;

// The pointer leads into the vector, so it is good only until a printer is added or removed.
zrawprinter* findraw(int32_t handle) {
  for (zrawprinter& p : rawprinters) {
    if (p.handle == handle) return &p;
  }
  return nullptr;
}

// Cuts the text to fit and always ends it with a zero: size 4 turns "laser" into "las". Size must
// be at least 1, because size - 1 would otherwise wrap round.
void copyout(char* out, const std::string& text, size_t size) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// The caller keeps ownership, and null brings back the system's spooler. The cached list is
// dropped because it came from the old one. Swap only while no raw printer is open: a job number
// means something only to the spooler that gave it out.
zspooler* setspooler(zspooler* s) {
  zspooler* old = installed;
  installed = s;
  forgetprinterlist();
  return old;
}

void forgetprinterlist() { printerlist = zprinterlist{}; }

// Tells whether name is a printer, without regard to case. A match written as \\HOST\laser is also
// taken apart: HOST goes to server, if given, and laser replaces name, so both buffers must have
// their full channel sizes. A plain name is left as it is and server is not touched.
bool listprinters(char* name, char* server) {
  const long now = nowseconds();
  if (!printerlist.valid || now - printerlist.taken > kListSeconds) {
    printerlist.printers.clear();
    spooler().enumerate(&printerlist.printers);
    printerlist.valid = true;
    printerlist.taken = now;
  }
  for (const zprinterinfo& p : printerlist.printers) {
    std::string formed;
    if (!p.server.empty()) {
      formed = p.server + "\\" + p.share;
    } else if (!p.share.empty()) {
      formed = std::string("\\\\") + machinename() + "\\" + p.share;
    } else {
      formed = p.printer;
    }
    if (strcasecmp(name, formed.c_str()) != 0) continue;
    if (name[0] == '\\') {
      const char* start = name;
      while (*start == '\\') ++start;
      const char* sep = std::strchr(start, '\\');
      // Both parts are copied out before name is overwritten, since start and sep point into it.
      std::string host(start, sep != nullptr ? static_cast<size_t>(sep - start) : std::strlen(start));
      std::string rest = sep != nullptr ? std::string(sep + 1) : std::string();
      if (server != nullptr) copyout(server, host, kChannelParamSize);
      copyout(name, rest, kChannelNameSize);
    }
    return true;
  }
  return false;
}

int32_t openrawprinter(const char* printer, const char* server, int32_t* handle) {
  *handle = -1;
  const std::string srv = server != nullptr ? server : "";
  // With no server the key starts with the backslash, as in \laser. The same printer in another
  // letter case finds the open entry and shares its job.
  const std::string key = srv + "\\" + printer;
  for (zrawprinter& p : rawprinters) {
    if (strcasecmp(p.key.c_str(), key.c_str()) == 0) {
      ++p.usecount;
      *handle = p.handle;
      return 0;
    }
  }
  const std::string target = srv.empty() ? std::string(printer) : "\\\\" + srv + "\\" + printer;
  const int job = spooler().startjob(target, kRawJobTitle);
  if (job <= 0) {
    errno = job < 0 ? -job : EIO;
    return job < 0 ? job : -EIO;
  }
  rawprinters.push_back({key, 1, nexthandle, job});
  *handle = nexthandle++;
  return 0;
}

int closerawprinter(int32_t handle) {
  for (size_t i = 0; i < rawprinters.size(); ++i) {
    if (rawprinters[i].handle != handle) continue;
    if (--rawprinters[i].usecount > 0) return 0;
    const int job = rawprinters[i].job;
    // The entry goes before the job is ended, so the handle is gone even if endjob fails, and a
    // second close gets EBADF.
    rawprinters.erase(rawprinters.begin() + static_cast<std::ptrdiff_t>(i));
    const int r = spooler().endjob(job);
    if (r < 0) {
      errno = -r;
      return -1;
    }
    return 0;
  }
  errno = EBADF;
  return -1;
}

int writerawprinter(int32_t handle, const char* bytes, int count) {
  zrawprinter* p = findraw(handle);
  if (p == nullptr) {
    errno = EBADF;
    return -1;
  }
  const int r = spooler().writejob(p->job, bytes, count);
  if (r < 0) {
    errno = -r;
    return -1;
  }
  return r;
}

int readrawprinter(int32_t, char*, int) { return -EOPNOTSUPP; }
