// The DDES3 reader of the import dialog: checking, bad lines, the import
// attribute table and the first section's attributes.
#include "core/exchange/ddes3read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/exchange/drawingexchange.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "tests/core/scratchdir.h"

namespace {

// Calls with the default name write over the same file, so a returned path stands for its content
// only until the next such call.
std::string writefile(const std::string& text, const std::string& name = "t.ds3") {
  const std::string path = scratchdir("ddes3read") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Six blanks when there is no message. The code is taken by length, six characters, and not as a
// terminated string.
std::string msg() { return msgok() ? std::string("      ") : std::string(gwork->messagecode, 6); }

// A millimetre file holding the body as one design.
std::string design(const std::string& body, const std::string& unit = "M", const std::string& header = "DESIGN D O U Y") {
  return "DDES3.0\n" + unit + "\nSIZE 0 0 100 100\n" + header + "\n" + body + "END\nEOF\n";
}

// The bad lines of a content, read twice: the check returns how many there are, and the listing
// fills the arrays with at most max of them. The count can therefore be larger than the arrays.
struct badlines {
  std::vector<int> nos, codes;
  std::vector<char> texts;
  int count = 0;
  explicit badlines(const std::string& content, int max = 100) : nos(max), codes(max), texts(128 * max) {
    clearmsg();
    count = iddes3checkfile_impl(writefile(content).c_str(), nullptr);
    iddes3badlines_impl(writefile(content).c_str(), nullptr, nos.data(), codes.data(), texts.data(), 128, max);
  }
  // Each text has a slot of 128 characters in one block.
  std::string text(int i) const { return std::string(texts.data() + 128 * i); }
};

// An import table that starts out as all zero bytes, so that a test can set single fields before a
// call. The destructor frees what the document holds, and the pointer then releases the table
// itself.
struct table {
  std::unique_ptr<zimporttune> t{new zimporttune()};
  table() { std::memset(static_cast<void*>(t.get()), 0, sizeof *t); }
  ~table() { freedoc(&t->doc); }
  // Clears the message first, so that one seen after a failed read comes from this content.
  bool read(const std::string& content) {
    clearmsg();
    return iddes3gettable_impl(writefile(content).c_str(), t.get());
  }
  // A rule as one text: the four attribute patterns, then layer code, special rule number and rule
  // type. "101|2|_A_||0|0|1" is type 101, pointage 2 and layer _A_ without a special rule, going
  // to layer code 0 with rule type 1.
  std::string entry(int i) const {
    const zimptunerule& e = t->rules[i];
    return std::string(e.patterns[0]) + "|" + e.patterns[1] + "|" + e.patterns[2] + "|" + e.patterns[3] + "|" +
           e.layer + "|" + std::to_string(e.special) + "|" + std::to_string(e.ruletype);
  }
  float var(const char* name) {
    // A value no test expects, so a variable that was not made shows up as a mismatch. The message
    // a failed lookup may leave is cleared for the checks that follow.
    float v = -12345;
    getrealvarbyname(&t->doc, name, &v);
    clearmsg();
    return v;
  }
};

}  // namespace

TEST(Ddes3Read, HeaderAndStructure) {
  // The version word, the unit, the four numbers of SIZE and the kind and order of the sections
  // must all be right, or the whole file is refused. After a section's END the EOF is required,
  // yet a file that breaks off after a record inside a section passes.
  struct {
    std::string content;
    const char* code;
  } cases[] = {
      {design("LINE A 0 0 10 0 101 0 P2 0\n"), "      "},
      {"\\ a comment\n" + design(""), "      "},
      {"DDES3.0 written by hand\nM\nSIZE 0 0 1 1\nDESIGN D O U Y\nEND\nEOF", "      "},
      {"DDES3\nM\nSIZE 0 0 1 1\nDESIGN D O U Y\nEND\nEOF\n", "DDSCER"},
      {"DDES3.0\nX\nSIZE 0 0 1 1\nDESIGN D O U Y\nEND\nEOF\n", "DDNOUN"},
      {"DDES3.0\nM\nSIZE 0 0 1\nDESIGN D O U Y\nEND\nEOF\n", "DDSCER"},
      {"DDES3.0\nM\nSIZE 0 0 1 1\nBLOCK B O U Y\nEND\nEOF\n", "DDSCER"},
      {"DDES3.0\nM\nSIZE 0 0 1 1\nDESIGN D O U Y\nEND\nLAYOUT L O U Y\nEND\nEOF\n", "DDSCER"},
      {"DDES3.0\nM\nSIZE 0 0 1 1\nDESIGN D O U Y\nEND\n", "DDSCER"},
      {"DDES3.0\nM\nSIZE 0 0 1 1\nDESIGN D O U Y\nLINE A 0 0 1 0 101 0 P2 0\n", "      "},
  };
  for (const auto& c : cases) {
    clearmsg();
    iddes3checkfile_impl(writefile(c.content).c_str(), nullptr);
    EXPECT_EQ(msg(), c.code) << c.content;
  }
  clearmsg();
  // A file that cannot be opened also returns 0 bad lines, so a caller has to look at the message
  // too.
  EXPECT_EQ(iddes3checkfile_impl("", nullptr), 0);
  EXPECT_EQ(msg(), "FFAOPN");
  clearmsg();
}

// Each call starts from a blank message: one left by earlier work is not
// taken for this file's failure.
TEST(Ddes3Read, AMessageFromBeforeIsNotThisFilesFailure) {
  const std::string good = writefile(design("LINE A 0 0 10 0 101 0 P2 0\n"));
  // Set by hand to stand for earlier work; without a clear at the start of each call below, the
  // good file would seem to have failed.
  setmsg("UIMISF");
  EXPECT_EQ(iddes3checkfile_impl(good.c_str(), nullptr), 0);
  EXPECT_EQ(msg(), "      ");
  table t;
  setmsg("UIMISF");
  // Called directly because table::read clears the message itself and would hide what is tested
  // here.
  EXPECT_TRUE(iddes3gettable_impl(good.c_str(), t.t.get()));
  EXPECT_EQ(t.t->entrycount, 1);
  int layout = -1, side = -1, orient = -1, grain = -1;
  setmsg("UIMISF");
  EXPECT_TRUE(iddes3getattrs_impl(good.c_str(), &layout, &side, &orient, &grain));
  EXPECT_EQ(msg(), "      ");
  EXPECT_EQ(side, 1);
  clearmsg();
}

TEST(Ddes3Read, BadLinesAndTheirNumbers) {
  const badlines b(design("\n"
                          "\\ comment\n"
                          "LINE ABCDEFGHIJKLMN 0 0 10 0 101 0 P2 0\n"  // 7: layer of 14 characters
                          "TEXT T 0 0 10 0 5\n"
                          "hello\n"
                          "BRIDGE C 0.5 1\n"                         // 10
                          "RULE END 1\n"                             // 11
                          "LINE A 0 0 10 0 101 0 Q2 0\n"             // 12: pointage
                          "LINE A 0 0 10 0 101 3 P2 0\n"             // 13: no such entry
                          "LINE A 0 0 10 0 101 0 P2 -1\nBRIDGE X 0.5 1\n"  // 15: kind
                          "LINE A 0 0 10 0 101 0 P2 -1\nBRIDGE C 1.2 1\n"  // 17: position
                          "RULE START 1\nTEXT T 0 0 10 0 5\nx\nRULE END 1\n"  // 19
                          "ZORK\n"));                                // 22
  // Pairs of the line in the file and the code of its fault. A bridge with no line waiting for it
  // has code 7, one with a wrong kind or position code 9.
  const std::vector<std::pair<int, int>> expected = {{7, 1},  {10, 7}, {11, 1}, {12, 3}, {13, 2},
                                                     {15, 9}, {17, 9}, {19, 6}, {20, 1}, {22, 1}};
  // Stops the test here on a wrong count, before the arrays are read by index.
  ASSERT_EQ(b.count, static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(b.nos[i], expected[i].first) << i;
    EXPECT_EQ(b.codes[i], expected[i].second) << i;
  }
  EXPECT_EQ(b.text(0), "LINE ABCDEFGHIJKLMN 0 0 10 0 101 0 P2 0");
  EXPECT_EQ(b.text(5), "BRIDGE X 0.5 1");
  // Twelve characters are a layer name; a thirteenth is read as the next
  // field.
  EXPECT_EQ(badlines(design("LINE ABCDEFGHIJKL 0 0 10 0 101 0 P2 0\n")).count, 0);
  EXPECT_EQ(badlines(design("LINE ABCDEFGHIJKLM 0 0 10 0 101 0 P2 0\n")).count, 1);
}

TEST(Ddes3Read, ManyBadLinesAreCountedButListedUpToTheMaximum) {
  std::string body;
  for (int i = 0; i < 150; ++i) body += "NOT A RECORD\n";
  const badlines b(design(body), 100);
  EXPECT_EQ(b.count, 150);
  EXPECT_EQ(b.nos[99], 104);
  EXPECT_EQ(b.text(99), "NOT A RECORD");
}

TEST(Ddes3Read, UnitsPointageAndTexts) {
  std::vector<zddes3seen> seen;
  // The observer is called for each record read and stays set between calls. It holds a reference
  // to the local vector, so it has to be reset before the test ends.
  ddes3observer = [&](const zddes3seen& s) { seen.push_back(s); };
  const std::string body = "LINE A 1 2 3 4 101 0 P2 0\nLINE A 1 2 3 4 101 0 0.028 0\nTEXT T 10 10 20 0 5\nhi\n";
  clearmsg();
  iddes3checkfile_impl(writefile(design(body, "I")).c_str(), nullptr);
  iddes3checkfile_impl(writefile(design(body, "M")).c_str(), nullptr);
  ddes3observer = nullptr;
  // Three records from the inch file, then the same three from the millimetre file.
  ASSERT_EQ(seen.size(), 6u);
  // Coordinates are reported in millimetres: 3 inches become 76.2, while the same field in the
  // millimetre file stays 3.
  EXPECT_FLOAT_EQ(seen[0].x2, 3 * 25.4f);
  EXPECT_FLOAT_EQ(seen[3].x2, 3.0f);
  EXPECT_EQ(seen[0].value, 2);
  EXPECT_EQ(seen[1].value, 2);  // 0.028 inch is two points
  // A layer name of a design comes back between underscores.
  EXPECT_EQ(seen[0].name, "_A_");
  // The size of a text does not depend on the file's unit: 20 gives 20 * 0.254 = 5.08 mm in both
  // files.
  EXPECT_FLOAT_EQ(seen[2].value, 20 * 0.254f);
  EXPECT_FLOAT_EQ(seen[5].value, seen[2].value);
  EXPECT_FLOAT_EQ(seen[5].x, 10.0f);  // justification 5 stays where it is written
  EXPECT_EQ(seen[0].bridgewidth, 0.0f);

  // Evenly spread bridges: the width is the optional tenth field.
  seen.clear();
  ddes3observer = [&](const zddes3seen& s) { seen.push_back(s); };
  iddes3checkfile_impl(writefile(design("LINE A 0 0 1 0 101 0 P2 2\nLINE A 0 0 1 0 101 0 P2 2 0.25\n"
                                        "ARC A 1 0 0 1 0 0 90 101 0 P2 2 0.5\nCIRCLE A 0 0 1 0 101 0 P2 2 0.125\n",
                                        "I"))
                           .c_str(),
                       nullptr);
  ddes3observer = nullptr;
  ASSERT_EQ(seen.size(), 4u);
  // Two bridges without a width field give 0. The other widths are in the file's unit, so 0.25
  // inch is reported as 6.35 mm.
  EXPECT_FLOAT_EQ(seen[0].bridgewidth, 0);
  EXPECT_FLOAT_EQ(seen[1].bridgewidth, 0.25f * 25.4f);
  EXPECT_FLOAT_EQ(seen[2].bridgewidth, 0.5f * 25.4f);
  EXPECT_FLOAT_EQ(seen[3].bridgewidth, 0.125f * 25.4f);
  clearmsg();
}

TEST(Ddes3Read, TextLineDecoding) {
  // With the C++ escapes removed, the first line is a backslash followed by 41BC: two hex digits
  // give the character, here A. A backslash before a brace or another backslash keeps that
  // character, one at the end of the line becomes a line break and joins the next line, and one
  // before anything else stays as it is.
  struct {
    std::vector<std::string> lines;
    const char* text;
  } cases[] = {
      {{"\\41BC"}, "ABC"},
      {{"a\\{b\\\\c"}, "a{b\\c"},
      {{"one\\", "two"}, "one{nl}two"},
      {{"10 {D}"}, "10  DIA"},
      {{"\\x and \\"}, "\\x and {nl}"},
  };
  for (const auto& c : cases) {
    std::string out;
    // The text, the flag and the count of used characters belong to the caller and carry over from
    // line to line, so each new text needs fresh ones.
    int used = 0;
    bool more = true;
    for (const std::string& l : c.lines) ddes3decodetext(l, &out, &more, &used);
    EXPECT_EQ(out, c.text);
  }
  std::string out;
  int used = 0;
  bool more = false;
  // 300 characters are too many: the call reports it and leaves the first 255 in the text.
  EXPECT_FALSE(ddes3decodetext(std::string(300, 'x'), &out, &more, &used));
  EXPECT_EQ(out.size(), 255u);
  // A long text is a bad line of its own code; a comment-like text line is text.
  const badlines b(design("TEXT T 0 0 10 0 5\n" + std::string(300, 'y') + "\nTEXT T 0 0 10 0 5\n\\ not a comment\n"));
  ASSERT_EQ(b.count, 1);
  EXPECT_EQ(b.codes[0], 8);
}

TEST(Ddes3Read, TextOffsetAndBridgeOrder) {
  float m = 0, o = 0;
  ddes3textoffset(10, 0, &m, &o);
  EXPECT_FLOAT_EQ(m, 4);
  EXPECT_FLOAT_EQ(o, 3.8f);
  // A quarter turn takes the offset (4, 3.8) of the unturned text to (-3.8, 4), so the offset
  // turns with the text.
  ddes3textoffset(10, 1.5707964f, &m, &o);
  EXPECT_NEAR(m, -3.8f, 1e-5);
  EXPECT_NEAR(o, 4, 1e-5);
  // Two bridges share the position 0.5. They must keep the order they came in, kind 23 before 33.
  zddes3bridge b[] = {{0, 0.8f, 1}, {13, 0.2f, 1}, {23, 0.5f, 1}, {33, 0.5f, 2}};
  ddes3sortbridges(b, 4);
  EXPECT_FLOAT_EQ(b[0].position, 0.2f);
  EXPECT_EQ(b[1].kind, 23);
  EXPECT_EQ(b[2].kind, 33);
  EXPECT_FLOAT_EQ(b[3].position, 0.8f);
  // A count of -3 announces three BRIDGE lines with positions of their own. They may come in any
  // order, here 0.8, 0.2, 0.5.
  const badlines ok(design("LINE A 0 0 10 0 101 0 P2 -3\nBRIDGE C 0.8 1\nBRIDGE L 0.2 1\nBRIDGE D 0.5 1\n"));
  EXPECT_EQ(ok.count, 0);
}

TEST(Ddes3Read, SectionsOptionsAndAttributes) {
  const std::string layout =
      "DDES3.0\nM\nSIZE 0 0 1 1\nLAYOUT L I D X\nINCLUDE D1 L 0 0 0 1 1\nEND\nDESIGN D1 O U Y\nEND\nDESIGN D2 O U "
      "Y\nEND\nEOF\n";
  // Starting at -1 shows that each of the four is written. The letters I, D and X of the layout
  // give side 0, orientation 1 and grain 1.
  int lay = -1, side = -1, orient = -1, grain = -1;
  EXPECT_TRUE(iddes3getattrs_impl(writefile(layout).c_str(), &lay, &side, &orient, &grain));
  EXPECT_EQ(lay, 1);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(orient, 1);
  EXPECT_EQ(grain, 1);
  // Option 0 reads the layout as a design (the later designs become blocks);
  // getattrs itself always reads with the standard option.
  iddes3setimportopt_impl(0);
  EXPECT_EQ(iddes3checkfile_impl(writefile(layout).c_str(), nullptr), 0);
  EXPECT_EQ(msg(), "      ");
  iddes3getattrs_impl(writefile(layout).c_str(), &lay, &side, &orient, &grain);
  EXPECT_EQ(lay, 1);
  // Option 1 reads a file of designs as a layout.
  iddes3setimportopt_impl(1);
  iddes3checkfile_impl(writefile(design("")).c_str(), nullptr);
  EXPECT_EQ(msg(), "      ");
  // The option stays in force after the call, so it is left at 2 for the reads that follow.
  iddes3setimportopt_impl(2);

  table t;
  // 77 is planted in the first and the last flag to show that all four are written, not only those
  // that differ from 0.
  t.t->optints[0] = t.t->optints[3] = 77;
  EXPECT_EQ(iddes3fiximportflags_impl(writefile(design("")).c_str(), t.t.get()), 4);
  EXPECT_EQ(t.t->optioncount, 4);
  EXPECT_EQ(t.t->optints[0], 1);
  EXPECT_EQ(t.t->optints[1], 0);
  EXPECT_EQ(t.t->optints[2], 0);
  EXPECT_EQ(t.t->optints[3], 0);
  EXPECT_EQ(t.t->optreals[0], 1.0);
  // A first section that cannot be read sets nothing.
  table u;
  u.t->optints[0] = 77;
  // The design has no END, so the 77 planted above must survive.
  iddes3fiximportflags_impl(writefile("DDES3.0\nM\nSIZE 0 0 1 1\nDESIGN D O U Y\n").c_str(), u.t.get());
  EXPECT_EQ(u.t->optints[0], 77);
  clearmsg();
}

TEST(Ddes3Read, IncludeDepthIsCheckedWhenTheTableIsRead) {
  // A design that includes B1, which includes B2 and so on down to B with the number depth, which
  // includes nothing. Each block also has one line on the same layer.
  auto chain = [](int depth) {
    std::string s = "DDES3.0\nM\nSIZE 0 0 1 1\nDESIGN D O U Y\nINCLUDE B1 D 0 0 0 1 1\nEND\n";
    for (int i = 1; i <= depth; ++i) {
      s += "BLOCK B" + std::to_string(i) + " O U Y\n";
      if (i < depth) s += "INCLUDE B" + std::to_string(i + 1) + " X 0 0 0 1 -1\n";
      s += "LINE A 0 0 1 0 101 0 P2 0\nEND\n";
    }
    return s + "EOF\n";
  };
  clearmsg();
  // The check alone does not follow the includes, so a chain that is too deep passes here and
  // fails only when the table is read.
  EXPECT_EQ(iddes3checkfile_impl(writefile(chain(11)).c_str(), nullptr), 0);
  EXPECT_EQ(msg(), "      ");
  table deep;
  EXPECT_FALSE(deep.read(chain(11)));
  EXPECT_EQ(msg(), "DDSCER");
  table ok;
  // Ten levels of blocks are the most that can be read. Their ten lines share type, pointage and
  // layer and so make a single entry.
  EXPECT_TRUE(ok.read(chain(10)));
  EXPECT_EQ(ok.t->entrycount, 1);
  // A cycle of includes ends the same way, without looping.
  table cycle;
  EXPECT_FALSE(cycle.read("DDES3.0\nM\nSIZE 0 0 1 1\nDESIGN D O U Y\nINCLUDE B1 D 0 0 0 1 1\nEND\nBLOCK B1 O U Y\n"
                          "INCLUDE B2 D 0 0 0 1 1\nEND\nBLOCK B2 O U Y\nINCLUDE B1 D 0 0 0 1 1\nEND\nEOF\n"));
  // The two scale factors differ in size. Those in the chain, 1 and -1, differ only in sign and
  // are accepted.
  const badlines mirror(design("INCLUDE B1 D 0 0 0 2 1\n"));
  EXPECT_EQ(mirror.count, 1);
  clearmsg();
}

TEST(Ddes3Read, TableBlock) {
  auto withtable = [](const std::string& rows, const std::string& body = "") {
    return "DDES3.0\nM\nSIZE 0 0 1 1\nTABLE\n" + rows + "END\nDESIGN D O U Y\n" + body + "END\nEOF\n";
  };
  // A row is entry number, field number and value. Entries have to be numbered without a gap and
  // begin with field 1, the type; a value that does not suit its field refuses the whole file.
  struct {
    std::string rows;
    const char* code;
  } cases[] = {
      {"1 1 101 Cut\n3 1 102\n", "DDSCER"},
      {"1 1 101 Cut\n1 3 0.5\n2 1 102\n", "      "},
      {"1 2 F\n", "DDSCER"},
      {"1 1 101\n1 3 abc\n", "DDSCER"},
      {"1 1 101\n1 2 Q\n", "DDSCER"},
  };
  for (const auto& c : cases) {
    clearmsg();
    iddes3checkfile_impl(writefile(withtable(c.rows)).c_str(), nullptr);
    EXPECT_EQ(msg(), c.code) << c.rows;
  }
  // A field the entry's type does not carry is a bad line only.
  const badlines b(withtable("1 1 101\n1 5 2\n"));
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(b.nos[0], 6);

  table t;
  // Entry 1 is a perforation, so the line that refers to it is followed by a line of its own, "0
  // 0". The entry's fields 3, 5 and 6 are height, cut and gap.
  ASSERT_TRUE(t.read(withtable("1 1 103 perf.\n1 3 23.8\n1 5 6\n1 6 1\n2 1 104\n2 2 R\n3 1 111\n3 7 S\n",
                               "LINE A 0 0 100 0 103 1 P2 0\n0 0\nLINE B 0 0 50 0 104 2 P2 0\n")));
  EXPECT_EQ(std::string(t.t->format), "DDES3");
  ASSERT_GE(t.t->specialcount, 2);
  // The name is made from the type and the number of the entry in the file's table, not from the
  // text written beside the type.
  EXPECT_STREQ(t.t->specialnames[0], "Perf 1");
  EXPECT_STREQ(t.t->specialnames[1], "Partial cut 2");
  EXPECT_FLOAT_EQ(t.var("TYPES.TP1.RULHT"), 23.8f);
  EXPECT_FLOAT_EQ(t.var("TYPES.TP1.CUT"), 6);
  EXPECT_FLOAT_EQ(t.var("TYPES.TP1.GENTP"), 3);
  EXPECT_FLOAT_EQ(t.var("TYPES.TP2.ROTARY"), 1);
  EXPECT_FLOAT_EQ(t.var("TYPES.TP2.TCODE"), 42);

  // A side bevel without a side in an inch file.
  table bevel;
  ASSERT_TRUE(bevel.read("DDES3.0\nI\nSIZE 0 0 1 1\nTABLE\n1 1 101\n1 7 S\nEND\nDESIGN D O U Y\n"
                         "CIRCLE A 0 0 1 0 101 -1 P2 0\nEND\nEOF\n"));
  ASSERT_EQ(bevel.t->specialcount, 1);
  EXPECT_STREQ(bevel.t->specialnames[0], "Cut 1");
  EXPECT_NEAR(bevel.var("TYPES.TP1.WIDTH"), 0.014f, 1e-6);
  clearmsg();
}

TEST(Ddes3Read, PerforationLines) {
  auto withperf = [](const std::string& body) {
    return "DDES3.0\nM\nSIZE 0 0 1 1\nTABLE\n1 1 103\n1 5 6\n1 6 1\nEND\nDESIGN D O U Y\n" + body + "END\nEOF\n";
  };
  // Three cuts from an offset of 0.5 reach 0.5 + 2 * 7 + 6 = 20.5 of a 30 mm
  // rule: the rest becomes a perforation of its own, its land its length.
  table t;
  // A cut of 6 and a gap of 1 repeat every 7 mm.
  ASSERT_TRUE(t.read(withperf("LINE A 0 0 30 0 103 1 P2 0\n0.5 3\n")));
  EXPECT_EQ(t.t->specialcount, 3);
  EXPECT_FLOAT_EQ(t.var("TYPES.TP2.LAND"), 0.5f);
  EXPECT_FLOAT_EQ(t.var("TYPES.TP2.LANEND"), 1);
  // Three repeats of 7 from the offset 0.5 end at 21.5, which leaves 8.5 of the 30 mm; 0.005 is
  // added on top.
  EXPECT_NEAR(t.var("TYPES.TP3.LAND"), 30 - 0.5f - 21 + 0.005f, 1e-4);
  // A perforation line that is missing or cannot reach: code 10.
  const badlines b(withperf("LINE A 0 0 30 0 103 1 P2 0\nfoo\nLINE A 0 0 10 0 103 1 P2 0\n0 3\n"));
  ASSERT_EQ(b.count, 2);
  EXPECT_EQ(b.codes[0], 10);
  EXPECT_EQ(b.nos[0], 11);
  EXPECT_EQ(b.codes[1], 10);
  // The line after a non-perforation record with a reference is consumed.
  const badlines c("DDES3.0\nM\nSIZE 0 0 1 1\nTABLE\n1 1 101\nEND\nDESIGN D O U Y\nLINE A 0 0 1 0 101 1 P2 0\n"
                   "anything\nEND\nEOF\n");
  EXPECT_EQ(c.count, 0);
}

TEST(Ddes3Read, AttributeEntriesAndLayerCodes) {
  table t;
  ASSERT_TRUE(t.read(design("LINE A 0 0 10 0 101 0 P2 0\nLINE A 0 0 10 5 101 0 P2 0\nLINE B 0 0 10 0 101 0 P2 0\n"
                            "LINE B 0 0 10 0 102 0 P3 0\nLINE T 0 0 1 0 1234 0 P2 0\nLINE K 0 0 1 0 12 0 P2 0\n")));
  // Six lines give four entries: the second has the same type, pointage and layer as the first,
  // and the one of type 1234 is a bad line.
  ASSERT_EQ(t.t->entrycount, 4);
  EXPECT_EQ(t.entry(0), "101|2|_A_||0|0|1");
  EXPECT_EQ(t.entry(1), "101|2|_B_||NL|0|1");
  EXPECT_EQ(t.entry(2), "102|3|_B_||0|0|2");  // a known key keeps its computed code
  EXPECT_EQ(t.entry(3), "12|2|_K_||10|0|85");
  EXPECT_EQ(t.t->attrcount, 4);

  // Type 1234 is a bad line of code 4, unless the table lists it in check mode.
  const std::string odd = design("LINE T 0 0 1 0 1234 0 P2 0\n");
  const badlines b(odd);
  ASSERT_EQ(b.count, 1);
  EXPECT_EQ(b.codes[0], 4);
  table listed;
  // Enough of a table for the check, which then accepts the type listed in the first pattern.
  listed.t->entrycount = 1;
  std::strcpy(listed.t->rules[0].patterns[0], "1234");
  EXPECT_EQ(iddes3checkfile_impl(writefile(odd).c_str(), listed.t.get()), 0);

  // A layout's own strip layer.
  table lay;
  ASSERT_TRUE(lay.read("DDES3.0\nM\nSIZE 0 0 1 1\nLAYOUT L O U Y\nLINE FSTRIP 0 0 1 0 300 0 P2 0\n"
                       "LINE W 0 0 1 0 303 0 P2 0\nEND\nEOF\n"));
  ASSERT_EQ(lay.t->entrycount, 2);
  EXPECT_EQ(lay.entry(0), "300|2|FSTRIP||FS|0|179");
  // In a layout the layer keeps its name, W, where a design would give _W_.
  EXPECT_EQ(lay.entry(1), "303|2|W||WS|0|195");
  clearmsg();
}

TEST(Ddes3Read, SpecialRules) {
  // A rule group: its first line is the path and the lines after it are the profile drawn along
  // it. The reader derives the values of a special rule from how the profile repeats and lies
  // beside the path.
  auto group = [](const std::string& rules) {
    return design("RULE START 1\n" + rules + "RULE END 1\n");
  };
  std::string stagger = "LINE A 0 0 100 0 109 0 P2 0\n";
  for (int i = 0; i < 10; ++i) {
    // Each 10 mm has a cut of 4 mm one below the path and, 5 mm further on, another of 4 mm one
    // above it. This gives a repeat of 10, a cut length of 4 and a width of 2 from side to side.
    const int x = 10 * i;
    stagger += "LINE A " + std::to_string(x) + " -1 " + std::to_string(x + 4) + " -1 16 0 P2 0\n";
    stagger += "LINE A " + std::to_string(x + 5) + " 1 " + std::to_string(x + 9) + " 1 16 0 P2 0\n";
  }
  table s;
  ASSERT_TRUE(s.read(group(stagger)));
  ASSERT_EQ(s.t->specialcount, 1);
  EXPECT_FLOAT_EQ(s.var("TYPES.TP1.SPERF"), 10);
  EXPECT_FLOAT_EQ(s.var("TYPES.TP1.CUTLEN"), 4);
  EXPECT_FLOAT_EQ(s.var("TYPES.TP1.WIDTH"), 2);
  EXPECT_FLOAT_EQ(s.var("TYPES.TP1.BURNTP"), 0);
  // The path gets one entry, on layer RULEPATH and with the name of the special rule as its fourth
  // attribute.
  EXPECT_EQ(s.entry(0), "109|2|RULEPATH|Special rule 1|NL|1|0");

  std::string parallel = "LINE A 0 0 100 0 109 0 P2 0\n";
  for (int i = 0; i < 10; ++i)
    parallel += "LINE A " + std::to_string(10 * i) + " 1 " + std::to_string(10 * i + 4) + " 1 16 0 P2 0\n";
  table p;
  ASSERT_TRUE(p.read(group(parallel)));
  ASSERT_EQ(p.t->specialcount, 1);
  EXPECT_FLOAT_EQ(p.var("TYPES.TP1.EPERF"), 10);
  // The profile lies to the left of the path's direction, which counts as negative.
  EXPECT_FLOAT_EQ(p.var("TYPES.TP1.OFFSET"), -1);

  // S-rule: two connected quarter arcs, repeated every 10 mm.
  std::string srule = "LINE A 0 0 20 0 109 0 P2 0\n";
  for (int i = 0; i < 2; ++i) {
    const int x = 10 * i;
    // The text of a coordinate v millimetres into the current repeat.
    auto n = [&](int v) { return std::to_string(x + v); };
    // Two arcs of radius 1 meet at (x + 1, 0), where the first ends and the second bends the other
    // way. Together they go from (x, -1) to (x + 2, 1), hence the length of 2.
    srule += "ARC A " + n(0) + " -1 " + n(1) + " 0 " + n(0) + " 0 90 16 0 P2 0\n";
    srule += "ARC A " + n(1) + " 0 " + n(2) + " 1 " + n(2) + " 0 -90 16 0 P2 0\n";
  }
  table a;
  ASSERT_TRUE(a.read(group(srule)));
  EXPECT_FLOAT_EQ(a.var("TYPES.TP1.SRULE"), 10);
  EXPECT_FLOAT_EQ(a.var("TYPES.TP1.SLEN"), 2);

  table bevel;
  ASSERT_TRUE(bevel.read(group("CIRCLE A 0 0 5 0 111 0 P2 0\nCIRCLE A 0 0 4 0 18 0 P2 0\n")));
  ASSERT_EQ(bevel.t->specialcount, 1);
  // The difference of the two radii, 5 - 4.
  EXPECT_FLOAT_EQ(bevel.var("TYPES.TP1.WIDTH"), 1);
  EXPECT_FLOAT_EQ(bevel.var("TYPES.TP1.SIDBEV"), 1);

  std::string zigzag = "LINE A 0 0 100 0 110 0 P2 0\n";
  // The pieces go up to 2 and back to 0 in turn, 5 mm each, so a full wave takes two of them and
  // repeats every 10 mm.
  for (int i = 0; i < 20; ++i)
    zigzag += "LINE A " + std::to_string(5 * i) + (i % 2 ? " 2 " : " 0 ") + std::to_string(5 * i + 5) +
              (i % 2 ? " 0" : " 2") + " 17 0 P2 0\n";
  table z;
  ASSERT_TRUE(z.read(group(zigzag)));
  ASSERT_EQ(z.t->specialcount, 1);
  EXPECT_FLOAT_EQ(z.var("TYPES.TP1.ZIGZAG"), 10);
  EXPECT_FLOAT_EQ(z.var("TYPES.TP1.BLEND"), 0);
  EXPECT_FLOAT_EQ(z.var("TYPES.TP1.WIDTH"), -2);

  // Teeth every 10 mm: a flank up to 3 mm and a top of 2 mm.
  std::string zipper = "LINE A 0 0 100 0 109 0 P2 0\n";
  for (int i = 0; i < 10; ++i) {
    const int x = 10 * i;
    zipper += "LINE A " + std::to_string(x) + " 0 " + std::to_string(x + 1) + " 3 16 0 P2 0\n";
    zipper += "LINE A " + std::to_string(x + 1) + " 3 " + std::to_string(x + 3) + " 3 16 0 P2 0\n";
  }
  table zp;
  ASSERT_TRUE(zp.read(group(zipper)));
  ASSERT_EQ(zp.t->specialcount, 1);
  // The repeat is 10, the run is the 2 mm of the top, and the base is the 1 mm the flank covers
  // along the path.
  EXPECT_NEAR(zp.var("TYPES.TP1.ZIPPER"), 10, 1e-4);
  EXPECT_NEAR(zp.var("TYPES.TP1.RUN"), 2, 1e-4);
  EXPECT_NEAR(zp.var("TYPES.TP1.BASE"), 1, 1e-4);
  EXPECT_NEAR(zp.var("TYPES.TP1.LAND"), 0, 1e-4);

  // A group no recogniser takes keeps plain attributes for its two halves.
  table plain;
  ASSERT_TRUE(plain.read(group("LINE A 0 0 100 0 110 0 P2 0\nLINE A 0 1 3 1 17 0 P2 0\n")));
  EXPECT_EQ(plain.t->specialcount, 0);
  ASSERT_EQ(plain.t->entrycount, 2);
  // The profile's entry comes before the path's, although the path is drawn first.
  EXPECT_EQ(plain.entry(0), "17|2|RULEPATH||NL|0|208");
  EXPECT_EQ(plain.entry(1), "110|2|RULEPATH||NL|0|12");

  // Outside a RULE group a text, an arrow or a placement between a path and
  // its profile ends the collection: the halves are no special rule.
  const std::string path = "CIRCLE A 0 0 5 0 111 0 P2 0\n", profile = "CIRCLE A 0 0 4 0 18 0 P2 0\n";
  table whole;
  ASSERT_TRUE(whole.read(design(path + profile)));
  EXPECT_EQ(whole.t->specialcount, 1);
  for (const std::string between : {"TEXT T 0 0 10 0 5\nx\n", "ARROW T 0 0 10 0 2\n"}) {
    table split;
    ASSERT_TRUE(split.read(design(path + between + profile))) << between;
    EXPECT_EQ(split.t->specialcount, 0) << between;
  }
  clearmsg();
}

TEST(Ddes3Read, DamagedInputNeverStopsTheReading) {
  std::string body;
  body += std::string(100000, 'L') + "\n";
  body += "LINE A nan 0 10 0 101 0 P2 0\n";
  body += "LINE A 1e400 0 10 0 101 0 P2 0\n";
  // Both counts still fit an int of 32 bits. The negative one announces two billion BRIDGE lines,
  // none of which follows.
  body += "LINE A 0 0 10 0 101 0 P2 -2000000000\n";
  body += "LINE A 0 0 10 0 101 0 P2 2000000000 1\n";
  body += "ARC A 0 0 0 0 0 0 90 101 0 P2 0\n";
  const badlines b(design(body));
  // Four of the six records are listed as bad lines. The first is 100000 characters long and has
  // to fit its slot of 128. The message stays blank, because bad lines alone do not make the file
  // fail.
  EXPECT_EQ(b.count, 4);
  EXPECT_EQ(msg(), "      ");
}
