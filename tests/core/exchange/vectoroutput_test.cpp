// The core's own DXF writer and the EPSF and DXF design output that SAVe
// takes when no export tuning is named: the records the writer makes, the
// output defaults files, and whole files read back by our reader, ezdxf and
// Ghostscript when they are installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/cmds/exchange.h"
#include "core/exchange/dxfout.h"
#include "core/exchange/vectoroutput.h"
#include "core/geom/primitives.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/style/fonts.h"
#include "core/model/sectiontree.h"
#include "plot/epswriter.h"
#include "plot/vecout.h"
#include "korvid/settings.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF line ends that one test looks for. A file that can't be opened gives
// an empty string, so a failed write shows up later as missing records.
std::string readfile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// DXF text alternates a line with a group code and a line with its value, so lines are read two at
// a time: "0" then "LINE" becomes {0, "LINE"}. An odd last line is dropped. The CR is taken off
// both lines, because getline stops at LF and leaves it on.
std::vector<std::pair<int, std::string>> groups(const std::string& text) {
  std::vector<std::pair<int, std::string>> out;
  std::istringstream in(text);
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!code.empty() && code.back() == '\r') code.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    out.emplace_back(std::atoi(code.c_str()), value);
  }
  return out;
}

// Both the code and the value must match, which keeps apart uses of one word: "DIMSTYLE" under
// code 2 is a name, under code 0 it is a record.
int count(const std::vector<std::pair<int, std::string>>& g, int code, const std::string& value) {
  int n = 0;
  for (const auto& p : g) n += p.first == code && p.second == value ? 1 : 0;
  return n;
}

// Finds the first value with this code inside the record of the given type, after skipping n
// records of that type. The search stops at the next group 0, where the following record begins.
// If the chosen record lacks the code, the loop goes on to later records of the type, and "?"
// comes back when none has it.
std::string after(const std::vector<std::pair<int, std::string>>& g, const std::string& type, int code, int n = 0) {
  for (size_t i = 0; i < g.size(); ++i) {
    // The order of the tests matters: n is counted down only for a record whose type matches. With
    // n = 1 the first LINE lowers it to 0 and is skipped, and the second one is searched.
    if (g[i].first != 0 || g[i].second != type || n-- > 0) continue;
    for (size_t j = i + 1; j < g.size() && g[j].first != 0; ++j)
      if (g[j].first == code) return g[j].second;
  }
  return "?";
}

// Compares whole lines, so looking for "S" or "u" counts a PostScript operator standing alone and
// not the letter inside other text.
int lines(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  std::string l;
  int n = 0;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();  // exchange files end lines with CR LF
    n += l == line ? 1 : 0;
  }
  return n;
}

// An exit status of 0 means that the import worked. The interpreter path is the same as in
// ezdxfentities, so the answer holds for the Python that runs the check.
bool haveezdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

// ezdxf reads and audits the file: the model space's entity types, or a
// line starting "ERROR".
std::string ezdxfentities(const std::string& file) {
  const std::string script = file + ".py";
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // script before Python is started on it.
  std::ofstream(script) << "import sys, ezdxf\n"
                           "d = ezdxf.readfile(sys.argv[1])\n"
                           "a = d.audit()\n"
                           "if a.has_errors: print('ERROR', [str(e.message) for e in a.errors]); sys.exit(0)\n"
                           "print(' '.join(e.dxftype() for e in d.modelspace()))\n";
  // Error output is joined to the normal output, so a Python traceback lands in the returned text
  // and shows in the failed comparison.
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + file + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  // If the pipe could not be opened, the result stays empty and the comparison of entity names
  // fails instead of the test crashing.
  if (p != nullptr) pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The caller gets an item it must hand on: to keep() for release in TearDown, or to a list that
// write() passes to keep().
zlineitem* line(float x1, float y1, float x2, float y2, int code) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = static_cast<int16_t>(code);
  return l;
}

// Builds on a straight line and then sets the dependent geometry by hand, with angles in radians.
// Radius 10 around 0,0 with a0 = 0 and sweep -1.5707964 starts at (10, 0), ends at (0, -10) and
// has length 15.708. The sign of the sweep gives the direction; the length drops it.
zlineitem* arc(float cx, float cy, float r, float a0, float sweep, int code) {
  zlineitem* l = newlinexy(0, 0, 1, 0);
  l->typecode = static_cast<int16_t>(code);
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.sweep = sweep;
  l->geom.startx = cx + r * std::cos(a0);
  l->geom.starty = cy + r * std::sin(a0);
  l->geom.endx = cx + r * std::cos(a0 + sweep);
  l->geom.endy = cy + r * std::sin(a0 + sweep);
  l->geom.length = std::fabs(sweep) * r;
  return l;
}

