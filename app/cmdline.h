// The program's command line: its own switches are taken before the
// standard handling sees them, so that none is ever taken as a file name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/application.h"

class CKMCommandLineInfo : public qb::desk::CommandLineInfo {
 public:
  // Each parameter is compared, without regard to case, with the switch
  // names; whether it came as a switch does not matter.
  void parseparam(const std::string& param, bool isswitch, bool last) override;

  uint32_t RegisterServer() const { return regserver_; }
  uint32_t ShowRevision() const { return showrev_; }
  uint32_t UnregisterServer() const { return unregserver_; }
  uint32_t RunUnitTests() const { return unittests_; }
  uint32_t Run3DTests() const { return threedtests_; }
  uint32_t PerfMon() const { return perfmon_; }
  // Whether start-up is to open a file.
  bool OpensFile() const { return command == shellcommand::fileopen && !filename.empty(); }

 private:
  uint32_t regserver_ = 0, unregserver_ = 0, showrev_ = 0, unittests_ = 0, threedtests_ = 0, perfmon_ = 0;
};
