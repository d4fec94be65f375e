// The print server service against the test's own IPP responder: the
// destinations, the default paper with its margins, the orientation and one
// job per document, as a print server answers them.
#include "platform/base/printservice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/base/ippresponder.h"

namespace qb {
namespace {

using qb::testfakes::IppResponder;

TEST(PrintService, TheServersPrinterItsPaperAndOneJobPerDocument) {
  // Responder and service are given this same socket path, which is how they meet without a real
  // print server.
  const std::string socket = qb::testfakes::ownname(::testing::TempDir(), "ipp-responder", ".sock");
  IppResponder server(socket);
  // Set before the service asks anything, so that the landscape answer checked below can only come
  // from the server.
  server.orientation = IPP_ORIENT_LANDSCAPE;
  ASSERT_TRUE(server.ok());
  std::unique_ptr<PrintService> s = makecupsservice(socket);
  const std::vector<printdestination> d = s->destinations();
  // Stops the test here on an empty list, since d[0] is read next.
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].name, "Test");
  EXPECT_EQ(s->defaultdestination(), "Test");
  printmedia m;
  ASSERT_TRUE(s->defaultmedia("Test", &m));
  EXPECT_FLOAT_EQ(m.widthmm, 210);
  EXPECT_FLOAT_EQ(m.heightmm, 297);
  EXPECT_FLOAT_EQ(m.leftmm, 5);
  EXPECT_FLOAT_EQ(m.topmm, 5);
  EXPECT_EQ(s->defaultorientation("Test"), printorientation::landscape);
  EXPECT_FALSE(s->defaultmedia("Missing", &m));

  const std::string pdf = qb::testfakes::ownname(::testing::TempDir(), "served", ".pdf");
  // The unnamed stream closes at the end of this statement, so the whole file, 9 + 20000 + 7 =
  // 20016 bytes, is on disk before it is submitted.
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n" << std::string(20000, 'x') << "\n%%EOF\n";
  EXPECT_TRUE(s->submitpdf("Test", "Quorbyx Plot", pdf));
  // Same title and file again: this must make a second job, not be merged with the first.
  EXPECT_TRUE(s->submitpdf("Test", "Quorbyx Plot", pdf));
  const std::vector<IppResponder::job> jobs = server.jobs();
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& j : jobs) {
    EXPECT_EQ(j.title, "Quorbyx Plot");
    EXPECT_EQ(j.format, "application/pdf");
    EXPECT_EQ(j.bytes, std::filesystem::file_size(pdf));
  }
  // Switched on only after the accepted jobs were counted; a refusal must reach the caller as
  // false.
  server.refusejobs = true;
  EXPECT_FALSE(s->submitpdf("Test", "Quorbyx Plot", pdf));
  EXPECT_FALSE(s->submitpdf("Test", "Quorbyx Plot", pdf + ".missing"));
  std::remove(pdf.c_str());
}

}  // namespace
}  // namespace qb