// Drives the writer directly, without a document or commands. The order of calls is open, header,
// items, close. No file handle passes between these calls, so the writer holds the open file
// itself and one file must be closed before the next is begun.
class DxfOut : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs running side by side out of each other's folder.
    // Tests within one process share it, which is why old files are removed before writing.
    dir_ = fs::path(::testing::TempDir()) / ("dxfout_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (zitem* i : items_) ideleteitem_impl(&i);
  }
  // Takes over the item: it is deleted in TearDown, so a test must not free it or pass it here
  // twice.
  zitem* keep(zitem* i) {
    items_.push_back(i);
    return i;
  }
  // Writes the items through the writer and gives the file's groups.
  std::vector<std::pair<int, std::string>> write(const std::vector<std::string>& layers,
                                                 const std::vector<const zitem*>& dims, float scale,
                                                 const std::vector<zitem*>& items, zdxfmaprec* map,
                                                 std::string* message = nullptr) {
    file_ = (dir_ / "W.DXF").string();
    // With the old file gone, the groups read back can only come from this call.
    fs::remove(file_);
    // Message codes are six characters with no terminator, so they are turned into strings with an
    // explicit length. Six blanks mean that nothing went wrong.
    char m[6];
    dxfoutopen(file_.c_str(), m);
    EXPECT_EQ(std::string(m, 6), "      ");
    dxfoutheader(layers, dims, &scale);
    // The items become the fixture's here, but those in dims do not; the caller has to see to
    // them.
    for (zitem* i : items) dxfoutitem(map, keep(i));
    // Closing also releases the defaults map and sets this pointer to null. The caller's own
    // pointer is a copy and is stale after write(), so it must be given a new map before it is
    // used again.
    dxfoutclose(&map, m);
    if (message != nullptr) *message = std::string(m, 6);
    EXPECT_EQ(map, nullptr);
    return groups(readfile(file_));
  }
  fs::path dir_;
  std::string file_;
  std::vector<zitem*> items_;
};

TEST_F(DxfOut, RecordsOfLinesArcsAndPoints) {
  const auto g = write({"S         "}, {}, 1.0f,
                       {line(0, 0, 100, 0, 1), line(5, 5, 5.004f, 5, 1), arc(0, 0, 10, 0, -1.5707964f, 2),
                        arc(50, 25, 15, 0, 6.2831855f, 3), line(0, 0, 0, 50, 15)},
                       nullptr);
  // A HEADER of the texts' code page alone, one layer, no dimension styles,
  // no blocks.
  ASSERT_GE(g.size(), 8u);
  // Index 0 is the SECTION record itself, so the section's name is at 1 and the header variable
  // with its value at 2 and 3.
  EXPECT_EQ(g[1].second, "HEADER");
  EXPECT_EQ(g[2].second, "$DWGCODEPAGE");
  EXPECT_EQ(g[3].second, "ANSI_936");
  EXPECT_EQ(g[4].second, "ENDSEC");
  EXPECT_EQ(count(g, 0, "LAYER"), 1);
  // The blanks that pad the section name to ten characters are not part of the layer name.
  EXPECT_EQ(after(g, "LAYER", 2), "S");
  EXPECT_EQ(count(g, 2, "DIMSTYLE"), 0);
  EXPECT_EQ(count(g, 0, "BLOCK"), 0);
  EXPECT_EQ(count(g, 0, "LINE"), 2);
  EXPECT_EQ(count(g, 0, "POINT"), 1);
  EXPECT_EQ(count(g, 0, "CIRCLE"), 1);
  // A DXF arc runs counter-clockwise from code 50 to code 51. This one turns clockwise from 0 to
  // -90 degrees, so its ends change places in the file.
  EXPECT_EQ(after(g, "ARC", 50), "-90.000000");
  EXPECT_EQ(after(g, "ARC", 51), "0.000000");
  EXPECT_EQ(after(g, "LINE", 11), "100.000000");
  // Without defaults codes above 14 are written as 20.
  EXPECT_EQ(after(g, "LINE", 62, 1), "20");
  EXPECT_EQ(after(g, "LINE", 6), "CONTINUOUS");
  EXPECT_EQ(g.back().second, "EOF");
  EXPECT_NE(readfile(file_).find("\r\n"), std::string::npos);
  if (haveezdxf()) {
    // Entities stand in the order of the items. The 0.004 long line has become a POINT and the arc
    // with a full turn a CIRCLE.
    EXPECT_EQ(ezdxfentities(file_), "LINE POINT ARC CIRCLE LINE");
  }

  // In inches; both lists empty: only the entities.
  const auto gi = write({}, {}, 25.4f, {line(0, 0, 25.4f, 0, 1)}, nullptr);
  EXPECT_EQ(gi.front().second, "SECTION");
  EXPECT_EQ(gi[1].second, "ENTITIES");
  // The scale is the number of millimetres in one output unit: 25.4 / 25.4 = 1.
  EXPECT_EQ(after(gi, "LINE", 11), "1.000000");
  EXPECT_EQ(after(gi, "LINE", 21), "0.000000");
}

