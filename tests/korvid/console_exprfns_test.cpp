// Expression functions on the items of an opened design, run by the korvid
// console from command files: the console's view works from the design's
// top section, so references, item walks and handles answer as in a design
// window. Each command file fails (an undefined name) unless every value is
// what it should be.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

namespace fs = std::filesystem;

// Builds a small design in memory through the model calls, saves it, and starts the console as a
// separate process on the saved file and a generated command file. Tests add their items to doc_
// first, gather statements from check() and fails() with append(), and call run() last, because
// the console sees just what was saved. The verdict comes back as the exit status, with the
// console's standard error kept in err_ for the failure text. The current document is shared by
// the whole process, so the fixture swaps its own in and puts the former one back.
class ConsoleExprFns : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's files.
    dir_ = fs::path(::testing::TempDir()) / ("korvidexprfns_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    saved_ = getcurdoc();
    doc_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc_);
    doc_->loaded = 1;
    zitem* rootitem = newsectionitem();
    // Section names are ten characters padded with blanks, so the root's blank name is ten spaces
    // and not an empty string.
    std::memset(assection(rootitem)->name, ' ', 10);
    doc_->rootsection = makeitemnode(doc_, &rootitem);
    initenviron(doc_, doc_->rootsection, &doc_->workenv);
    setcurdoc(doc_);
  }
  void TearDown() override {
    // The former document becomes current again before doc_ is freed, so the current document
    // never points at released memory.
    setcurdoc(saved_);
    freedoc(doc_);
    std::free(doc_);
    clearmsg();
    fs::remove_all(dir_);
  }

  // The name may have at most ten characters, since the copy into the blank-padded field has no
  // bound of its own. The number counts hundredths: 5 is the item written (0.05) in a command
  // file. The returned node is what line() and arc() take as their section.
  zitemtree* section(zitemtree* parent, const char* name, int number) {
    zitem* s = newsectionitem();
    zsectionitem* sec = assection(s);
    std::memset(sec->name, ' ', 10);
    std::memcpy(sec->name, name, std::strlen(name));
    sec->itemnum = static_cast<uint16_t>(number);
    // Each pair starts with the huge positive value and then the huge negative one, an inverted
    // range that stands for an extent with nothing in it.
    sec->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    zitemtree* node = nullptr;
    additemnode(doc_, s, parent, &node);
    if (node != nullptr && node->header != nullptr) node->header->parentnode = parent;
    return node;
  }
  // A straight line, or with a sweep an arc about (cx, cy) of radius r.
  void line(zitemtree* sec, int number, float x1, float y1, float x2, float y2) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_LINE);
    zlineitem* l = asline(it);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = 1;
    l->pointage = 2;
    // A straight line is marked by radius -1, with centre and sweep left at zero. The length is
    // stored along with the end points and has to agree with them.
    l->geom = zgeomline{std::hypot(x2 - x1, y2 - y1), -1.0f, x1, y1, x2, y2, 0, 0, 0};
    additemnode(doc_, it, sec, nullptr);
  }
  void arc(zitemtree* sec, int number, float cx, float cy, float r, float a0, float sweep) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_LINE);
    zlineitem* l = asline(it);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = 1;
    // Angles are in radians and a negative sweep runs clockwise, while the stored length stays
    // positive. With centre (0,0), r 10, a0 0 and sweep -1, the length is 10, the start (10,0) and
    // the end about (5.40,-8.41).
    l->geom = zgeomline{r * std::fabs(sweep), r, cx + r * std::cos(a0), cy + r * std::sin(a0),
                        cx + r * std::cos(a0 + sweep), cy + r * std::sin(a0 + sweep), cx, cy, sweep};
    additemnode(doc_, it, sec, nullptr);
  }

  // Saves the design, runs the command file on it and returns the status.
  int run(const std::vector<std::string>& lines, const char* options = "") {
    const std::string design = (dir_ / "DESIGN.QRD").string();
    // Clearing first means that a message code printed for a failed save comes from this save.
    clearmsg();
    EXPECT_EQ(savedesignfile(doc_, design.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
    std::ofstream f(dir_ / "check.cmd");
    for (const std::string& l : lines) f << l << "\n";
    // Closing flushes the lines to disk; the console could otherwise read a file cut short.
    f.close();
    // The options stay unquoted so that they can be several words or none. Input comes from
    // /dev/null, so the console cannot wait for typing.
    const std::string cmd = "'" + std::string(QB_KORVID_PROGRAM) + "' " + options + " --open '" + design +
                            "' '" + (dir_ / "check.cmd").string() + "' >'" + (dir_ / "out").string() +
                            "' 2>'" + (dir_ / "err").string() + "' </dev/null";
    const int st = std::system(cmd.c_str());
    std::ifstream e(dir_ / "err");
    std::stringstream s;
    s << e.rdbuf();
    err_ = s.str();
    // A console ended by a signal gives -1, which no normal exit status can equal.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  // A check: the condition must hold.
  static std::vector<std::string> check(const std::string& condition) {
    // The brackets put the whole condition under NOT, also when it joins several parts with AND.
    return {"IF NOT (" + condition + ")", "  SET FAIL = ZZQ", "ENDIF"};
  }
  // A statement that must fail with the code.
  static std::vector<std::string> fails(const std::string& statement, const char* code) {
    // OK is reset each time because one command file holds many of these blocks. If the statement
    // succeeds, the RECOVER part is not run, OK stays 0 and the last IF fails the file.
    return {"SET OK = 0", std::string("TRY ") + code, "  " + statement, "RECOVER", "  SET OK = 1", "ENDTRY",
            "IF OK<>1", "  SET FAIL = ZZQ", "ENDIF"};
  }
  static void append(std::vector<std::string>* to, const std::vector<std::string>& lines) {
    to->insert(to->end(), lines.begin(), lines.end());
  }

  fs::path dir_;
  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saved_ = nullptr;
  std::string err_;
};

TEST_F(ConsoleExprFns, AttributesInAnInchDesign) {
  // Coordinates are stored in millimetres and 25.4 of them make one inch, so the line below, 25.4
  // long, must report a length of 1.
  doc_->unitscale = 25.4f;
  doc_->savedunitscale = 25.4f;
  line(doc_->rootsection, 1, 0, 0, 25.4f, 0);
  arc(doc_->rootsection, 2, 0, 0, 10, 0, -1.0f);
  std::vector<std::string> f;
  append(&f, check("XORD(STArt((0.01)))=0 AND YORD(STArt((0.01)))=0"));
  append(&f, check("XORD(END((0.01)))=1 AND YORD(END((0.01)))=0"));
  append(&f, check("LENgth((0.01))=1 AND AT((0.01))=0"));
  // The clockwise arc reports a negative radius, -10/25.4 or about -0.394, so adding 10/25.4 must
  // give nearly zero.
  append(&f, check("ABSolute(RADius((0.02))+10/25.4)<0.001"));
  append(&f, fails("SET R = RADius((0.01))", "UILARC"));
  EXPECT_EQ(run(f, "--inch"), 0) << err_;
}

TEST_F(ConsoleExprFns, ItemsOfAMetricDesign) {
  zitemtree* r = doc_->rootsection;
  line(r, 1, 0, 0, 10, 0);
  arc(r, 2, 1, 1, 1, 3.14159265f, 3.14159265f / 2);  // a 90-degree fillet from (0,1) to (1,0)
  arc(r, 4, 0, 0, 2, 0, 2 * 3.14159265f);             // a circle of radius 2
  section(r, "S", 5);
  zitemtree* l1 = section(r, "L1", 100);
  // The gaps in the numbers 1, 3 and 8 matter: NEXt from 0.03 must skip to 0.08, and from 0.08 it
  // has nowhere to go.
  line(l1, 1, 0, 0, 1, 0);
  line(l1, 3, 0, 0, 1, 0);
  line(l1, 8, 0, 0, 1, 0);
  std::vector<std::string> f;
  // Walks from the console's view: relative paths from the top section.
  append(&f, {"SET T$ = NEXt((L1,0.03))"});
  append(&f, check("COMpare(T$,'(L1,0.08)')=1"));
  append(&f, fails("SET T$ = NEXt((L1,0.08))", "UILNXT"));
  append(&f, check("SECEXISTs(L9)=0 AND SECEXISTs(L1)=1"));
  append(&f, {"SET T$ = ITEMTYPE('(0.01)')"});
  append(&f, check("COMpare(T$,'LINE')=1"));
  append(&f, fails("SET T$ = ITEMTYPE('(:L1,0.05')", "UIDCLO"));
  append(&f, fails("SET T$ = ITEMTYPE('()')", "UIDMIS"));
  // L1 has no item 0.05; the number is taken from the text of the reference.
  append(&f, check("INUMBER('(:L1,0.05)')=0.05"));
  append(&f, {"SET T$ = ISECNAME('(:L1,0.05)')"});
  append(&f, check("COMpare(T$,':L1')=1"));
  append(&f, fails("SET V = VALue((0.01))", "UILTXT"));
  append(&f, fails("SET T$ = FILENAMe((0.01))", "UILSEC"));
  append(&f, fails("SET T$ = FILENAMe((0.05))", "UILFIL"));
  // Constructions on the items.
  append(&f, check("XORD(MIDOFFSET((0.01),1))=5 AND YORD(MIDOFFSET((0.01),1))=-1"));
  append(&f, check("XORD(DIVide((0.01),0.25))=2.5 AND YORD(DIVide((0.01),0.25))=0"));
  // The tangents at the fillet's ends (0,1) and (1,0) meet at the origin, the corner it rounds
  // off.
  append(&f, check("ABSolute(XORD(CORner((0.02))))<0.001 AND ABSolute(YORD(CORner((0.02))))<0.001"));
  append(&f, check("ABSolute(XORD(CORner((0.03)))-1)<0.001 AND ABSolute(YORD(CORner((0.03))))<0.001"));
  append(&f, check("ABSolute(XORD(RADIAL((0.04),TOP)))<0.001 AND ABSolute(YORD(RADIAL((0.04),TOP))-2)<0.001"));
  // The line runs from (0,0) to (1,0). OFFset measures square to the line extended, giving 1;
  // OFFSET2 measures to the nearer end, the root of 4*4+1*1 or 4.1231, and gives it a minus sign.
  append(&f, check("OFFset((5,1),(L1,0.01))=1 AND ABSolute(OFFSET2((5,1),(L1,0.01))+4.1231)<0.001"));
  // Line and circle together span x from -2 to 10 and y from -2 to 2, and handle 3 is the upper
  // right corner of that box.
  append(&f, check("XORD(HANDLE('(0.01) (0.04)',3))=10 AND YORD(HANDLE('(0.01) (0.04)',3))=2"));
  // No item 0.07 exists, and the handle then comes out as (0,0) without an error.
  append(&f, check("XORD(HANDLE('(0.07)',3))=0 AND YORD(HANDLE('(0.07)',3))=0"));
  append(&f, fails("SET X = XORD(HANDLEPT((:L1,0.05),0))", "UIDINV"));
  EXPECT_EQ(run(f), 0) << err_;
}

}  // namespace
