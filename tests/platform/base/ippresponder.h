// A small IPP responder on a local socket for tests of the print server
// client: one printer "Test" with A4 paper and 5 mm margins, jobs kept with
// their title, format and size. Each connection is served on a thread of
// its own; nothing is printed and no print server of the machine is asked.
#pragma once

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qb::testfakes {

// A file name in folder of this process's own, so that runs side by side
// do not meet.
inline std::string ownname(const std::string& folder, const std::string& stem, const std::string& extension) {
  // The process id keeps parallel runs apart: folder "/tmp", stem "ipp" and extension ".sock" in
  // process 4711 give "/tmp/ipp-4711.sock".
  return (std::filesystem::path(folder) / (stem + "-" + std::to_string(::getpid()) + extension)).string();
}

// One acceptor thread polls the listening socket and starts a serving thread for each connection.
// Those threads share only the stop flag, the two atomic switches and the job list, which m_
// guards.
class IppResponder {
 public:
  // Create-Job fills in the title; format and bytes stay empty until Send-Document names the job.
  struct job {
    std::string title, format;
    size_t bytes = 0;
  };

  explicit IppResponder(std::string path) : path_(std::move(path)) {
    // A socket file left at this path would make bind fail, so it is removed first.
    std::filesystem::remove(path_);
    fd_ = ::socket(AF_LOCAL, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_LOCAL;
    // The address was zeroed and one byte is held back, so the copied path keeps its terminating
    // zero.
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0;
    // The thread starts last, when the members it uses are initialised and the socket listens. If
    // any step above failed there is no thread, and ok() tells the test so.
    if (ok_) acceptor_ = std::thread([this] { acceptloop(); });
  }
  ~IppResponder() {
    // The order matters: once the acceptor is joined, nothing appends to clients_ and the loop
    // below can walk it without a lock. The descriptor is closed only after the threads are done
    // with it.
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : clients_) t.join();
    if (fd_ >= 0) ::close(fd_);
    std::filesystem::remove(path_);
  }
  bool ok() const { return ok_; }
  std::vector<job> jobs() {
    // Returns a copy made under the lock, so a test can read it while serving threads go on
    // changing the list.
    std::lock_guard<std::mutex> l(m_);
    return jobs_;
  }

  // While set, Create-Job is answered with a "not accepting jobs" status and records nothing. It
  // is atomic because a test may flip it while connections are being served.
  std::atomic<bool> refusejobs{false};
  // Reported as the printer's default orientation; read afresh for each answer, so a change shows
  // in the next query.
  std::atomic<int> orientation{IPP_ORIENT_PORTRAIT};

 private:
  void acceptloop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms limit lets the loop look at stop_ regularly; a blocking accept would hold up the
      // destructor's join.
      if (::poll(&p, 1, 50) <= 0) continue;
      http_t* http = httpAcceptConnection(fd_, 1);
      if (http == nullptr) continue;
      // The serving thread takes over the connection and closes it at the end of serve().
      clients_.emplace_back([this, http] { serve(http); });
    }
  }

  // Handles requests on one connection one after another until the client fails, a message cannot
  // be read or written, or stop_ is set. Each way out of the loop reaches the httpClose at the
  // end.
  void serve(http_t* http) {
    while (!stop_) {
      // Nothing arrived within 50 ms: go round again so that stop_ is seen on an idle connection.
      if (httpWait(http, 50) == 0) continue;
      char uri[1024];
      const http_state_t state = httpReadRequest(http, uri, sizeof uri);
      if (state == HTTP_STATE_WAITING) continue;
      if (state == HTTP_STATE_ERROR || state == HTTP_STATE_UNKNOWN_METHOD || state == HTTP_STATE_UNKNOWN_VERSION)
        break;
      http_status_t st;
      // Each call takes in header lines; the status stays at "continue" until the header is
      // complete.
      while ((st = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
      }
      if (st != HTTP_STATUS_OK) break;
      // IPP travels in POST requests only. Anything else gets an empty error reply and the
      // connection stays open.
      if (state != HTTP_STATE_POST) {
        httpSetLength(http, 0);
        httpWriteResponse(http, HTTP_STATUS_BAD_REQUEST);
        continue;
      }
      // A client that sent "Expect: 100-continue" holds its body back until it gets this go-ahead.
      if (httpGetExpect(http) == HTTP_STATUS_CONTINUE) httpWriteResponse(http, HTTP_STATUS_CONTINUE);
      ipp_t* request = ippNew();
      ipp_state_t is;
      while ((is = ippRead(http, request)) != IPP_STATE_DATA)
        if (is == IPP_STATE_ERROR) break;
      if (is == IPP_STATE_ERROR) {
        ippDelete(request);
        break;
      }
      // What follows the IPP attributes is the document. It is counted and thrown away, and
      // reading it to the end leaves the connection at the start of the next request.
      size_t bytes = 0;
      char buffer[8192];
      ssize_t n;
      while ((n = httpRead2(http, buffer, sizeof buffer)) > 0) bytes += static_cast<size_t>(n);
      ipp_t* response = answer(request, bytes);
      ippDelete(request);
      httpClearFields(http);
      httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
      // The length has to be set before the header goes out, so the client knows where the answer
      // ends.
      httpSetLength(http, ippLength(response));
      if (httpWriteResponse(http, HTTP_STATUS_OK) < 0) {
        ippDelete(response);
        break;
      }
      // ippWrite resumes from the message's state; idle makes it begin with the IPP header.
      ippSetState(response, IPP_STATE_IDLE);
      while ((is = ippWrite(http, response)) != IPP_STATE_DATA)
        if (is == IPP_STATE_ERROR) break;
      ippDelete(response);
    }
    httpClose(http);
  }

  // Adds one printer group to r. The printer list takes the short form; a query for one printer's
  // attributes takes the full form with media, margins, formats and operations.
  void addprinter(ipp_t* r, bool full) const {
    ippAddSeparator(r);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "Test");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, "ipp://localhost/printers/Test");
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", CUPS_PRINTER_LOCAL | CUPS_PRINTER_COLOR);
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr, "iso_a4_210x297mm");
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "orientation-requested-default", orientation);
    if (!full) return;
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-supported", nullptr, "iso_a4_210x297mm");
    ipp_t* size = ippNew();
    // Media measures are in hundredths of a millimetre: 21000 by 29700 is 210 by 297 mm, and a
    // margin of 500 is 5 mm.
    ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", 21000);
    ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", 29700);
    ipp_t* col = ippNew();
    ippAddCollection(col, IPP_TAG_ZERO, "media-size", size);
    ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-bottom-margin", 500);
    ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-left-margin", 500);
    ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-right-margin", 500);
    ippAddInteger(col, IPP_TAG_ZERO, IPP_TAG_INTEGER, "media-top-margin", 500);
    ippAddCollection(r, IPP_TAG_PRINTER, "media-col-database", col);
    ippAddCollection(r, IPP_TAG_PRINTER, "media-col-default", col);
    // Collections are reference counted: the attributes hold their own references, so these calls
    // drop only the local ones.
    ippDelete(col);
    ippDelete(size);
    for (const char* m : {"media-bottom-margin-supported", "media-left-margin-supported",
                          "media-right-margin-supported", "media-top-margin-supported"})
      ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_INTEGER, m, 500);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported", nullptr, "application/pdf");
    const int ops[] = {IPP_OP_PRINT_JOB, IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT, IPP_OP_CANCEL_JOB,
                       IPP_OP_GET_PRINTER_ATTRIBUTES};
    // The count 5 must follow the length of ops.
    ippAddIntegers(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "operations-supported", 5, ops);
  }

  // Builds the reply to one request; the caller owns it and deletes it. An operation without a
  // case gets a reply with no added attributes.
  ipp_t* answer(ipp_t* request, size_t bytes) {
    ipp_t* r = ippNewResponse(request);
    const ipp_op_t op = ippGetOperation(request);
    // First value of a named request attribute as text, or an empty string if it is absent or not
    // a string.
    auto text = [&](const char* name) {
      ipp_attribute_t* a = ippFindAttribute(request, name, IPP_TAG_ZERO);
      const char* v = a != nullptr ? ippGetString(a, 0, nullptr) : nullptr;
      return std::string(v != nullptr ? v : "");
    };
    switch (op) {
      case IPP_OP_CUPS_GET_PRINTERS: addprinter(r, false); break;
      case IPP_OP_CUPS_GET_DEFAULT:
        ippAddSeparator(r);
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "Test");
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                     "ipp://localhost/printers/Test");
        break;
      case IPP_OP_GET_PRINTER_ATTRIBUTES: addprinter(r, true); break;
      case IPP_OP_CREATE_JOB: {
        if (refusejobs) {
          ippSetStatusCode(r, IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS);
          break;
        }
        std::lock_guard<std::mutex> l(m_);
        jobs_.push_back(job{text("job-name"), "", 0});
        ippAddSeparator(r);
        // The id is the list's size after the append, so the first job is 1 and job k sits at
        // index k - 1. Jobs are never removed, which keeps the ids valid.
        ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", static_cast<int>(jobs_.size()));
        ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
        break;
      }
      case IPP_OP_SEND_DOCUMENT: {
        std::lock_guard<std::mutex> l(m_);
        ipp_attribute_t* id = ippFindAttribute(request, "job-id", IPP_TAG_INTEGER);
        // A missing job-id becomes 0, which the range check below turns into "not found", as it
        // does an id past the last job.
        const int k = id != nullptr ? ippGetInteger(id, 0) : 0;
        if (k < 1 || k > static_cast<int>(jobs_.size())) {
          ippSetStatusCode(r, IPP_STATUS_ERROR_NOT_FOUND);
          break;
        }
        jobs_[static_cast<size_t>(k - 1)].format = text("document-format");
        jobs_[static_cast<size_t>(k - 1)].bytes = bytes;
        ippAddSeparator(r);
        ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", k);
        ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PROCESSING);
        break;
      }
      default: break;
    }
    return r;
  }

  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  // Finished threads stay here too, until the destructor joins them.
  std::vector<std::thread> clients_;
  std::mutex m_;
  std::vector<job> jobs_;
};

}  // namespace qb::testfakes