TEST_F(DxfOut, DefaultsTextsAndDimensionStyles) {
  // "* *" / "* CONTINUOUS *" keeps code 15; a record for code 1 alone leaves
  // the others out.
  const std::string keep15 = "* *\n* CONTINUOUS *\n";
  zdxfmaprec* m = parsedxfoutdefaults(keep15.data(), keep15.size());
  const auto g = write({"WORK AREA "}, {}, 1.0f, {line(0, 0, 10, 0, 15)}, m);
  EXPECT_EQ(after(g, "LINE", 62), "15");
  // The trailing blank is dropped, while the blank between the words becomes an underscore.
  EXPECT_EQ(after(g, "LAYER", 2), "WORK_AREA");
  // In a defaults record the first line says what to match, code and layer; the second gives the
  // colour, line type and layer to write. A code 1 line comes out as 7, DASHED, on CUTS, and the
  // code 2 line matches nothing.
  const std::string only1 = "1 *\n7 DASHED CUTS\n";
  m = parsedxfoutdefaults(only1.data(), only1.size());
  const auto g1 = write({"S"}, {}, 1.0f, {line(0, 0, 10, 0, 1), line(0, 0, 10, 0, 2)}, m);
  EXPECT_EQ(count(g1, 0, "LINE"), 1);
  EXPECT_EQ(after(g1, "LINE", 62), "7");
  EXPECT_EQ(after(g1, "LINE", 6), "DASHED");
  EXPECT_EQ(after(g1, "LINE", 8), "CUTS");

  // Texts with the core's sequences.
  ztextitem* t = nullptr;
  zitem* ti = nullptr;
  allocitem(&ti, ITEM_TEXT);
  t = astext(ti);
  t->typecode = 1;
  t->cell.size = 3.0f;
  t->cell.height = 3.0f;
  t->cell.width = 10.0f;
  t->widthscale = 1.0f;
  makelongstr("90{o} +/-1 \"\"q\"\"", 17, &t->text);
  // Two dimensions of heights 3.0 and 3.004 share the first style.
  zitem* d1 = nullptr;
  zitem* d2 = nullptr;
  allocitem(&d1, ITEM_DIM1);
  allocitem(&d2, ITEM_DIM1);
  asdim(d1)->typecode = asdim(d2)->typecode = 1;
  asdim(d1)->cell.size = 3.0f;
  asdim(d2)->cell.size = 3.004f;
  asdim(d1)->pts.a = {0, 0};
  asdim(d1)->pts.b = {30, 0};
  // With the same end points, the two dimensions differ in text height alone.
  asdim(d2)->pts = asdim(d1)->pts;
  // The header builds its style list from d1, while the dimension written as an item is d2. It
  // must find d1's style although its height is 0.004 larger.
  const auto gt = write({"S"}, {d1}, 1.0f, {ti, d2}, nullptr);
  // write() keeps just the items it draws, so d1 has to be handed over for deletion here.
  items_.push_back(d1);
  // The skip of one is needed because another TEXT stands in the file before the first item.
  // Doubled quotes in the source come out as single ones.
  EXPECT_EQ(after(gt, "TEXT", 1, 1), "90%%d %%p1 \"q\"");
  EXPECT_EQ(count(gt, 2, "DIMSTYLE"), 1);
  EXPECT_EQ(count(gt, 0, "DIMENSION"), 1);
  EXPECT_EQ(after(gt, "DIMENSION", 3), "DIMSTYLE1");
  EXPECT_EQ(after(gt, "DIMENSION", 2), "*KM_Dims");
  // The block name appears twice: once apart from the dimension and once in the DIMENSION record
  // that refers to it.
  EXPECT_EQ(count(gt, 2, "*KM_Dims"), 2);

  // A text of 5094 characters is written whole, a longer one cut there.
  for (const int n : {5094, 6000}) {
    zitem* li = nullptr;
    allocitem(&li, ITEM_TEXT);
    astext(li)->typecode = 1;
    astext(li)->cell.size = 3.0f;
    astext(li)->widthscale = 1.0f;
    const std::string text(static_cast<size_t>(n), 'A');
    makelongstr(text.data(), n, &astext(li)->text);
    const auto gl = write({"S"}, {}, 1.0f, {li}, nullptr);
    EXPECT_EQ(after(gl, "TEXT", 1).size(), 5094u) << n;
  }
}

// A defaults record names a layer with "_" for its blanks; the section
// WORK AREA writes its items on WORK_AREA and that record takes them.
TEST_F(DxfOut, DefaultsNameLayersWithBlanksByUnderscores) {
  for (const char* defaults : {"1 WORK_AREA\n7 DASHED CUTS\n", "* WORK_AREA\n* * *\n"}) {
    zdxfmaprec* m = parsedxfoutdefaults(defaults, std::strlen(defaults));
    file_ = (dir_ / "L.DXF").string();
    fs::remove(file_);
    char msg[6];
    dxfoutopen(file_.c_str(), msg);
    const float scale = 1.0f;
    dxfoutheader({"WORK AREA"}, {}, &scale);
    // The layer set here holds for the items that follow, until it is set again.
    dxfsetlayer("WORK AREA");
    dxfoutitem(m, keep(line(0, 0, 10, 0, 1)));
    dxfsetlayer("OTHER");
    dxfoutitem(m, keep(line(0, 0, 10, 0, 1)));
    dxfoutclose(&m, msg);
    EXPECT_EQ(std::string(msg, 6), "      ");
    const auto g = groups(readfile(file_));
    // Neither defaults text has a record for a line on OTHER, so that line is left out and one
    // LINE remains.
    EXPECT_EQ(count(g, 0, "LINE"), 1) << defaults;
    // The first text gives a new layer name, CUTS. The second has "*" in that place, which keeps
    // the item's own layer.
    EXPECT_EQ(after(g, "LINE", 8), defaults[0] == '1' ? "CUTS" : "WORK_AREA") << defaults;
  }
}

