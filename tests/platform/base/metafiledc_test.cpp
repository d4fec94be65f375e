// The metafile recording: record layout, objects written once per change,
// the header's counts, and the placeable header's checksum.
#include "platform/base/metafiledc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

using qb::MetafileDC;

// Reads four bytes, lowest first: D7 CD C6 9A gives 0x9AC6CDD7. The top byte is widened before the
// shift so it cannot run into the sign bit of an int. The caller must make sure the bytes exist.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// One record without its size field; words keeps the parameters in file order, which is often the
// reverse of the call's order.
struct rec {
  uint16_t function;
  std::vector<uint16_t> words;  // the parameters
};

// Splits the recording into its records, checking that their sizes tile it.
std::vector<rec> records(const std::vector<uint8_t>& b) {
  std::vector<rec> out;
  // The file header takes 18 bytes. Each record then starts with its size in 16-bit words, two
  // words long, and a function word, so no record is shorter than 3 words.
  size_t at = 18;
  while (at < b.size()) {
    const uint32_t words = le32(b, at);
    EXPECT_GE(words, 3u);
    // A size below 3 could keep the loop on the spot, and one past the end would read outside the
    // buffer. Stopping here leaves at short of the end, so the last check fails as well.
    if (words < 3 || at + words * 2 > b.size()) break;
    rec r{le16(b, at + 4), {}};
    for (size_t i = at + 6; i < at + words * 2; i += 2) r.words.push_back(le16(b, i));
    out.push_back(r);
    at += words * 2;
  }
  EXPECT_EQ(at, b.size());
  return out;
}

int count(const std::vector<rec>& rs, uint16_t function) {
  int n = 0;
  for (const rec& r : rs) n += r.function == function;
  return n;
}

TEST(MetafileDC, HeaderCountsTheFileAndItsLargestRecordAndEndsWithTheEndRecord) {
  MetafileDC dc(300, 200);
  dc.setmapmode(qb::kMapText);
  dc.moveto(10, 20);
  dc.lineto(30, 40);
  const qb::dcpoint pts[] = {{0, 0}, {5, 5}, {9, 0}, {9, 9}};
  dc.polyline(pts, 4);
  const std::vector<uint8_t>& b = dc.close();
  EXPECT_EQ(le16(b, 0), 1);
  EXPECT_EQ(le16(b, 2), 9);
  EXPECT_EQ(le16(b, 4), 0x0300);
  // The size field counts 16-bit words, hence the factor of two.
  EXPECT_EQ(le32(b, 6) * 2, b.size());
  EXPECT_EQ(le16(b, 10), 1);  // one pen slot
  const std::vector<rec> rs = records(b);
  uint32_t largest = 0;
  // The 3 added words are the size and function fields, which rec leaves out. The four-point
  // polyline has 9 parameters and so counts as 12 words.
  for (const rec& r : rs) largest = std::max<uint32_t>(largest, static_cast<uint32_t>(r.words.size() + 3));
  EXPECT_EQ(le32(b, 12), largest);
  ASSERT_FALSE(rs.empty());
  EXPECT_EQ(rs.back().function, 0);
  EXPECT_TRUE(rs.back().words.empty());
  // Mapping mode, window origin and extent (y first), move, line (y first).
  ASSERT_GE(rs.size(), 4u);
  EXPECT_EQ(rs[0].function, 0x0103);
  EXPECT_EQ(rs[0].words, std::vector<uint16_t>{1});
  EXPECT_EQ(rs[2].function, 0x020C);
  // The device is 300 wide and 200 high; the record holds the height first.
  EXPECT_EQ(rs[2].words, (std::vector<uint16_t>{200, 300}));
  EXPECT_EQ(rs[3].function, 0x0214);
  EXPECT_EQ(rs[3].words, (std::vector<uint16_t>{20, 10}));
  for (const rec& r : rs) {
    if (r.function == 0x0213) {
      EXPECT_EQ(r.words, (std::vector<uint16_t>{40, 30}));
    }
    if (r.function == 0x0325) {
      // Unlike move and line, a polyline stores its points x first, after their count.
      EXPECT_EQ(r.words, (std::vector<uint16_t>{4, 0, 0, 5, 5, 9, 0, 9, 9}));
    }
  }
  // Also proves that the polyline check in the loop above really ran.
  EXPECT_EQ(count(rs, 0x0325), 1);
  // Drawing after the end is dropped.
  dc.lineto(1, 1);
  EXPECT_EQ(dc.close().size(), b.size());
}

