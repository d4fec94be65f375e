// One page command printed as a job of its own: the page is drawn by the
// core's plot verb onto a PDF document of the printer's paper, which is then
// the output file asked for, or a job of the print server titled
// "Quorbyx Plot".
#pragma once

#include <functional>
#include <string>

#include "app/print/printjob.h"

namespace qb::print {

class pagejob {
 public:
  // runcommand runs a command line in the view and answers true when it
  // succeeded; scratch is the folder for documents on their way to the
  // print server.
  pagejob(PrintService& service, printerchoice printer, std::function<bool(const std::string&)> runcommand,
          std::string scratch);

  // Prints the command to file, or to the printer when file is empty.
  // False when the page failed; failurestring() then names the message.
  bool run(const std::string& command, const std::string& file);

  // The string id of the last failure's message (1728 the document could
  // not be started or the server refused it; 22900 no printer page), or 0
  // when the command itself failed and the core holds the message.
  int failurestring() const { return failure_; }
  int jobs() const { return jobs_; }

 private:
  PrintService& service_;
  printerchoice printer_;
  std::function<bool(const std::string&)> runcommand_;
  std::string scratch_;
  int failure_ = 0;
  int jobs_ = 0;
};

// The steps of a print run on this job: files come from askfile, pages go
// through the job.
pagesteps jobsteps(pagejob& job, std::function<bool(int page, std::string* file)> askfile);

}  // namespace qb::print