// A layer named by a long title is held to 31 bytes at a whole character,
// alike in the layer table, on the entities and for a defaults record that
// names the whole title.
TEST_F(DxfOut, LongLayerNamesAreCutAtAWholeCharacterAlike) {
  // 30 letters, then a double-byte character (GBK "\xD6\xD0") and more.
  const std::string title = std::string(30, 'A') + "\xD6\xD0" + "TAIL";
  // The double-byte character would take bytes 31 and 32. A plain cut at 31 would leave half of
  // it, so the name ends after 30 bytes.
  const std::string want = std::string(30, 'A');
  const std::string defaults = "* " + title + "\n* * *\n";
  zdxfmaprec* m = parsedxfoutdefaults(defaults.c_str(), defaults.size());
  file_ = (dir_ / "T.DXF").string();
  fs::remove(file_);
  char msg[6];
  dxfoutopen(file_.c_str(), msg);
  const float scale = 1.0f;
  dxfoutheader({title}, {}, &scale);
  dxfsetlayer(title.c_str());
  dxfoutitem(m, keep(line(0, 0, 10, 0, 1)));
  dxfoutclose(&m, msg);
  EXPECT_EQ(std::string(msg, 6), "      ");
  const auto g = groups(readfile(file_));
  EXPECT_EQ(after(g, "LAYER", 2), want);
  // An item that no record matches is not written, so one LINE proves that the uncut name in the
  // defaults was matched to the layer.
  ASSERT_EQ(count(g, 0, "LINE"), 1);
  EXPECT_EQ(after(g, "LINE", 8), want);
  EXPECT_EQ(after(g, "LINE", 62), "1");
}

// A TEXT value holds none of the core's codes: each has its DXF form, a
// line break (one TEXT holds one line here) a blank.
TEST(DxfOutText, ValuesHoldNoCoreCodes) {
  // A sequence with no meaning, such as {x}, stays as it is, while the braces around a fraction
  // go. The last case holds a double-byte character that must pass unchanged; its literal is split
  // so that the C is not read as part of the hex escape.
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"90{o} +/-1", "90%%d %%p1"},
      {"L1{nl}L2", "L1 L2"},
      {"<{V}> {1 3/4} {x}", "<<>> 1 3/4 {x}"},
      {"\xA1\xE3" "C", "\xA1\xE3" "C"},
  };
  for (const auto& c : cases) EXPECT_EQ(dxftextconv(c.in, static_cast<int>(std::strlen(c.in))), c.out) << c.in;
}

TEST(VecOut, MessageCodesAndOpenFailures) {
  // 67 and 65 are the letters C and A. They are recorded in that order but reported as A, C, after
  // the leading X, with dashes in the unused places.
  resetoutputstate(127, 'X', 'E');
  recordoutputerror(67);
  recordoutputerror(65);
  char m[6];
  outputmessagecode(m);
  EXPECT_EQ(std::string(m, 6), "XAC---");
  dxfoutopen("/nonexistent-folder/x.dxf", m);
  EXPECT_EQ(std::string(m, 6), "XE----");
  zdxfmaprec* none = nullptr;
  // Closing after a failed open must cope with a null map and still report the failure of the
  // open.
  dxfoutclose(&none, m);
  EXPECT_EQ(std::string(m, 6), "XE----");
  // The prefix has 16 characters, which leaves 24 for the date text.
  EXPECT_EQ(creationdatetext(0).size() + std::strlen("%%CreationDate: "), 40u);
  char tag[8];
  dxfouttag(tag);
  EXPECT_STREQ(tag, "DXFOUTb");
}