TEST(MetafileDC, ObjectsAreWrittenWhenTheyChangeAndFreedBeforeTheEnd) {
  MetafileDC dc(100, 100);
  qb::dcpen red;
  red.color = qb::rgbcolor(255, 0, 0);
  dc.selectpen(red);
  // Five strokes with an unchanged pen must share one pen object; the count of two pens below
  // covers red and blue.
  for (int i = 0; i < 5; ++i) {
    dc.moveto(i, 0);
    dc.lineto(i, 10);
  }
  qb::dcpen blue = red;
  blue.color = qb::rgbcolor(0, 0, 255);
  dc.selectpen(blue);
  dc.lineto(50, 50);
  dc.selectbrush(qb::dcbrush{qb::dcbrushkind::solid, qb::rgbcolor(0, 255, 0), {}});
  const qb::dcpoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
  dc.polygon(tri, 3, qb::dcfillmode::winding);
  dc.selectfont(qb::dcfont{12, 0, 0, 400, false, 1, "Song"});
  dc.textout(5, 6, "abc", 3);
  const std::vector<rec> rs = records(dc.close());
  EXPECT_EQ(count(rs, 0x02FA), 2);  // pens
  EXPECT_EQ(count(rs, 0x02FC), 1);  // brushes
  EXPECT_EQ(count(rs, 0x02FB), 1);  // fonts
  // Two pens, one brush and one font make four objects, each selected once and deleted once.
  EXPECT_EQ(count(rs, 0x012D), 4);
  EXPECT_EQ(count(rs, 0x01F0), 4);
  EXPECT_EQ(count(rs, 0x0324), 1);
  // Every slot selected is created first and deleted once.
  std::map<int, int> live;
  int created = 0;
  // Replays the records as a reader would, keeping track of which slots hold an object.
  for (const rec& r : rs) {
    if (r.function == 0x02FA || r.function == 0x02FC || r.function == 0x02FB) {
      // A create record names no slot: the object goes into the lowest free one, and later records
      // refer to it by that number.
      int slot = 0;
      while (live.count(slot) && live[slot]) ++slot;
      live[slot] = 1;
      ++created;
    }
    if (r.function == 0x012D) {
      EXPECT_EQ(live[r.words[0]], 1);
    }
    if (r.function == 0x01F0) {
      // Deleting must hit a live slot, so a second delete of the same object would fail here.
      EXPECT_EQ(live[r.words[0]], 1);
      live[r.words[0]] = 0;
    }
  }
  EXPECT_EQ(created, 4);
  for (const auto& [slot, on] : live) EXPECT_EQ(on, 0) << slot;
  // The blue pen: style, width, colour.
  int bluepens = 0;
  // Words 3 and 4 are the low and high half of the colour. Blue is 0x00FF0000, so they are 0 and
  // 0xFF; red would give 0xFF and 0.
  for (const rec& r : rs) bluepens += r.function == 0x02FA && r.words[3] == 0 && r.words[4] == 0xFF;
  EXPECT_EQ(bluepens, 1);
  for (const rec& r : rs)
    if (r.function == 0x0521) {
      // The three characters are padded to two words, so 'c' is the low byte of the second text
      // word.
      ASSERT_EQ(r.words.size(), 5u);  // count, two words of text, y, x
      EXPECT_EQ(r.words[0], 3);
      EXPECT_EQ(r.words[2] & 0xFF, 'c');
      EXPECT_EQ(r.words[3], 6);
      EXPECT_EQ(r.words[4], 5);
    }
}

