// The font list of vector outputs: the fonts the texts and dimensions of a
// design use, numbered from 41, with Courier first for fonts the design lacks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/vocabids.h"
#include "core/style/fonts.h"
#include "tests/core/scratchdir.h"
#include "tests/core/style/stylefixture.h"
#include "tests/core/style/strokefontfile.h"

namespace {

// Fills a design with texts, dimensions and lines that name fonts, collects the font list and
// compares it with the expected numbers and names. SetUp registers four fonts under 41 to 44,
// put() adds an item that refers to one of them, and collect() turns the resulting linked list
// into a vector and frees it. The numbers in the result are places in the list, not the design's
// own font numbers, so font 42 can come out as 41.
class FontList : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    fontentry(1, "TTF R", "Arial", 41);
    fontentry(2, "TTF BI", "Arial", 42);
    fontentry(3, writestrokefont("PLENOR", {{"FSIZE", 36}}), "Plenor", 43);
    fontentry(4, writestrokefont("COURIER", {{"FSIZE", 36}}), "Courier", 44);
    getfont(&doc, kRebuildFontNumber);
    // Drops any message left by the setup, so that a later msgok() speaks only for the test's own
    // calls.
    clearmsg();
  }
  void put(zitemtree* section, int number, int type, int font) {
    zitem* it = nullptr;
    allocitem(&it, type);
    ashdr(it)->itemnum = static_cast<uint16_t>(number);
    ashdr(it)->typecode = static_cast<int16_t>(font);
    additemnode(&doc, it, section, nullptr);
  }
  struct Entry {
    int number;
    std::string name;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> collect(int mode, bool withtextfont, zitemtree* section = nullptr) {
    zenviron env;
    initenviron(&doc, section != nullptr ? section : doc.rootsection, &env);
    zfontentry* list = nullptr;
    collectfonts(&doc, &env, 1, mode, withtextfont, &list);
    std::vector<Entry> out;
    for (zfontentry* e = list; e != nullptr; e = e->next) {
      char text[300];
      int16_t n = 0;
      // The name is copied out by its returned length, before the list that owns the entry is
      // freed.
      igettextstr_impl(e->name, text, &n);
      EXPECT_EQ(e->kind, 3);
      out.push_back({e->fontnumber, std::string(text, static_cast<size_t>(n))});
    }
    freefontlist(&list);
    EXPECT_EQ(list, nullptr);
    return out;
  }
};

TEST_F(FontList, FontsInOrderOfUseWithCourierFirstForMissingOnes) {
  put(doc.rootsection, 1, ITEM_TEXT, 42);
  zitemtree* sub = addsection(doc.rootsection, "SUB", 2);
  put(sub, 1, ITEM_TEXT, 41);
  put(doc.rootsection, 3, ITEM_TEXT, 42);
  put(doc.rootsection, 4, ITEM_DIM2, 43);
  put(doc.rootsection, 5, ITEM_LINE, 44);  // a rule type, not a font
  // Font 42 is used first and becomes 41; font 41, met inside SUB, becomes 42. The second use of
  // 42 adds nothing.
  EXPECT_EQ(collect(0, false),
            (std::vector<Entry>{{41, "Arial-BoldItalic"}, {42, "Arial-Regular"}, {43, "Plenor"}}));
  // A font the design lacks (or outside 41..79) is written in Courier.
  put(doc.rootsection, 6, ITEM_TEXT, kFallbackFontNumber);
  put(doc.rootsection, 7, ITEM_TEXT, 77);
  // Both unknown numbers share one Courier entry, which pushes the others up by one.
  EXPECT_EQ(collect(0, false), (std::vector<Entry>{{41, "Courier"},
                                                   {42, "Arial-BoldItalic"},
                                                   {43, "Arial-Regular"},
                                                   {44, "Plenor"}}));
  EXPECT_TRUE(msgok());
}

TEST_F(FontList, CourierAlreadyListedMovesToTheFront) {
  put(doc.rootsection, 1, ITEM_TEXT, 41);
  put(doc.rootsection, 2, ITEM_TEXT, 44);
  put(doc.rootsection, 3, ITEM_TEXT, 43);
  put(doc.rootsection, 4, ITEM_TEXT, 12);
  put(doc.rootsection, 5, ITEM_TEXT, 41);
  // Font 12 calls for Courier, already second through font 44. It moves to 41 instead of being
  // listed twice, and Arial drops to 42.
  EXPECT_EQ(collect(0, false),
            (std::vector<Entry>{{41, "Courier"}, {42, "Arial-Regular"}, {43, "Plenor"}}));
}

TEST_F(FontList, AnEmptyDesignListsOnlyItsTextFontWhenAsked) {
  EXPECT_TRUE(collect(0, false).empty());
  // No current text font set: the fallback number, which Courier answers.
  EXPECT_EQ(collect(0, true), (std::vector<Entry>{{41, "Courier"}}));
  EXPECT_TRUE(msgok());
}

TEST_F(FontList, AllowedFontsComeFromTheNamedFile) {
  put(doc.rootsection, 1, ITEM_TEXT, 43);
  put(doc.rootsection, 2, ITEM_TEXT, 41);
  put(doc.rootsection, 3, ITEM_TEXT, 42);
  const std::string file = scratchdir("qbfontlist") + "/allowed.txt";
  {
    std::ofstream out(file);
    out << "   Arial  \n" << std::string(60, 'P') << "\n\nCourier\n";
  }
  // Clears the command state first, so that a name from an earlier call does not stay beside the
  // new one.
  auto withlist = [&](const std::string& name) {
    clearcmdstate();
    pushcmdtext(name.c_str(), static_cast<int>(name.size()));
    closekeyword(114);
    closekeyword(KEY_LOWERCASE);
  };
  withlist(file);
  // The padded line "Arial" admits both styles of the family. Plenor is used but not allowed,
  // Courier allowed but not used, so neither appears.
  EXPECT_EQ(collect(1, false), (std::vector<Entry>{{41, "Arial-Regular"}, {42, "Arial-BoldItalic"}}));
  // Mode 0 ignores the list.
  EXPECT_EQ(collect(0, false).size(), 3u);
  // A list that cannot be read allows nothing, silently.
  withlist(file + ".missing");
  EXPECT_TRUE(collect(1, false).empty());
  EXPECT_TRUE(msgok());
  clearcmdstate();
  // With no file named at all, mode 1 also gives an empty list.
  EXPECT_TRUE(collect(1, false).empty());
}

}  // namespace