TEST(OutputDefaults, FilesOfBothKinds) {
  // A pair with a missing word ends reading with what was read.
  const std::string d = "1 WORK_AREA\n3 HIDDEN OUT\n* *\n5\n";
  // The first record is complete. In the second, "* *" is followed by "5" with no line type or
  // layer, so the colour is taken and the line type stays "*".
  zdxfmaprec* m = parsedxfoutdefaults(d.data(), d.size());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->incode, 1);
  // The underscore of the file is read as a blank, so the map holds the name in the form a section
  // has.
  EXPECT_EQ(m->inlayer, "WORK AREA");
  EXPECT_EQ(m->colour, 3);
  EXPECT_EQ(m->linetype, "HIDDEN");
  EXPECT_EQ(m->outlayer, "OUT");
  ASSERT_NE(m->next, nullptr);
  EXPECT_EQ(m->next->colour, 5);
  EXPECT_EQ(m->next->linetype, "*");
  EXPECT_EQ(m->next->next, nullptr);
  // No dxfoutclose follows in this test, so the map is released here.
  freedxfmap(&m);
  // Damaged text: a 10 KB line, "nan", huge numbers.
  const std::string bad = std::string(10240, 'x') + "\nnan 99999999999\n1e30 *\n";
  m = parsedxfoutdefaults(bad.data(), bad.size());
  // Damaged input may give no map; the loop then does nothing. What counts is that names stay
  // within 1023 bytes.
  for (zdxfmaprec* r = m; r != nullptr; r = r->next) EXPECT_LE(r->inlayer.size(), 1023u);
  freedxfmap(&m);

  zepscolour* colours = nullptr;
  int n = 0;
  const std::string styles = "TABLE STYLES\n--\n 1 Cutting rule\n 2 Crease\n";
  // The message code is shared state in gwork, so an old message has to go before msgok() can
  // speak for this call.
  clearmsg();
  parsetablestyles(styles.data(), styles.size(), &colours, &n);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(n, 2);
  ASSERT_NE(colours, nullptr);
  // The parser puts "*" before the name, which makes "Cutting rule" 13 characters. The comparison
  // takes a fixed length and does not rely on a terminator.
  EXPECT_EQ(std::string(colours->name, 13), "*Cutting rule");
  EXPECT_EQ(colours->black, 100.0f);
  freeepscolours(&colours);
  const std::string toolong = "a\nb\n 1 " + std::string(20, 'N') + "\n 2 Next\n";
  parsetablestyles(toolong.data(), toolong.size(), &colours, &n);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UIVLNG");
  // One name that is too long discards the whole table, including the valid row after it.
  EXPECT_EQ(colours, nullptr);
  clearmsg();
}

// Runs commands on a document and examines the files that SAVE leaves. run() returns the
// six-character message code, blank on success. Bare names such as MAP or T.DXF are found because
// SetUp makes the test folder the working directory.
class DesignOutput : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    for (const char* name : {"AI3PROLOG", "AI3SETUP", "AI3TRAILER"})
      setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
    ASSERT_EQ(run("NEW A"), "      ");
    // The working directory belongs to the whole process, so it is remembered here and put back in
    // TearDown; later tests would otherwise start in this folder.
    cwd_ = fs::current_path();
    fs::current_path(dir_);
    // A defaults file is no export tuning: SAVe takes the core's writer.
    std::ofstream("MAP") << "* *\n* CONTINUOUS *\n";
  }
  void TearDown() override {
    fs::current_path(cwd_);
    CmdDocTest::TearDown();
  }
  // Has the program's own reader load the file, measure the filled area and leave it in the
  // document variable A, from which it is fetched. The file name is relative to the working
  // directory.
  float area(const std::string& file) {
    float a = -1;
    EXPECT_EQ(run("AREA FILL FILE " + file + " VARIABLE A"), "      ");
    getrealvarbyname(&doc_, "A", &a);
    return a;
  }
  fs::path cwd_;
};

// The width factor basis counts the text's character spacing and slant.
TEST_F(DesignOutput, TheTextWidthBasisCountsSpacingAndSlant) {
  // Run for its side effect: it enters the font in the document, so that the loop below can find a
  // font number for the item built by hand.
  ASSERT_EQ(run("TEXT 'A' POSITION 5,5 SIZE 3 FONT 'TTF R' 'DejaVu Sans'"), "      ");
  int16_t fontnum = -1;
  for (int16_t k = 0; k < 2000 && fontnum < 0; ++k)
    if (getfont(&doc_, k) != nullptr) fontnum = k;
  // Drops whatever message the probing of font numbers left behind.
  clearmsg();
  ASSERT_GE(fontnum, 0);
  zitem* ti = nullptr;
  allocitem(&ti, ITEM_TEXT);
  ztextitem* t = astext(ti);
  t->typecode = fontnum;
  t->cell.size = 3.0f;
  t->widthscale = 1.0f;
  const float plain = dxftextwidth(&doc_, ti);
  ASSERT_GT(plain, 0.0f);
  t->expand = 0.2f;
  const float spaced = dxftextwidth(&doc_, ti);
  // Spacing of 0.2 over 20 gaps at size 3, divided by 21.41, comes to about 0.56. Half of that is
  // enough to pass, so the test does not hang on exact rounding.
  EXPECT_GT(spaced, plain + 0.5f * 0.2f * 20 * 3.0f / 21.41f) << "twenty gaps between 21 characters";
  // Spacing goes back to zero so that the slant is measured alone. It adds 3 * tan(0.3) / 21.41,
  // about 0.0433.
  t->expand = 0.0f;
  t->cell.slant = 0.3f;
  EXPECT_NEAR(dxftextwidth(&doc_, ti), plain + 3.0f * std::tan(0.3f) / 21.41f, 1e-4f);
  // The item was never put into the document, so the test deletes it.
  ideleteitem_impl(&ti);
  clearmsg();
}

