/*
 * Writes small XML pallet loads to a temporary file, reads each with readpalletload and compares
 * the pack matrices, wooden parts and return codes left in one shared record. Builder functions at
 * the top assemble the two layouts, rooted at palletload and at PlenorCAD_Pallet_Load, so a test
 * states just the values it is about. The fixture's read joins the steps: it frees the earlier
 * tables, writes the text and parses it into load_, which the test then inspects. A second read in
 * a test therefore invalidates pointers taken after the first.
 */
#include "core/fold/palletload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

class PalletLoadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs after a failed ASSERT too, so the tables go back however a test ends. Some tests free
    // the record themselves before this, which relies on a freed record being fit to free again.
    freepalletload(&load_);
    if (!path_.empty()) std::remove(path_.c_str());
  }
  // The reader clears the record: tables of an earlier read go first.
  int read(const std::string& text) {
    freepalletload(&load_);
    // The process id keeps test processes that run at the same time off each other's file. Within
    // one process the same path is reused, so each read overwrites the last text.
    path_ = "/tmp/palletload_test_" + std::to_string(getpid()) + ".xml";
    FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return readpalletload(path_.c_str(), &load_);
  }
  // Each pack takes twelve floats: 0 to 8 are the turned axes and 9 to 11 the position. pack(7)[9]
  // is thus float 93 of the table, the x of the eighth pack. Nothing checks i, so assert packcount
  // first.
  const float* pack(int i) const { return load_.packs + 12 * i; }
  // The braces zero the record, which the first read needs because it frees the tables before any
  // were made.
  zpalletload load_{};
  std::string path_;
};

std::string box(float x, float y, float z, int orientation, int type = 1) {
  char b[256];
  std::snprintf(b, sizeof b, "<box><x>%g</x><y>%g</y><z>%g</z><orientation>%d</orientation><type>%d</type></box>", x, y,
                z, orientation, type);
  return b;
}

// The first boxes of the file are the pallet's parts and the rest are packs, while total counts
// both: parts 2 and total 10 leave 8 packs. With units 1 the outside sizes are inches, with 0 they
// stay as written.
std::string palletload(int units, int parts, int total, const std::string& boxes) {
  return "<?xml version=\"1.0\"?><palletload><units>" + std::to_string(units) +
         "</units><secondary_pack><length_od>300</length_od><width_od>200</width_od><height_od>100</height_od>"
         "</secondary_pack><pallet_base_details><no_of_boxes>" +
         std::to_string(parts) + "</no_of_boxes></pallet_base_details><total_no_of_boxes>" + std::to_string(total) +
         "</total_no_of_boxes>" + boxes + "</palletload>";
}

// The caller puts the count element into packs itself, which lets a test leave it out of step with
// the pack elements.
std::string display(int units, const std::string& packs, const std::string& pallet) {
  return "<PlenorCAD_Pallet_Load><units>" + std::to_string(units) +
         "</units><shipping_pack><outside_length>300</outside_length><outside_width>200</outside_width>"
         "<outside_height>100</outside_height></shipping_pack><pack_display>" +
         packs + "</pack_display>" + pallet + "</PlenorCAD_Pallet_Load>";
}

std::string dpack(int index, float x, float y, float z, int orientation = 1) {
  char b[256];
  std::snprintf(b, sizeof b, "<pack index=\"%d\"><x>%g</x><y>%g</y><z>%g</z><orientation>%d</orientation></pack>",
                index, x, y, z, orientation);
  return b;
}

}  // namespace

TEST_F(PalletLoadTest, InchesScaleOnlyTheOutsideSizesOfAPalletloadFile) {
  std::string boxes = "<boxtype><length>1200</length><width>100</width><height>22</height></boxtype>";
  boxes += box(0, 0, 0, 2) + box(0, 500, 0, 0);
  for (int i = 0; i < 8; ++i) boxes += box(10.0f * i, 0, 22, 1);
  ASSERT_EQ(read(palletload(1, 2, 10, boxes)), 1);
  EXPECT_FLOAT_EQ(load_.packlength, 300 * 25.4f);
  EXPECT_FLOAT_EQ(load_.packheight, 100 * 25.4f);
  ASSERT_EQ(load_.partcount, 2);
  ASSERT_EQ(load_.packcount, 8);
  EXPECT_FLOAT_EQ(pack(7)[9], 70.0f);  // positions as they stand
  EXPECT_FLOAT_EQ(pack(7)[11], 22.0f);
  // A part of orientation 2 lies with its width along x.
  EXPECT_FLOAT_EQ(load_.parts[0].max[0], 100.0f);
  EXPECT_FLOAT_EQ(load_.parts[0].max[1], 1200.0f);
  EXPECT_FLOAT_EQ(load_.parts[0].max[2], 22.0f);
  EXPECT_FLOAT_EQ(load_.parts[1].max[0], 1200.0f);
  // Orientation 0 lies like 1, length along x and width along y: 500 + 100 = 600.
  EXPECT_FLOAT_EQ(load_.parts[1].max[1], 600.0f);
  EXPECT_EQ(load_.parts[1].type, 1);
}