TEST(MetafileDC, CurvesPathsAndBitmapsBecomeTheRecordsTheFormatHas) {
  MetafileDC dc(500, 500);
  // The curve runs from (0,0) to (0,100) and is expected as a polyline of more than four points
  // with the same ends.
  const qb::dcpoint bez[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  dc.polybezier(bez, 4);
  dc.beginpath();
  dc.moveto(10, 10);
  dc.lineto(90, 10);
  dc.lineto(90, 90);
  dc.closefigure();
  dc.moveto(30, 30);
  dc.lineto(60, 30);
  dc.lineto(60, 60);
  dc.closefigure();
  dc.endpath();
  dc.fillpath();
  const uint8_t bgr[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  dc.blitbgrrow(7, 8, bgr, 3);
  dc.arc(0, 0, 100, 100, 100, 50, 0, 50);
  // Coordinates past 16 bits are held at the edge, not wrapped.
  dc.moveto(70000, -70000);
  const std::vector<rec> rs = records(dc.close());
  // The checks below sit inside conditions, so a missing record would pass unnoticed; these flags
  // show that each kind turned up.
  bool bezierflat = false, holes = false, dib = false, arc = false, clamped = false;
  for (const rec& r : rs) {
    if (r.function == 0x0325 && r.words[0] > 4) {
      bezierflat = true;
      EXPECT_EQ(r.words[1], 0);
      // With n points after the count, the last x is word 2n - 1 and the last y is word 2n.
      EXPECT_EQ(r.words[2 * r.words[0] - 1], 0);
      EXPECT_EQ(r.words[2 * r.words[0]], 100);
    }
    if (r.function == 0x0538) {
      // Both triangles belong in one record, two rings of three points each: closing a figure does
      // not repeat its first point.
      holes = r.words[0] == 2 && r.words[1] == 3 && r.words[2] == 3;
    }
    if (r.function == 0x0F43) {
      dib = true;
      EXPECT_EQ(r.words[3], 1);           // source height
      EXPECT_EQ(r.words[4], 3);           // source width
      EXPECT_EQ(r.words[9], 8);           // y
      EXPECT_EQ(r.words[10], 7);          // x
      EXPECT_EQ(r.words[11], 40);         // information header
      // The information header starts at word 11 and takes 40 bytes, or 20 words, so the pixels
      // start at word 31.
      EXPECT_EQ(r.words[31] & 0xFF, 1);   // first pixel's blue after its 40 bytes
    }
    // The parameters are in reverse order: the last word is the left edge, 0, and word 5 the right
    // edge, 100.
    if (r.function == 0x0817) arc = r.words.size() == 8 && r.words[7] == 0 && r.words[5] == 100;
    // y comes first here too. Wrapping to 16 bits would have turned 70000 into 4464 instead of
    // 32767.
    if (r.function == 0x0214 && r.words[1] == 32767) clamped = static_cast<int16_t>(r.words[0]) == -32768;
  }
  EXPECT_TRUE(bezierflat);
  EXPECT_TRUE(holes);
  EXPECT_TRUE(dib);
  EXPECT_TRUE(arc);
  EXPECT_TRUE(clamped);
}

TEST(MetafileDC, PlaceableHeaderChecksumIsTheXorOfItsWords) {
  const std::vector<uint8_t> h = qb::placeableheader(0x1234, 0x0567, 1000);
  ASSERT_EQ(h.size(), 22u);
  EXPECT_EQ(le32(h, 0), 0x9AC6CDD7u);
  EXPECT_EQ(le16(h, 10), 0x1234);
  EXPECT_EQ(le16(h, 12), 0x0567);
  EXPECT_EQ(le16(h, 14), 1000);
  // The checksum in the last word covers the ten words before it. Zero words do not change an XOR,
  // so only the two halves of the key, the two extents and 1000 (0x03E8) appear; the result is
  // 0x43AA.
  EXPECT_EQ(le16(h, 20), 0xCDD7 ^ 0x9AC6 ^ 0x1234 ^ 0x0567 ^ 0x03E8);
}

}  // namespace

namespace {

// Random calls with wild values: the recording stays well formed, its
// header counts it, and nothing crashes.
TEST(MetafileDC, RandomCallsWithWildValuesKeepTheFileWellFormed) {
  // The fixed seed makes a failing run repeatable with the same build.
  std::mt19937 rng(155);
  // Both ends of the 16-bit and 32-bit ranges and values just outside 16 bits, where clamping,
  // negating or subtracting coordinates is most likely to go wrong.
  const int32_t wild[] = {0, 1, -1, 32767, -32768, 70000, -70000, INT32_MAX, INT32_MIN, 12};
  auto v = [&]() { return wild[rng() % 10]; };
  for (int round = 0; round < 20; ++round) {
    MetafileDC dc(v(), v());
    dc.setmapmode(qb::kMapText);
    for (int i = 0; i < 200; ++i) {
      const qb::dcpoint pts[4] = {{v(), v()}, {v(), v()}, {v(), v()}, {v(), v()}};
      // One move and one complete curve, whose last point also closes the figure.
      const uint8_t kinds[4] = {qb::kPointMoveTo, qb::kPointBezierTo, qb::kPointBezierTo,
                                static_cast<uint8_t>(qb::kPointBezierTo | qb::kPointCloseFigure)};
      switch (rng() % 12) {
        case 0: dc.lineto(v(), v()); break;
        // Counts from 0 to 4, so empty and single-point polylines are tried too.
        case 1: dc.polyline(pts, static_cast<int>(rng() % 5)); break;
        case 2: dc.polygon(pts, 4, qb::dcfillmode::winding); break;
        case 3: dc.arc(v(), v(), v(), v(), v(), v(), v(), v()); break;
        // The sweep is either not a number or far beyond a full turn.
        case 4: dc.anglearc(v(), v(), v(), static_cast<float>(v()), rng() % 2 ? NAN : 1e30f); break;
        case 5: dc.polydraw(pts, kinds, 4); break;
        case 6: {
          dc.beginpath();
          dc.polybezier(pts, 4);
          dc.closefigure();
          dc.endpath();
          dc.strokeandfillpath();
          break;
        }
        case 7: {
          qb::dcpen pen;
          pen.width = v();
          pen.style = static_cast<uint32_t>(v());
          pen.color = static_cast<qb::colorref>(v());
          dc.selectpen(pen);
          qb::dcfont font;
          font.height = v();
          font.width = v();
          dc.selectfont(font);
          break;
        }
        case 8: {
          const qb::dcrect r{v(), v(), v(), v()};
          // Null passes no rectangle, so both forms of the call are mixed into the drawing.
          dc.setcliprect(rng() % 2 ? &r : nullptr);
          break;
        }
        case 9: {
          dc.textout(v(), v(), "ab", 2);
          int32_t w = 0, h = 0;
          dc.textextent("abc", 3, &w, &h);
          break;
        }
        case 10: {
          const uint8_t bgr[6] = {1, 2, 3, 4, 5, 6};
          dc.blitbgrrow(v(), v(), bgr, 2);
          break;
        }
        default: dc.fillrect(qb::dcrect{v(), v(), v(), v()}, qb::paletteref(7)); break;
      }
    }
    const std::vector<uint8_t>& b = dc.close();
    EXPECT_EQ(le32(b, 6) * 2, b.size());
    // records() itself checks that the record sizes fill the file exactly; the last record must
    // still be the end record.
    const std::vector<rec> rs = records(b);
    ASSERT_FALSE(rs.empty());
    EXPECT_EQ(rs.back().function, 0);
  }
}

}  // namespace