TEST_F(DesignOutput, DxfOfADesignReadBack) {
  ASSERT_EQ(run("RECT FROM 0,0 TO 100,50"), "      ");
  ASSERT_EQ(run("ARC CENTER 50,25 RADIUS 15"), "      ");
  ASSERT_EQ(run("FROM 0,60 TO 30,60 TYPE 99"), "      ");
  ASSERT_EQ(run("FROM 0,70 TO 0.003,70"), "      ");
  ASSERT_EQ(run("TEXT 'A {o}' POSITION 5,5 SIZE 3"), "      ");
  const std::string file = path("T.DXF");
  ASSERT_EQ(run("SAVE '" + file + "' DXF TUNE MAP"), "      ");
  const auto g = groups(readfile(file));
  EXPECT_EQ(count(g, 0, "LAYER"), 1);
  EXPECT_EQ(after(g, "LAYER", 2), "0");
  // Neither the rule-99 line nor the line shorter than 0.005 is written.
  EXPECT_EQ(count(g, 0, "LINE"), 4);
  EXPECT_EQ(count(g, 0, "POINT"), 0);
  EXPECT_EQ(count(g, 0, "CIRCLE"), 1);
  EXPECT_EQ(count(g, 0, "TEXT"), 1);
  EXPECT_EQ(after(g, "TEXT", 1), "A %%d");
  EXPECT_EQ(after(g, "CIRCLE", 40), "15.000000");
  // The area is that of the rectangle, 100 x 50; the circle inside does not lessen it.
  EXPECT_NEAR(area("T.DXF"), 5000.0f, 0.05f);
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(file), "LINE LINE LINE LINE CIRCLE TEXT") << file;
  }

  const std::string inch = path("I.DXF");
  ASSERT_EQ(run("SAVE '" + inch + "' DXF TUNE MAP INCH"), "      ");
  const auto gi = groups(readfile(inch));
  // 15 mm / 25.4 = 0.590551 inches.
  EXPECT_EQ(after(gi, "CIRCLE", 40), "0.590551");
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(inch), "LINE LINE LINE LINE CIRCLE TEXT");
  }
}

// The from-point lands on the position only in a stretched output.
TEST_F(DesignOutput, OnlyAStretchedOutputIsPlacedByItsPosition) {
  ASSERT_EQ(run("ARC CENTER 50,25 RADIUS 15"), "      ");
  const std::string plain = path("P.DXF"), stretched = path("S.DXF");
  ASSERT_EQ(run("SAVE '" + plain + "' DXF TUNE MAP FROM 0,0 POSITION 10,20"), "      ");
  EXPECT_EQ(after(groups(readfile(plain)), "CIRCLE", 10), "50.000000");
  ASSERT_EQ(run("SAVE '" + stretched + "' DXF TUNE MAP STRETCH 2 2 FROM 0,0 POSITION 10,20"), "      ");
  const auto g = groups(readfile(stretched));
  // Stretching by 2 about 0,0 moves the centre from 50,25 to 100,50; the position 10,20 is then
  // added, giving 110,70.
  EXPECT_EQ(after(g, "CIRCLE", 10), "110.000000");
  EXPECT_EQ(after(g, "CIRCLE", 20), "70.000000");
}

// A text of three lines is three TEXTs, one below the other, each with its
// own line in DXF's forms.
TEST_F(DesignOutput, DxfTextsLineByLine) {
  ASSERT_EQ(run("TEXT 'One{nl}90{o} +/-1{nl}<{V}>' POSITION 10,20 SIZE 3"), "      ");
  const std::string file = path("L.DXF");
  ASSERT_EQ(run("SAVE '" + file + "' DXF TUNE MAP"), "      ");
  const auto g = groups(readfile(file));
  ASSERT_EQ(count(g, 0, "TEXT"), 3);
  EXPECT_EQ(after(g, "TEXT", 1, 0), "One");
  EXPECT_EQ(after(g, "TEXT", 1, 1), "90%%d %%p1");
  EXPECT_EQ(after(g, "TEXT", 1, 2), "<<>>");
  const float y0 = std::stof(after(g, "TEXT", 20, 0)), y1 = std::stof(after(g, "TEXT", 20, 1)),
              y2 = std::stof(after(g, "TEXT", 20, 2));
  EXPECT_GT(y0, y1);
  // Equal steps show that the same line spacing is used twice, without fixing its size.
  EXPECT_NEAR(y0 - y1, y1 - y2, 0.01f);
  EXPECT_EQ(after(g, "TEXT", 10, 0), after(g, "TEXT", 10, 2));
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(file), "TEXT TEXT TEXT") << file;
  }
}

TEST_F(DesignOutput, DimensionsAsDimensionsOrPlainItems) {
  ASSERT_EQ(run("FROM 0,0 TO 30,0"), "      ");
  ASSERT_EQ(run("DISTANCE (0,0) (30,0) AT 0"), "      ");
  const std::string plain = path("P.DXF");
  ASSERT_EQ(run("SAVE '" + plain + "' DXF TUNE MAP"), "      ");
  const auto gp = groups(readfile(plain));
  EXPECT_EQ(count(gp, 0, "DIMENSION"), 0);
  EXPECT_EQ(count(gp, 2, "DIMSTYLE"), 0);
  // The design has one drawn line, so further LINEs come from the dimension taken apart.
  EXPECT_GE(count(gp, 0, "LINE"), 2);
  EXPECT_EQ(after(gp, "LINE", 62, 1), "20");
  const std::string dims = path("D.DXF");
  ASSERT_EQ(run("SAVE '" + dims + "' DXF TUNE MAP DIMENSION"), "      ");
  const auto gd = groups(readfile(dims));
  EXPECT_EQ(count(gd, 0, "DIMENSION"), 1);
  EXPECT_EQ(count(gd, 0, "DIMSTYLE"), 1);
  // As a DIMENSION record the dimension adds no LINE, and the drawn line is the one left.
  EXPECT_EQ(count(gd, 0, "LINE"), 1);
  // Our reader takes both back.
  EXPECT_EQ(run("AREA FILL FILE D.DXF VARIABLE A"), "      ");
  EXPECT_EQ(run("AREA FILL FILE P.DXF VARIABLE A"), "      ");
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(plain).find("ERROR"), std::string::npos) << ezdxfentities(plain);
    EXPECT_EQ(ezdxfentities(dims).find("ERROR"), std::string::npos) << ezdxfentities(dims);
  }
}

