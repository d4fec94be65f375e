#include "core/func/stdfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/vocabids.h"
#include "stdformfixture.h"

namespace {

using StdFilesTest = StdFormTest;

std::vector<std::string> paths(const std::vector<zdepfile>& list, int count) {
  std::vector<std::string> out;
  for (int k = 0; k < count; ++k) out.emplace_back(list[static_cast<size_t>(k)].path);
  return out;
}

TEST_F(StdFilesTest, ANewStandardKeepsThePreviousRecord) {
  settext("CFN$", "BOX1");
  zstdcfnrec rec{};
  std::strcpy(rec.file, "NEW.QRD");
  rec.kind = 2;
  EXPECT_EQ(isetstdcfnrec_impl(&doc_, &rec), 1);
  EXPECT_EQ(textof("CFN.DSTD.CFN$"), "BOX1");
  EXPECT_EQ(realof("CFN.DSTD.STYPE"), 6.0f);
  EXPECT_EQ(textof("CFN.STD.CFN$"), "NEW.QRD");
  // A current record of kind 2 is not carried over as the previous one.
  std::strcpy(rec.file, "THIRD.QRD");
  rec.kind = 1;
  EXPECT_EQ(isetstdcfnrec_impl(&doc_, &rec), 1);
  EXPECT_EQ(textof("CFN.DSTD.CFN$"), "BOX1");
  // A kind that is not 2 is.
  std::strcpy(rec.file, "FOURTH.QRD");
  EXPECT_EQ(isetstdcfnrec_impl(&doc_, &rec), 1);
  EXPECT_EQ(textof("CFN.DSTD.CFN$"), "THIRD.QRD");
  zstdcfnrec back{};
  EXPECT_EQ(igetsetstdfileinfo_impl(&doc_, 1, 0, &back), 1);
  EXPECT_STREQ(back.file, "FOURTH.QRD");
  EXPECT_EQ(back.oldmenus, 0);
  deletevarbyname(&doc_, "CFN.STD.RES$");
  EXPECT_EQ(igetsetstdfileinfo_impl(&doc_, 1, 0, &back), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(StdFilesTest, TableFilesOfFormulasAreFoundOutsideQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> files;
  } cases[] = {
      {"TABLE(3)+LIBRARY(SIZES, L, W, D)", {"SIZES"}},
      {"'LIBRARY(X)'+1", {}},
      {"`LIBRARY(X)` + TLIBRARY( T2,1)", {"T2"}},
      {"library(lib.txt)+LIBRARY(LIB.TXT)", {"lib.txt"}},
      {"MYLIBRARY(Q)", {}},
  };
  for (const Case& c : cases) {
    std::vector<zdepfile> list(4);
    int count = 0;
    scanlibraryfiles("LIBRARY", c.text, &count, 4, list.data());
    scanlibraryfiles("TLIBRARY", c.text, &count, 4, list.data());
    EXPECT_EQ(paths(list, count), c.files) << c.text;
    for (int k = 0; k < count; ++k) EXPECT_EQ(list[static_cast<size_t>(k)].kind, 0);
  }
  std::vector<zdepfile> one(1);
  int count = 0;
  scanlibraryfiles("LIBRARY", "LIBRARY(A)+LIBRARY(B)", &count, 1, one.data());
  EXPECT_EQ(count, 1);  // a full list takes nothing more
}

TEST_F(StdFilesTest, CommandWordsNameIncludedAndToolFiles) {
  char name[kStdFileNameSize];
  EXPECT_TRUE(getincludefile("LOOPHATCH FILL include 'BOX 1.QRD'", name));
  EXPECT_STREQ(name, "BOX 1.QRD");
  EXPECT_FALSE(getincludefile("LINE INCLUDE X", name));
  EXPECT_TRUE(getcmdfilearg("GEOMTOOL \"TOOL.QRD\" 1 2", VERB_GEOMTOOL, name));
  EXPECT_STREQ(name, "TOOL.QRD");
  EXPECT_FALSE(getcmdfilearg("GEOMTOOL TOOL.QRD", VERB_IGEOMTOOL, name));
  // A word longer than the word buffer is not taken (and not copied).
  const std::string longword(200, 'A');
  EXPECT_FALSE(getincludefile(("LOOPHATCH INCLUDE " + longword).c_str(), name));
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(msgok());
}

TEST_F(StdFilesTest, DependentFilesFollowTheStandardDesign) {
  // The standard design B names a table of its own.
  zdoc_tag b{};
  iinitdoc_impl(&b);
  b.loaded = 1;
  definevarbyname(&b, "STDV.");
  setrealvarbyname(&b, "STDV.NMEN", 1);
  definevarbyname(&b, "STDV.M1.");
  setrealvarbyname(&b, "STDV.M1.NVAR", 1);
  definevarbyname(&b, "STDV.M1.V1.");
  settextvarbyname(&b, "STDV.M1.V1.FORM$", "LIBRARY(TABLEB,1)");
  clearmsg();
  const std::string path = save(&b, "B.QRD");
  freedoc(&b);
  const std::string dir = path.substr(0, path.size() - 5);
  zstdcfnrec rec{};
  std::strcpy(rec.file, "B.QRD");
  std::snprintf(rec.dir, sizeof rec.dir, "%s", dir.c_str());
  rec.kind = 1;
  ASSERT_EQ(igetsetstdfileinfo_impl(&doc_, 2, 0, &rec), 1);
  menus(1);
  addvar(1, 1, "W", "LIBRARY(TABLEA,2)");
  std::vector<zdepfile> list(8);
  const int n = igetdependentfiles_impl(&doc_, 8, list.data());
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::string(list[0].path), path);
  EXPECT_EQ(list[0].found, 1);
  EXPECT_EQ(list[0].kind, 2);
  EXPECT_STREQ(list[1].path, "TABLEA");
  EXPECT_EQ(list[1].found, 0);
  EXPECT_STREQ(list[2].path, "TABLEB");
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_TRUE(msgok());
}

}  // namespace
