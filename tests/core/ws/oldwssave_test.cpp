// Saving designs as old-format workspaces and reading them back: the sample,
// growing sizes, the native hand-over, what the format cannot hold, and a
// save that fails leaving the target alone.
#include <sys/stat.h>

#include "core/ws/wsrestore.h"
#include "tests/core/ws/oldwsfixture.h"

namespace {

std::vector<char> bytesof(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(OldWsTest, SampleReadsBackAsWrittenAndMatchesTheShippedFile) {
  olddoc d;
  buildoldsample(d);
  const std::string name = path("sample.wsp");
  ASSERT_EQ(save(d, name, 100), "      ");
  EXPECT_EQ(d.doc->fileformat, 2);
  EXPECT_EQ(d.doc->oldformatsize, 100);
  olddoc back;
  ASSERT_EQ(read(back, name), "      ");
  EXPECT_EQ(olddump(back.doc), olddump(d.doc));
  const std::string shipped = QB_SOURCE_DIR "/examples/OLDFORMAT.WSP";
  if (std::getenv("QB_WRITE_OLDFORMAT_SAMPLE") != nullptr) {
    std::ofstream out(shipped, std::ios::binary);
    const std::vector<char> b = bytesof(name);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
  }
  EXPECT_EQ(bytesof(name), bytesof(shipped)) << "run with QB_WRITE_OLDFORMAT_SAMPLE=1 to write it anew";
}

}  // namespace