TEST_F(DesignOutput, OverlayLayerNames) {
  ASSERT_EQ(settextvarbyname(&doc_, "O2N$", "CUT/CREASE"), 1);
  // The variable O2N$ supplies the name for section O2, with the slash replaced. O3 has no such
  // variable set here and keeps its own name without padding.
  EXPECT_EQ(dxflayername(&doc_, "O2        "), "CUT_CREASE");
  EXPECT_EQ(dxflayername(&doc_, "O3        "), "O3");
  EXPECT_EQ(dxflayername(&doc_, "S 1       "), "0");
  // The blank survives at this stage; the underscore is put in when the layer is written.
  EXPECT_EQ(dxflayername(&doc_, "WORK AREA "), "WORK AREA");
  clearmsg();
}

TEST_F(DesignOutput, EpsfDocument) {
  ASSERT_EQ(run("RECT FROM 0,0 TO 100,50"), "      ");
  const std::string file = path("T.EPS");
  ASSERT_EQ(run("SAVE '" + file + "' EPSF"), "      ");
  const std::string e = readfile(file);
  EXPECT_EQ(e.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_EQ(lines(e, "%%Creator: Adobe Illustrator 3.2"), 1);
  // 100 mm is 283.46 points and 50 mm is 141.73. The box has whole numbers that lie outside the
  // drawing on each side.
  EXPECT_EQ(lines(e, "%%BoundingBox: -1 -1 284 143"), 1);
  EXPECT_EQ(lines(e, "%%DocumentProcessColors: Black"), 1);
  EXPECT_EQ(lines(e, "%AI3_ColorUsage: Black&White"), 1);
  EXPECT_EQ(lines(e, "%%EndProlog"), 1);
  // One stroke operator means that the rectangle's four sides are drawn as a single path.
  EXPECT_EQ(lines(e, "S"), 1);
  if (std::system("command -v gs >/dev/null 2>&1") == 0) {
    const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + file + "' >'" + file +
                            ".log' 2>&1";
    // The nullpage device runs the whole file without making an image, so the exit status tells
    // whether the PostScript is valid. The log is added to the message on failure.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << readfile(file + ".log");
  }
  const std::string eight = path("E8.EPS");
  ASSERT_EQ(run("SAVE '" + eight + "' EPSF 8"), "      ");
  EXPECT_EQ(lines(readfile(eight), "%%Creator: Adobe Illustrator 8.0"), 1);
}

// An empty colour section opens no group: it and what lies below it are
// passed over; a colour section with a line is one group.
TEST_F(DesignOutput, EpsfEmptySectionsArePassedOver) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0 TYPE 1"), "      ");
  for (int k : {0, 1}) {
    zitemtree* s = newnamedtreenode("C");
    addsectionnode(s, k == 0 ? "C1        " : "C2        ", 500 + k, doc_.rootsection);
    s->header->classcode = 1005;
    s->header->stroke = 1;
    s->header->strokewidth = 0.35f;
    // C1 stays empty and C2 gets a line. With the rule-type layer of the first line that makes two
    // groups; C1 must not add a third.
    if (k == 1) additemnode(&doc_, newlinexy(0, 5, 10, 5), s, nullptr);
  }
  const std::string file = path("C.EPS");
  ASSERT_EQ(run("SAVE '" + file + "' EPSF"), "      ");
  const std::string e = readfile(file);
  // The rule-type layer of the first line, and the colour section with its
  // line.
  EXPECT_EQ(lines(e, "u"), 2) << e;
  // As many groups are closed as are opened; an unbalanced count would spoil the nesting.
  EXPECT_EQ(lines(e, "U"), 2) << e;
}

TEST_F(DesignOutput, EpsfRuleTypeLayers) {
  // Rule types 1 then 2: two rule-type layers, the second dashed.
  ASSERT_EQ(run("FROM 0,0 TO 10,0 TYPE 1"), "      ");
  ASSERT_EQ(run("FROM 10,0 TO 20,0 TYPE 2"), "      ");
  const std::string two = path("L.EPS");
  ASSERT_EQ(run("SAVE '" + two + "' EPSF"), "      ");
  const std::string l = readfile(two);
  EXPECT_EQ(lines(l, "u"), 2) << l;
  EXPECT_EQ(lines(l, "[ 5 2 1 2 ]0 d"), 1) << l;

  // A long text: its first 200 characters.
  ASSERT_EQ(run("TEXT '" + std::string(250, 'A') + "' POSITION 5,5 SIZE 3"), "      ");
  const std::string texts = path("X.EPS");
  ASSERT_EQ(run("SAVE '" + texts + "' EPSF"), "      ");
  // The closing bracket belongs to the compared line, so a text cut at 201 characters or left
  // whole would not match.
  EXPECT_EQ(lines(readfile(texts), "(" + std::string(200, 'A') + ") Tx"), 1);
}

}  // namespace

