// Printers through a stand-in spooler: which names are printers, and raw
// jobs shared by the channels open on one printer.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "korvid/channels.h"
#include "korvid/devices.h"
#include "korvid/devtab.h"
#include "korvid/settings.h"
#include "korvid_fixture.h"

namespace {

std::string code6(const char* c) { return std::string(c, 6); }

class FakeSpooler : public zspooler {
 public:
  bool enumerate(std::vector<zprinterinfo>* out) override {
    ++enumerations;
    *out = printers;
    return true;
  }
  int startjob(const std::string& printer, const char* title) override {
    if (refuse) return -EACCES;
    jobs[next] = {printer, title, "", false};
    return next++;
  }
  int writejob(int job, const char* bytes, int count) override {
    jobs.at(job).data.append(bytes, static_cast<size_t>(count));
    return count;
  }
  int endjob(int job) override {
    jobs.at(job).ended = true;
    return 0;
  }
  struct Job {
    std::string printer, title, data;
    bool ended;
  };
  std::vector<zprinterinfo> printers = {
      {"", "laser", "", "usb://laser"},
      {"", "plotq", "PLOTTER", "socket://plotter"},
      {"\\\\PRINTSRV", "remote1", "R1", "R1:"},
  };
  std::map<int, Job> jobs;
  int next = 1;
  int enumerations = 0;
  bool refuse = false;
};

class PrinterTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    setmachinename("PC");
    saved_ = setspooler(&spooler_);
    resetdevtab();
  }
  void TearDown() override {
    setspooler(saved_);
    setmachinename(nullptr);
    TempFolderTest::TearDown();
  }
  FakeSpooler spooler_;
  zspooler* saved_ = nullptr;
};

TEST_F(PrinterTest, ChannelNamesOfPrinters) {
  struct Case {
    const char* given;
    bool printer;
    const char* name;    // the name afterwards
    const char* server;
  };
  const Case cases[] = {
      {"LASER", true, "LASER", ""},
      {"plotq", false, "plotq", ""},  // a shared printer goes by its share
      {"\\\\pc\\plotter", true, "plotter", "pc"},
      {"\\\\PRINTSRV\\r1", true, "r1", "PRINTSRV"},
      {"remote1", false, "remote1", ""},
      {"\\\\OTHER\\PLOTTER", false, "\\\\OTHER\\PLOTTER", ""},
  };
  for (const Case& c : cases) {
    char name[kChannelNameSize];
    char server[kChannelParamSize] = "";
    std::snprintf(name, sizeof name, "%s", c.given);
    EXPECT_EQ(listprinters(name, server), c.printer) << c.given;
    EXPECT_STREQ(name, c.name) << c.given;
    EXPECT_STREQ(server, c.server) << c.given;
  }
  // The list is taken once and kept.
  EXPECT_EQ(spooler_.enumerations, 1);
}

TEST_F(PrinterTest, TwoChannelsOnOnePrinterShareOneJob) {
  zdevice* a = nullptr;
  zdevice* b = nullptr;
  newdevice(&a);
  newdevice(&b);
  char code[6];
  assignchannel("laser", 0, a, code);
  openchannel(false, true, false, false, a, code);
  ASSERT_EQ(code6(code), "      ");
  EXPECT_EQ(a->open->kind, kDevPrinter);
  assignchannel("LASER", 0, b, code);
  openchannel(false, true, false, false, b, code);
  ASSERT_EQ(code6(code), "      ");
  writechannelline(a, "first", 5);
  writechannelline(b, "second", 6);
  closechannel(a, code);
  EXPECT_EQ(code6(code), "      ");
  ASSERT_EQ(spooler_.jobs.size(), 1u);
  EXPECT_FALSE(spooler_.jobs.begin()->second.ended);
  closechannel(b, code);
  EXPECT_EQ(code6(code), "      ");
  const FakeSpooler::Job& job = spooler_.jobs.begin()->second;
  EXPECT_TRUE(job.ended);
  EXPECT_EQ(job.printer, "laser");
  EXPECT_EQ(job.title, "Plenor CAM Driver Output");
  EXPECT_EQ(job.data, "first\r\nsecond\r\n");
  // A printer of a server is opened under its server's name.
  assignchannel("\\\\PRINTSRV\\R1", 0, a, code);
  openchannel(false, true, false, false, a, code);
  ASSERT_EQ(code6(code), "      ");
  closechannel(a, code);
  EXPECT_EQ(spooler_.jobs.rbegin()->second.printer, "\\\\PRINTSRV\\R1");
  freedevice(&a);
  freedevice(&b);
}

TEST_F(PrinterTest, ARefusedJobFailsTheOpen) {
  spooler_.refuse = true;
  zdevice* a = nullptr;
  newdevice(&a);
  char code[6];
  assignchannel("laser", 0, a, code);
  openchannel(false, true, false, false, a, code);
  EXPECT_EQ(code6(code), "UIFACC");
  EXPECT_EQ(a->open, nullptr);
  freedevice(&a);
}

}  // namespace
