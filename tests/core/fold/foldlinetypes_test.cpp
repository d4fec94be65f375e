// Fold types of flat lines kept in the design's variables: lists, the
// selection text that takes over a long list, fold angles of designs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "buildpaths.h"
#include "foldtypesfixture.h"
#include "core/fold/foldlinetypes.h"
#include "core/fold/foldservices.h"
#include "core/lang/varstore.h"
#include "core/model/selitems.h"
#include "core/ws/wssave.h"

#ifndef QB_CORE_TEST_OUTPUT_DIR
#define QB_CORE_TEST_OUTPUT_DIR "test-output"
#endif

namespace {

using FoldTypes = FoldTypesTest;

TEST_F(FoldTypes, KeysNameSectionPathAndItemNumber) {
  EXPECT_EQ(foldlinekeytext(s_, item(5)), "(:S,5.00)");
  const struct {
    const char* key;
    int number;
  } cases[] = {{"(:S,0.05)", 5}, {"(:S,1.23)", 123}, {"(:S,5)", 500}, {"(S,5.00)#2", 500}};
  for (const auto& c : cases) {
    zlineitem* l = newlinexy(0, 0, 1, 0);
    l->itemnum = static_cast<uint16_t>(c.number);
    EXPECT_TRUE(samefoldkey(c.key, foldlinekeytext(s_, l))) << c.key;
    zitem* i = l;
    ideleteitem_impl(&i);
  }
  EXPECT_FALSE(samefoldkey("(:S,5.01)", "(:S,5.00)"));
  // Keys that name nothing are in no selection and leave no message.
  definevarbyname(&doc, "FOLDA.");
  definevarbyname(&doc, "FOLDA.TEAR.");
  settextvarbyname(&doc, "FOLDA.TEAR.S1$", "(:S,1)");
  for (const char* bad : {"(:S5.00)", "(:NOSUCH,5.00)", "(:S,77.00)", "(:S,)"})
    EXPECT_EQ(togglefoldselection(kFoldTear, &doc, bad, 2), 0) << bad;
  EXPECT_EQ(togglefoldselection(kFoldTear, &doc, "(:S,1.00)", 0), 1);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(FoldTypes, DefaultTypeLeavesEveryListAndLongListsBecomeASelection) {
  EXPECT_EQ(type(5), 0);  // a crease is NORMC unless listed
  set(5, 1, 0, 1);        // KNOCK
  EXPECT_EQ(type(5), 1);
  EXPECT_EQ(real("FOLDA.NKNOCK"), 1);
  EXPECT_EQ(text("FOLDA.KNOCK.I1$"), "(:S,5.00)");
  set(5, 1, 0, 3);        // to TEAR: out of KNOCK
  EXPECT_EQ(real("FOLDA.NKNOCK"), 0);
  EXPECT_EQ(real("FOLDA.NTEAR"), 1);
  set(5, 1, 0, 0);        // back to its default
  EXPECT_EQ(real("FOLDA.NTEAR"), 0);
  EXPECT_EQ(type(5), 0);
  for (const char* t : {"KNOCK", "BREAK", "TEAR", "TEARF", "NORMC", "TEARV"})
    EXPECT_EQ(real(("FOLDA.N" + std::string(t)).c_str()) > 0, false) << t;
  // Twenty keys are listed; the 21st moves them all into the selection.
  for (int k = 6; k <= 25; ++k) set(k, 1, 0, 3);
  EXPECT_EQ(real("FOLDA.NTEAR"), 20);
  set(26, 1, 0, 3);
  EXPECT_EQ(real("FOLDA.NTEAR"), 0);
  EXPECT_EQ(text("FOLDA.TEAR.I1$"), "<none>");
  for (int k = 6; k <= 26; ++k) EXPECT_EQ(type(k), 3) << k;
  EXPECT_EQ(type(27), 0);
  EXPECT_EQ(countfoldtype(&doc, kFoldTear, nullptr), 21);
  // Taken back to the default, a line leaves the selection.
  set(10, 1, 0, 0);
  EXPECT_EQ(type(10), 0);
  EXPECT_EQ(countfoldtype(&doc, kFoldTear, nullptr), 20);
}

TEST_F(FoldTypes, AnglesOfUnlistedLinesAreAppendedToTheFirstDesign) {
  setrealvarbyname(&doc, "FOLDA.D2.NFOLDS", 1);  // no first design yet: design 2 ends nowhere
  set(27, 1, 1, 0, 1.2f);
  bool has = false;
  float a = 0;
  // NORMC is the crease's default: no list, only the angle of a new fold.
  EXPECT_EQ(real("FOLDA.NNORMC"), -1);
  EXPECT_EQ(real("FOLDA.NFOLDS"), 1);
  EXPECT_EQ(text("FOLDA.I1$"), "(:S,27.00)");
  EXPECT_EQ(type(27, &has, &a), 0);
  EXPECT_TRUE(has);
  EXPECT_FLOAT_EQ(a, 1.2f);
  // A second angle of the same line changes that fold, the count stays.
  set(27, 0, 1, 0, 0.5f);
  EXPECT_EQ(real("FOLDA.NFOLDS"), 1);
  EXPECT_FLOAT_EQ(real("FOLDA.A1"), 0.5f);
  // Types without an angle report none, even for a listed fold.
  set(27, 1, 0, 1);
  EXPECT_EQ(type(27, &has, &a), 1);
  EXPECT_FALSE(has);
}

TEST_F(FoldTypes, NetworkIsRefusedForSelectionsWithOtherItems) {
  additemnode(&doc, line(3100, 0, 40, 50, 40, 1), s_, nullptr);
  zenviron e{};
  initenviron(&doc, s_, &e);
  zselitemref* ref = makeselitemref(&e, 3100);
  zitem* network = nullptr;
  EXPECT_EQ(buildfoldnetwork(&doc, ref, &network), 1);
  ASSERT_NE(network, nullptr);
  EXPECT_TRUE(isfoldline(&doc, item(31), network));
  idelitemlist_impl(&network);
  idelselitemlst_impl(&ref);
  // Only creases selected: nothing to build.
  ref = makeselitemref(&e, 500);
  EXPECT_EQ(buildfoldnetwork(&doc, ref, nullptr), 0);
  idelselitemlst_impl(&ref);
}

TEST_F(FoldTypes, FoldTypesShowcase) {
  showcase();
  EXPECT_EQ(type(5), 0);
  EXPECT_EQ(type(26), 3);
  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "foldtypes.QRD").string();
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1) << code();
  EXPECT_TRUE(std::filesystem::file_size(file) > 0);
}

}  // namespace

namespace {

TEST_F(FoldTypes, SelectionTextsStayWithinTheirLength) {
  definevarbyname(&doc, "FOLDA.");
  definevarbyname(&doc, "FOLDA.TEAR.");
  std::string longtext;
  while (longtext.size() < 4000) longtext += "(:S,1) ";
  settextvarbyname(&doc, "FOLDA.TEAR.S1$", longtext.c_str());
  EXPECT_EQ(togglefoldselection(kFoldTear, &doc, "(:S,2.00)", 2), 0);
  EXPECT_LE(text("FOLDA.TEAR.S1$").size(), static_cast<size_t>(kFoldSelectionText));
  EXPECT_EQ(type(2), 3);
  EXPECT_EQ(type(1), 3);
}

}  // namespace