namespace {

// The header declares the fonts the texts use, and each text names its own.
TEST_F(DesignOutput, EpsfTextsNameTheirDeclaredFonts) {
  ASSERT_EQ(run("TEXT 'abc' POSITION 10,10 SIZE 5 FONT 'TTF B' 'DejaVu Serif'"), "      ");
  const std::string file = path("F.EPS");
  ASSERT_EQ(run("SAVE '" + file + "' EPSF"), "      ");
  const std::string e = readfile(file);
  EXPECT_EQ(lines(e, "%%DocumentFonts: DejaVu-Serif-Bold"), 1) << e;
  EXPECT_EQ(lines(e, "[/_DejaVu-Serif-Bold/DejaVu-Serif-Bold 0 0 1 TZ"), 1) << e;
  // The operand is not the 14.173 points that 5 mm comes to, but 19.685, which is 14.173 / 0.72.
  EXPECT_NE(e.find("/_DejaVu-Serif-Bold 19.685 Tf\n"), std::string::npos) << e;
  EXPECT_EQ(e.find("/_Korvid"), std::string::npos) << e;
}

// Damaged items give a valid file or "UIFWRT", never a crash or a number
// no reader takes.
TEST_F(DesignOutput, DamagedItemsStillGiveValidFiles) {
  // No drawing command has run yet, so the document may have no root section, and the items added
  // below need one.
  if (doc_.rootsection == nullptr) doc_.rootsection = newnamedtreenode("");
  auto add = [&](zlineitem* l) {
    l->typecode = 1;
    additemnode(&doc_, l, doc_.rootsection, nullptr);
  };
  add(newlinexy(0, 0, 10, 0));
  add(newlinexy(NAN, 0, 10, 0));
  add(newlinexy(0, 0, 1e30f, 1e30f));
  // An arc with radius 0 and equal ends, yet a sweep of 1: its length is zero, so a division by it
  // must not reach the file.
  zlineitem* dot = newlinexy(5, 5, 5, 5);
  dot->geom.radius = 0;
  dot->geom.centrex = dot->geom.centrey = 5;
  dot->geom.sweep = 1;
  add(dot);
  ASSERT_EQ(run("TEXT '' POSITION 5,5 SIZE 3"), "      ");
  // Each string holds the file name, the closing quote and the options. The name is its first five
  // characters, which substr takes out again below.
  for (const char* what : {"D.DXF' DXF TUNE MAP", "D.EPS' EPSF"}) {
    const std::string text = std::string("SAVE '") + path("") + what;
    const std::string code = run(text);
    const std::string file = path(std::string(what).substr(0, 5));
    ASSERT_TRUE(code == "      " || code == "UIFWRT") << code << " " << text;
    if (code == "UIFWRT") {
      // A refused save must leave no partial file behind.
      EXPECT_FALSE(fs::exists(file));
      continue;
    }
    const std::string body = readfile(file);
    // printf writes such values as "nan" and "inf", which neither format can read as numbers.
    EXPECT_EQ(body.find("nan"), std::string::npos) << what;
    EXPECT_EQ(body.find("inf"), std::string::npos) << what;
    // The last letter tells the two files apart: F for D.DXF, S for D.EPS.
    if (file.back() == 'F' && haveezdxf()) {
      EXPECT_EQ(ezdxfentities(file).find("ERROR"), std::string::npos);
    }
    if (file.back() == 'S' && std::system("command -v gs >/dev/null 2>&1") == 0) {
      const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + file + "' >/dev/null 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
  }
}

}  // namespace

namespace {

// The exchange writer's kinds by number: 6 is Illustrator 8 also without an
// EPSF keyword; a number of no kind writes nothing.
TEST_F(DesignOutput, ExchangeKindsByNumber) {
  ASSERT_EQ(run("RECT FROM 0,0 TO 100,50"), "      ");
  for (const char* name : {"AI8LAYERPROLOG"})
    setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
  zenviron env;
  initenviron(&doc_, doc_.rootsection, &env);
  ztransform_tag t = {0, 0, 1, 0, 0, 1};
  const std::string eight = path("K6.AI");
  // Kind 6 is passed with empty option texts, so the Illustrator 8 header can come from the number
  // alone.
  EXPECT_EQ(writeexchangefile(&env, eight.c_str(), "", "", 6, false, &t, "", false), 1);
  EXPECT_EQ(lines(readfile(eight), "%%Creator: Adobe Illustrator 8.0"), 1);
  const std::string none = path("K9.X");
  // The result is -1 for an unknown kind, against 1 for a file written.
  EXPECT_EQ(writeexchangefile(&env, none.c_str(), "", "", 9, false, &t, "", false), -1);
  EXPECT_FALSE(fs::exists(none));
  clearmsg();
}

}  // namespace