TEST_F(PalletLoadTest, PalletloadFilesMissingValues) {
  EXPECT_EQ(read("<palletload><units>0</units></palletload>"), 0);
  // Length and width alone are not enough: a pack size without its height element refuses the
  // file.
  EXPECT_EQ(read("<palletload><secondary_pack><length_od>1</length_od><width_od>2</width_od></secondary_pack>"
                 "</palletload>"),
            0);
  // An element that is there without text counts as given, with the value 0.
  ASSERT_EQ(read("<palletload><secondary_pack><length_od>1</length_od><width_od>2</width_od><height_od/>"
                 "</secondary_pack><total_no_of_boxes>1</total_no_of_boxes>" +
                 box(5, 0, 0, 1) + "</palletload>"),
            1);
  EXPECT_FLOAT_EQ(load_.packwidth, 2.0f);
  EXPECT_FLOAT_EQ(load_.packheight, 0.0f);
  EXPECT_EQ(load_.packcount, 1);
  EXPECT_EQ(read("<PlenorCAD_Pallet_Load><shipping_pack><outside_length/><outside_width/><outside_height/>"
                 "</shipping_pack><pack_display><count>1</count>" +
                 dpack(1, 7, 0, 0) + "</pack_display></PlenorCAD_Pallet_Load>"),
            1);
  EXPECT_FLOAT_EQ(pack(0)[9], 7.0f);
  // Nothing to stack is still a pallet load.
  ASSERT_EQ(read(palletload(0, 0, 0, "")), 1);
  EXPECT_EQ(load_.packcount, 0);
  EXPECT_EQ(load_.packs, nullptr);
}

TEST_F(PalletLoadTest, ATurnedPackIsPlacedByItsLowestCorner) {
  ASSERT_EQ(read(palletload(0, 0, 1, box(100, 0, 0, 2))), 1);
  ASSERT_EQ(load_.packcount, 1);
  const float* t = pack(0);
  EXPECT_FLOAT_EQ(t[1], 1.0f);   // x becomes +y
  EXPECT_FLOAT_EQ(t[3], -1.0f);  // y becomes -x
  // The quarter turn sends the width of 200 towards negative x, so the pack would reach from -200
  // to 0. Adding that 200 to the given 100 puts the origin at 300 and the lowest corner at 100.
  EXPECT_FLOAT_EQ(t[9], 300.0f);
  EXPECT_FLOAT_EQ(t[10], 0.0f);
}

TEST_F(PalletLoadTest, CountsBeyondWhatTheFileHoldsAreNotBelieved) {
  // Thirty box types and a part of a type that does not exist; the counts
  // promise far more boxes than there are.
  std::string boxes;
  for (int i = 0; i < 30; ++i) boxes += "<boxtype><length>5</length><width>6</width><height>7</height></boxtype>";
  // The first two boxes are the parts and the last two the packs. Type 25 is listed in the file
  // and still gives no extent, while type 20 does, so the limit on kept types lies between them.
  boxes += box(1, 2, 3, 1, 25) + box(0, 0, 0, 1, 20) + box(0, 0, 0, 1) + box(0, 0, 0, 1);
  ASSERT_EQ(read(palletload(0, 2, 2000000000, boxes)), 1);
  EXPECT_EQ(load_.partcount, 2);
  EXPECT_EQ(load_.packcount, 2);
  EXPECT_FLOAT_EQ(load_.parts[0].max[0], 1.0f);  // unknown type: no extent
  EXPECT_FLOAT_EQ(load_.parts[0].max[2], 3.0f);
  EXPECT_FLOAT_EQ(load_.parts[1].max[2], 7.0f);  // the twentieth type is kept
  // More boxes than announced: the extra ones are skipped.
  freepalletload(&load_);
  // One part and a total of 2 leave room for one pack: the box at 5 takes it, and those at 9 and 8
  // are passed over.
  ASSERT_EQ(read(palletload(0, 1, 2, box(0, 0, 0, 1) + box(5, 0, 0, 1) + box(9, 9, 9, 1) + box(8, 8, 8, 1))), 1);
  EXPECT_EQ(load_.partcount, 1);
  EXPECT_EQ(load_.packcount, 1);
  EXPECT_FLOAT_EQ(pack(0)[9], 5.0f);
}

