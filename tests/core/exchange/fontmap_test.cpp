// The font import map: built-in table, file reading, lookups and saving.
#include "buildpaths.h"
#include "core/exchange/fontmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/core/scratchdir.h"

#ifndef QB_CORE_TEST_OUTPUT_DIR
#define QB_CORE_TEST_OUTPUT_DIR "test-output"
#endif

namespace {

// The stream is a temporary, so it is flushed and closed at the end of its own statement, and the
// file is complete before the path goes to Load. Binary mode keeps the bytes exactly as given.
std::string writefile(const std::string& name, const std::string& text) {
  const std::string path = scratchdir("fontmap") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A file that cannot be opened gives an empty string, not a failure, so a caller has to check for
// empty text before searching it.
std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Name and body go in without XML escaping, so the caller passes text that is already valid
// markup.
std::string font(const std::string& name, const std::string& body) {
  return "<Font Name=\"" + name + "\">" + body + "</Font>";
}

}  // namespace

TEST(FontImportMap, BuiltIns) {
  CFontImportMap map;
  // The default item is one of these 20: the lookups below of one unknown name and of "*Default"
  // bring the count to 21, not 22.
  EXPECT_EQ(map.Entries().size(), 20u);
  EXPECT_FALSE(map.GetIsDirty());
  // Names are compared without regard to case, and a hit leaves the map unchanged and not dirty.
  auto romans = map.Lookup("ROMANS.SHX");
  EXPECT_EQ(romans->mapto, "Arial");
  EXPECT_FLOAT_EQ(romans->heightfactor, 1.32f);
  EXPECT_FALSE(map.GetIsDirty());
  auto romant = map.Lookup("romant.shx");
  // The styled name is the target face followed by the bold and italic flags. Here the weight is
  // part of the face name, so the flag stays 0; italict.shx instead names a plain face and sets
  // both flags.
  EXPECT_EQ(romant->GetStyledName(), "Times-Bold|b0|i0");
  EXPECT_EQ(map.Lookup("italict.shx")->GetStyledName(), "Times New Roman|b1|i1");

  // An unknown name shares the default item and makes the map dirty.
  auto unknown = map.Lookup("zzfont.shx");
  EXPECT_TRUE(map.GetIsDirty());
  // This compares the item pointers, so the new name refers to the very same item as the default,
  // not to one with equal values.
  EXPECT_EQ(unknown, map.Lookup("*Default"));
  EXPECT_EQ(unknown->mapto, "Courier New");
  EXPECT_EQ(map.Entries().size(), 21u);

  // Copies share items and the dirty flag.
  CFontImportMap copy(map);
  EXPECT_TRUE(copy.GetIsDirty());
  EXPECT_EQ(copy.Lookup("romans.shx"), map.Lookup("romans.shx"));
}

TEST(FontImportMap, LoadFile) {
  // Only isocp.shx and bare.shx should become entries. The empty name, the Font without a Name
  // attribute and the element that is not a Font are each passed over without failing the load.
  const std::string one = writefile(
      "one.xml", "<?xml version=\"1.0\"?><FontMap>" +
                     font("isocp.shx", "<MapTo>Arial</MapTo><WidthFactor>0.9</WidthFactor>"
                                       "<HeightFactor>1.25</HeightFactor><Bold>2</Bold><Italic>-1</Italic>") +
                     font("", "<MapTo>Skipped</MapTo>") + "<Font><MapTo>NoName</MapTo></Font>" +
                     font("bare.shx", "") + "<Other Name=\"x\"/></FontMap>");
  CFontImportMap map;
  // The old text proves that a successful load clears the message.
  std::string error = "old";
  ASSERT_TRUE(map.Load(one, &error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(map.GetIsDirty());
  // Two named fonts from the file and the default, which Load adds when the file has none. The
  // built-in names are gone, so a load replaces the table and does not merge into it.
  ASSERT_EQ(map.Entries().size(), 3u);
  auto iso = map.Lookup("ISOCP.SHX");
  EXPECT_EQ(iso->mapto, "Arial");
  EXPECT_FLOAT_EQ(iso->widthfactor, 0.9f);
  EXPECT_FLOAT_EQ(iso->heightfactor, 1.25f);
  // Bold was 2 and Italic -1, so the flags are not a plain test for nonzero: 2 counts as set and
  // -1 does not.
  EXPECT_TRUE(iso->bold);
  EXPECT_FALSE(iso->italic);
  // An entry without a MapTo keeps an empty target and does not take over the default's face.
  EXPECT_EQ(map.Lookup("bare.shx")->mapto, "");
  auto def = map.Lookup("*Default");
  EXPECT_EQ(def->mapto, "Courier New");
  EXPECT_FLOAT_EQ(def->widthfactor, 1.0f);
  EXPECT_FALSE(map.GetIsDirty());

  // A default given by the file wins over the one Load would add, and the count of 1 shows that
  // the entries of the earlier load are dropped.
  const std::string own =
      writefile("def.xml", "<FontMap>" + font("*Default", "<MapTo>Arial</MapTo><Bold>0</Bold>") + "</FontMap>");
  ASSERT_TRUE(map.Load(own, &error));
  EXPECT_EQ(map.Entries().size(), 1u);
  EXPECT_EQ(map.Lookup("*default")->mapto, "Arial");

  // A file without a root holds the default only.
  ASSERT_TRUE(map.Load(writefile("noroot.xml", "<Other/>"), &error));
  EXPECT_EQ(map.Entries().size(), 1u);
}

TEST(FontImportMap, LoadFailuresKeepBuiltIns) {
  CFontImportMap map;
  std::string error;
  const std::string none = scratchdir("fontmap") + "/none.xml";
  EXPECT_FALSE(map.Load(none, &error));
  EXPECT_EQ(error, "File '" + none + "' not found.");
  // A failed load must leave the earlier table whole, so the 20 built-ins are counted again after
  // each kind of failure.
  EXPECT_EQ(map.Entries().size(), 20u);

  EXPECT_FALSE(map.Load(writefile("broken.xml", "<FontMap><Font Name=\"a\"></FontMap>"), &error));
  // Searching backwards from position 0 tests for a prefix only, since what follows is the
  // parser's own wording.
  EXPECT_EQ(error.rfind("An error occurred\n Error: ", 0), 0u) << error;
  EXPECT_EQ(map.Entries().size(), 20u);
  EXPECT_FALSE(map.GetIsDirty());

  EXPECT_FALSE(map.Save("", &error));
  EXPECT_EQ(error, "Empty font map path");
  // The parent directories do not exist, and Save reports that instead of creating them.
  const std::string bad = scratchdir("fontmap") + "/no/dir/FontMap.xml";
  EXPECT_FALSE(map.Save(bad, &error));
  EXPECT_EQ(error, "Error saving to file '" + bad + "'.");
}

TEST(FontImportMap, SaveIfDirtyWritesNewNames) {
  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "exchange";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "FontMap.xml").string();
  // A file left by an earlier run would defeat the check that a clean map writes nothing.
  std::filesystem::remove(path);

  CFontImportMap map;
  map.SaveIfDirty(path);
  EXPECT_FALSE(std::filesystem::exists(path));  // clean: nothing written
  // The lookup is made for its side effect: the unknown name is added and the map becomes dirty,
  // so the next SaveIfDirty has something to write.
  map.Lookup("zzfont.shx");
  map.SaveIfDirty(path);
  const std::string text = readfile(path);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("<!--Mapping table for fonts-->"), std::string::npos);
  const size_t def = text.find("Name=\"*Default\""), eur = text.find("Name=\"eur_____.pfb\"");
  const size_t italicc = text.find("Name=\"italicc.shx\""), romans = text.find("Name=\"romans.shx\"");
  const size_t zz = text.find("Name=\"zzfont.shx\"");
  // This check carries the chain below. A missing name gives npos, the largest value, and could
  // not be less than a position that was found, so the comparisons prove presence as well as
  // sorted order.
  ASSERT_NE(zz, std::string::npos);
  EXPECT_LT(def, eur);
  EXPECT_LT(eur, italicc);
  EXPECT_LT(italicc, romans);
  EXPECT_LT(romans, zz);
  EXPECT_NE(text.find("<HeightFactor>1.320000</HeightFactor>"), std::string::npos);

  CFontImportMap back;
  std::string error;
  ASSERT_TRUE(back.Load(path, &error)) << error;
  EXPECT_EQ(back.Entries().size(), 21u);
  // The name is now found in the loaded table, so this lookup leaves the map clean, as the next
  // check confirms.
  EXPECT_EQ(back.Lookup("zzfont.shx")->mapto, "Courier New");
  EXPECT_FALSE(back.GetIsDirty());
}

// Values that are no proper numbers must not fail the load, and neither the number of entries nor
// a name of 1048576 characters may break it.
TEST(FontImportMap, LargeAndOddFiles) {
  std::string text = "<FontMap>";
  for (int i = 0; i < 100000; ++i)
    text += "<Font Name=\"f" + std::to_string(i) + "\"><WidthFactor>nan</WidthFactor><Bold>x</Bold></Font>";
  text += "<Font Name=\"" + std::string(1 << 20, 'n') + "\"><MapTo>Long</MapTo></Font></FontMap>";
  CFontImportMap map;
  std::string error;
  ASSERT_TRUE(map.Load(writefile("large.xml", text), &error)) << error;
  // 100000 short names, the long one and the added default.
  EXPECT_EQ(map.Entries().size(), 100002u);
  EXPECT_FALSE(map.Lookup("F99999")->bold);
  EXPECT_EQ(map.Lookup(std::string(1 << 20, 'N'))->mapto, "Long");
  // Both lookups used the other case. A miss would have made the map dirty, so this shows they
  // were real hits.
  EXPECT_FALSE(map.GetIsDirty());
}