TEST_F(PalletLoadTest, DisplayFilesScaleEverythingAndFillSlotsInOrder) {
  const std::string pallet =
      "<pallet_display><pallet_parts>1</pallet_parts><parts_count>1</parts_count>"
      "<pallet_part index=\"1\"><length>10</length><width>2</width><height>1</height></pallet_part>"
      "<part id=\"1\"><x>1</x><y>0</y><z>0</z><orientation>1</orientation>"
      "<pallet_part_index>1</pallet_part_index></part></pallet_display>";
  // The packs stand in the file as 3, 1, 2 and take slots 0, 1, 2 in that order; the index does
  // not sort them. Unlike in a palletload file, positions are scaled too: 30 inches become 762.
  ASSERT_EQ(read(display(1, "<count>3</count>" + dpack(3, 30, 0, 0) + dpack(1, 10, 0, 0) + dpack(2, 20, 0, 0), pallet)),
            1);
  EXPECT_FLOAT_EQ(load_.packwidth, 200 * 25.4f);
  ASSERT_EQ(load_.packcount, 3);
  EXPECT_FLOAT_EQ(pack(0)[9], 30 * 25.4f);
  EXPECT_FLOAT_EQ(pack(1)[9], 10 * 25.4f);
  EXPECT_FLOAT_EQ(pack(2)[9], 20 * 25.4f);
  ASSERT_EQ(load_.partcount, 1);
  EXPECT_FLOAT_EQ(load_.parts[0].min[0], 25.4f);
  // The part starts at 1 and is 10 long, so it ends at 11 inches, or 279.4 millimetres.
  EXPECT_FLOAT_EQ(load_.parts[0].max[0], 11 * 25.4f);
  EXPECT_EQ(load_.parts[0].type, 1);
}

TEST_F(PalletLoadTest, DisplayFilesWithoutAPalletOrPacks) {
  ASSERT_EQ(read(display(0, "<count>2</count>" + dpack(1, 7, 8, 9, 2) + dpack(5, 1, 1, 1), "")), 1);
  EXPECT_EQ(load_.partcount, 0);
  ASSERT_EQ(load_.packcount, 1);  // index 5 is out of range
  // With its turn worked in, a pack 200 wide would stand at 7 + 200 = 207. The plain 7 shows that
  // this shift is left out here, where one of the two counted packs was placed.
  EXPECT_FLOAT_EQ(pack(0)[9], 7.0f);  // not finished: as given
  EXPECT_FLOAT_EQ(pack(0)[10], 8.0f);
  freepalletload(&load_);
  EXPECT_EQ(read("<PlenorCAD_Pallet_Load><shipping_pack><outside_length>1</outside_length><outside_width>1"
                 "</outside_width><outside_height>1</outside_height></shipping_pack></PlenorCAD_Pallet_Load>"),
            2);
  // Code 2 means a display file from which no pack could be placed: no pack_display at all, a
  // count of 0, or indexes that all lie beyond the count.
  EXPECT_EQ(read(display(0, "<count>0</count>" + dpack(1, 0, 0, 0), "")), 2);
  EXPECT_EQ(read(display(0, "<count>2</count>" + dpack(4, 0, 0, 0), "")), 2);
  // The counts promise two thousand million entries, but the tables end up with the one pack and
  // one part present. The part names a pallet_part that is not listed, so it has no extent.
  EXPECT_EQ(read(display(0, "<count>2000000000</count>" + dpack(1, 0, 0, 0),
                         "<pallet_display><pallet_parts>2000000000</pallet_parts><parts_count>2000000000</parts_count>"
                         "<part id=\"3\"><pallet_part_index>1999999999</pallet_part_index></part></pallet_display>")),
            1);
  EXPECT_EQ(load_.packcount, 1);
  EXPECT_EQ(load_.partcount, 1);
  EXPECT_EQ(load_.parts[0].max[0], 0.0f);
}

TEST_F(PalletLoadTest, BrokenAndHostileFiles) {
  EXPECT_EQ(readpalletload("/nonexistent/pallet.xml", &load_), 0);
  EXPECT_EQ(read("this is no XML"), 0);
  // Cutting the text at 200 characters leaves elements open, so it is not well-formed.
  EXPECT_EQ(read(palletload(0, 0, 1, box(1, 2, 3, 1)).substr(0, 200)), 0);
  // An outside entity is never fetched: the file reads as if it were empty.
  EXPECT_NE(read("<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                 "<palletload><secondary_pack><length_od>&e;</length_od></secondary_pack></palletload>"),
            1);
  // A billion laughs stops at the expansion limit.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  char prev = 'a';
  for (char c = 'b'; c <= 'j'; ++c) {
    // Ten ampersands hold the place of the entity's value until body is ready. The rfind below
    // hits the newest entity, since finished ones have a name between their ampersands and no run
    // of ten.
    laughs += std::string("<!ENTITY ") + c + " \"" + std::string(10, '&') + "\">";
    std::string body;
    for (int k = 0; k < 10; ++k) body += std::string("&") + prev + ";";
    laughs.replace(laughs.rfind(std::string(10, '&')), 10, body);
    prev = c;
  }
  // Entity a is 10 letters and each of the nine from b to j is ten times the one before, so j
  // would expand to 10^10 letters.
  laughs += "]><PlenorCAD_Pallet_Load><units>&j;</units></PlenorCAD_Pallet_Load>";
  const int r = read(laughs);
  // Refusal by the parser gives 0, and a display file without packs gives 2; a 1 would mean that a
  // load was read.
  EXPECT_TRUE(r == 0 || r == 2);
  std::string deep;
  // Twenty thousand nested elements would exhaust the stack of a careless recursive walk. The root
  // is neither of the two known names, hence 0.
  for (int i = 0; i < 20000; ++i) deep += "<a>";
  for (int i = 0; i < 20000; ++i) deep += "</a>";
  EXPECT_EQ(read(deep), 0);
}
