// The SAVe verb: names that exist, the document's own file replaced in one
// step, old-format sizes, one-ups in the same file, a save of several
// designs that fails part way, and the paste save.
#include "buildpaths.h"
#include "core/cmds/savecmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/func/externalfiles.h"
#include "core/graphics/images.h"
#include "core/lang/engineutil.h"
#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/pastebuffer.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/oldwswrite.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/channels.h"
#include "korvid/settings.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

namespace fs = std::filesystem;

std::string readfile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class SaveCmd : public CmdDocTest {
 protected:
  // Settings named by earlier tests (prologue files, record definitions)
  // would let writers find files these cases expect to be missing.
  void SetUp() override {
    clearsettingoverrides();
    CmdDocTest::SetUp();
    ASSERT_EQ(run("NEW A"), "      ");
    setrealvarbyname(&doc_, "ZW", 7.0f);
  }
  void TearDown() override {
    CmdDocTest::TearDown();
    clearsettingoverrides();
  }
  // Files of the test folder other than the named ones (temporaries).
  int strayfiles(std::initializer_list<std::string> known) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
      bool listed = false;
      for (const std::string& k : known) listed = listed || e.path().filename() == k;
      if (!listed) ++n;
    }
    return n;
  }
  // Restores a file into a fresh document: its embedded count, or -1.
  int restoredcount(const std::string& file, float* zw = nullptr) {
    zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(d);
    const int r = restoredesignfile(d, file.c_str());
    const int n = r == 1 ? countembeddeddocs(d) - 1 : -1;
    if (zw != nullptr) getrealvarbyname(d, "ZW", zw);
    clearmsg();
    freedoc(d);
    std::free(d);
    setcurdoc(&doc_);
    return n;
  }
  zdoc_tag* oneup(const char* name) {
    zdoc_tag* e = addembeddoc(&doc_, name);
    e->rootsection = newnamedtreenode("");
    e->loaded = 1;
    return e;
  }
};

// The front end's own file, in memory.
std::vector<char> gfrontfile;
long gfrontat = 0;
int frontread(int32_t, int32_t, char* buffer, int count) {
  int n = 0;
  for (; n < count && gfrontat + n < static_cast<long>(gfrontfile.size()); ++n) buffer[n] = gfrontfile[gfrontat + n];
  gfrontat += n;
  return n;
}
int frontwrite(int32_t, int32_t, const char* bytes, int count) {
  if (gfrontfile.size() < static_cast<size_t>(gfrontat + count)) gfrontfile.resize(static_cast<size_t>(gfrontat + count));
  std::memcpy(gfrontfile.data() + gfrontat, bytes, static_cast<size_t>(count));
  gfrontat += count;
  return count;
}
int frontseek(int32_t, int32_t, int32_t position, int origin) {
  gfrontat = origin == 2 ? static_cast<long>(gfrontfile.size()) + position : position < 0 ? 0 : position;
  return 0;
}
const zfileiofns_tag kFrontFile = {frontread, frontwrite, frontseek};

TEST_F(SaveCmd, NamesAndWriters) {
  const std::string there = path("THERE.QRD");
  std::ofstream(there) << "old";
  const struct {
    std::string text;
    const char* code;
  } cases[] = {
      {"SAVE '" + there + "'", "UFAEXT"},
      {"SAVE '" + path("N1.QRD") + "' OLD 12", "UIFSIZ"},
      {"SAVE '" + path("N3.PDF") + "' PDF", "PDFINT"},
      // Without its prologue files the EPSF output writes nothing.
      {"SAVE '" + path("N4.EPS") + "' EPSF", "OB----"},
      {"SAVE '" + path("N5.DS3") + "' DDES3", "      "},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text), c.code) << c.text;
  EXPECT_EQ(readfile(there), "old");
  EXPECT_EQ(strayfiles({"THERE.QRD", "N5.DS3"}), 0);

  setsettingoverride("RECDEFS", QB_DATA_DIR "/recdefs.bin");
  const std::string old = path("OLD.WS");
  EXPECT_EQ(run("SAVE '" + old + "' OLD"), "      ");
  EXPECT_EQ(doc_.oldformatsize, 240);
  EXPECT_TRUE(fs::exists(old));
  // The document keeps its name unless UPDate is given.
  EXPECT_STREQ(doc_.docfilename, "");
  const std::string upd = path("UPD.QRD");
  EXPECT_EQ(run("SAVE '" + upd + "' UPDATE"), "      ");
  EXPECT_EQ(std::string(doc_.docfilename), upd);
}

TEST_F(SaveCmd, AnOldFormatSaveThatLeftSomethingOutStillTakesTheName) {
  setsettingoverride("RECDEFS", QB_DATA_DIR "/recdefs.bin");
  // A value the old format cannot encode: left out, with the warning.
  setrealvarbyname(&doc_, "BIG", 2e10f);
  const std::string old = path("WARN.WS");
  run("SAVE '" + old + "' OLD UPDATE");
  EXPECT_EQ(oldleftout().bigreals, 1);
  EXPECT_TRUE(fs::exists(old));
  EXPECT_EQ(doc_.fileformat, 2);
  EXPECT_EQ(std::string(doc_.docfilename), old);
}

TEST_F(SaveCmd, OwnFileIsReplacedThroughATemporaryFile) {
  const std::string own = path("OWN.QRD");
  std::ofstream(own) << "previous contents";
  std::snprintf(doc_.docfilename, sizeof doc_.docfilename, "%s", own.c_str());
  EXPECT_EQ(run("SAVE"), "      ");
  float zw = 0;
  EXPECT_EQ(restoredcount(own, &zw), 0);
  EXPECT_EQ(zw, 7.0f);
  EXPECT_EQ(strayfiles({"OWN.QRD"}), 0);
}

TEST_F(SaveCmd, OneUpsGoIntoTheSameFile) {
  oneup("UP1.QRD");
  oneup("UP2.QRD");
  const std::string file = path("LAY.MFG");
  EXPECT_EQ(run("SAVE '" + file + "' LAYOUT"), "      ");
  EXPECT_EQ(restoredcount(file), 2);
  EXPECT_EQ(strayfiles({"LAY.MFG"}), 0);
  // Without LAYOUT (and no has-embedded mark) only the document is saved.
  const std::string alone = path("ALONE.QRD");
  EXPECT_EQ(run("SAVE '" + alone + "'"), "      ");
  EXPECT_EQ(restoredcount(alone), 0);
}

// The window front end that has set its file functions gets the save in
// its own file, with the one-ups, whatever the command asks; the named file
// stays untouched.
TEST_F(SaveCmd, CollectedSavesGoToTheFrontEndsFile) {
  oneup("UP1.QRD");
  const std::string file = path("FRONT.MFG");
  std::snprintf(doc_.docfilename, sizeof doc_.docfilename, "%s", file.c_str());
  gfrontfile.clear();
  gfrontat = 0;
  const int keepgui = getguirunning();
  isetguirunning_impl(1);
  setfileiofns(&kFrontFile);
  const std::string code = run("SAVE");
  setfileiofns(nullptr);
  EXPECT_EQ(code, "      ");
  EXPECT_FALSE(fs::exists(file));
  ASSERT_FALSE(gfrontfile.empty());
  std::ofstream(file, std::ios::binary).write(gfrontfile.data(), static_cast<std::streamsize>(gfrontfile.size()));
  EXPECT_EQ(restoredcount(file), 1);
  // Without the window front end the file functions are not taken.
  isetguirunning_impl(0);
  setfileiofns(&kFrontFile);
  const std::string alone = path("PLAIN.QRD");
  gfrontfile.clear();
  EXPECT_EQ(run("SAVE '" + alone + "'"), "      ");
  setfileiofns(nullptr);
  isetguirunning_impl(keepgui);
  EXPECT_TRUE(gfrontfile.empty());
  EXPECT_TRUE(fs::exists(alone));
}

TEST_F(SaveCmd, SeveralDesignsThatFailLeaveTheOldFile) {
  zdoc_tag* e = oneup("UP1.QRD");
  const std::string file = path("KEEP.MFG");
  std::ofstream(file) << "the old design";
  std::snprintf(doc_.docfilename, sizeof doc_.docfilename, "%s", file.c_str());
  auto record = std::make_unique<zwsembedsave>();
  ASSERT_TRUE(buildembeddedsave(&doc_, file.c_str(), nullptr, record.get()));
  ASSERT_EQ(record->count, 1);
  ASSERT_EQ(record->designs[0].doc, e);
  record->current = 0;
  saveworkspace(&doc_, nullptr, 0, kSaveNamed, 0, nullptr, record.get(), nullptr, 0);
  ASSERT_TRUE(msgok());
  // The one-up cannot be written: the save ends without touching the file.
  record->current = 1;
  record->closeflag = 1;
  saveworkspace(nullptr, nullptr, 0, kSaveNamed, 0, nullptr, record.get(), nullptr, 0);
  EXPECT_TRUE(msgis("UWSCUR"));
  clearmsg();
  EXPECT_EQ(record->state, nullptr);
  EXPECT_EQ(readfile(file), "the old design");
  EXPECT_EQ(strayfiles({"KEEP.MFG"}), 0);
}

TEST_F(SaveCmd, AtMostNinetyNineOneUpsGoIntoOneFile) {
  for (int i = 1; i <= 100; ++i) oneup(("U" + std::to_string(i) + ".QRD").c_str());
  const std::string file = path("MANY.MFG");
  EXPECT_EQ(run("SAVE '" + file + "' LAYOUT"), "UWSEMX");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(run("SAVE '" + path("KEEP.QRD") + "' KEEP KMLAYOUT"), "      ");
}

// An image placed from a file, kept as a reference to it (external) or
// holding its pixels.
void addimage(zdoc_tag* doc, int number, const std::string& file, bool external) {
  zimageitem* im = newimage(2, 2, 8, 100, 0);
  setimageattrs(im, 0, file.c_str(), 1.0f, 1.0f);
  im->extflag = external ? 1 : 0;
  im->itemnum = static_cast<uint16_t>(number);
  additemnode(doc, im, doc->rootsection, nullptr);
}

TEST_F(SaveCmd, EmbedPacksTheFilesTheDesignRefersTo) {
  const std::string a = path("ART.TIF"), b = path("BACK.TIF"), held = path("HELD.TIF");
  std::ofstream(a) << "first picture bytes";
  std::ofstream(b) << "second picture bytes";
  addimage(&doc_, 100, a, true);
  addimage(&doc_, 200, held, false);
  addimage(&doc_, 300, b, true);
  addimage(&doc_, 400, a, true);  // named twice, listed once
  std::vector<std::string> files;
  EXPECT_EQ(listexternalfiles(&doc_, kMaxExternalFiles, &files), 2);
  EXPECT_EQ(files, (std::vector<std::string>{a, b}));
  EXPECT_EQ(listexternalfiles(&doc_, 1, &files), 1);
  EXPECT_EQ(listexternalfiles(nullptr, kMaxExternalFiles, &files), 0);

  const std::string out = path("PACKED.QRD");
  EXPECT_EQ(run("SAVE '" + out + "' EMBED"), "      ");
  const std::string bytes = readfile(out);
  EXPECT_NE(bytes.find(std::string("ART.TIF\0", 8)), std::string::npos);
  EXPECT_NE(bytes.find("first picture bytes"), std::string::npos);
  EXPECT_NE(bytes.find("second picture bytes"), std::string::npos);
  EXPECT_EQ(bytes.find("HELD.TIF", bytes.find("first picture bytes")), std::string::npos);
  // Without EMBED the files stay outside.
  const std::string plain = path("PLAIN.QRD");
  EXPECT_EQ(run("SAVE '" + plain + "'"), "      ");
  EXPECT_EQ(readfile(plain).find("first picture bytes"), std::string::npos);
  // A referred file that has gone has nothing to carry: the design is
  // saved with the files that are there.
  fs::remove(b);
  const std::string lost = path("LOST.QRD");
  EXPECT_EQ(run("SAVE '" + lost + "' EMBED"), "      ");
  const std::string kept = readfile(lost);
  EXPECT_NE(kept.find("first picture bytes"), std::string::npos);
  EXPECT_EQ(strayfiles({"ART.TIF", "PACKED.QRD", "PLAIN.QRD", "LOST.QRD"}), 0);
}

TEST_F(SaveCmd, PasteSaveOfAnEmptyBufferSavesNothing) {
  zitemtree* root = doc_.rootsection;
  EXPECT_EQ(isavepaste_impl(nullptr, &doc_, &view_, kSavePaste), 0);
  EXPECT_EQ(doc_.rootsection, root);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), &doc_);
}

// The file of a paste save holds the last entry of the paste buffer and
// nothing else of the design; the design keeps its tree.
TEST_F(SaveCmd, PasteSaveWritesTheLastEntryAlone) {
  additemnode(&doc_, line(700), doc_.rootsection, nullptr);
  zitemtree* entry = newpasteentry(&doc_, 1);
  ASSERT_NE(entry, nullptr);
  additemnode(&doc_, line(100), entry, nullptr);
  additemnode(&doc_, line(200), entry, nullptr);
  clearmsg();
  const std::string file = path("CLIP.QRD");
  std::snprintf(doc_.docfilename, sizeof doc_.docfilename, "%s", file.c_str());
  zitemtree* root = doc_.rootsection;
  EXPECT_EQ(isavepaste_impl(nullptr, &doc_, &view_, kSavePaste), 1);
  EXPECT_EQ(doc_.rootsection, root);
  EXPECT_EQ(doc_.logoptimised, 0);
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  ASSERT_EQ(restoredesignfile(d, file.c_str()), 1);
  zitemtree* n = nullptr;
  finditembynum(d->rootsection, 200, &n);
  EXPECT_TRUE(n != nullptr && n->item != nullptr && n->item->type == ITEM_LINE);
  n = nullptr;
  finditembynum(d->rootsection, 700, &n);
  EXPECT_EQ(n, nullptr) << "the design's own items stay out";
  EXPECT_EQ(findsection(d, d->rootsection, "PASTE"), nullptr);
  clearmsg();
  freedoc(d);
  std::free(d);
  setcurdoc(&doc_);
}

// VARiable names the one record whose variables the file keeps; UPDate
// names the document after what was written, whichever writer wrote it.
TEST_F(SaveCmd, VariableSubsetAndUpdate) {
  definevarbyname(&doc_, "LAY.");
  setrealvarbyname(&doc_, "LAY.N1UPS", 3.0f);
  clearmsg();
  const std::string file = path("VARS.QRD");
  ASSERT_EQ(run("SAVE '" + file + "' VARIABLE LAY."), "      ");
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  ASSERT_EQ(restoredesignfile(d, file.c_str()), 1);
  float v = 0;
  EXPECT_NE(getrealvarbyname(d, "LAY.N1UPS", &v), 0);
  EXPECT_EQ(v, 3.0f);
  EXPECT_EQ(getrealvarbyname(d, "ZW", &v), 0);
  clearmsg();
  freedoc(d);
  std::free(d);
  setcurdoc(&doc_);
  EXPECT_EQ(run("SAVE '" + path("REAL.QRD") + "' VARIABLE ZW"), "UIVTYP");

  const std::string ddes = path("UPD.DS3");
  EXPECT_EQ(run("SAVE '" + ddes + "' DDES3 UPDATE"), "      ");
  EXPECT_EQ(std::string(doc_.docfilename), ddes);

}

}  // namespace

// A tuning save keeps the rule type record and nothing else of the
// variables; the next plain save writes them all again.
TEST_F(SaveCmd, TuneSavesOnlyTheRuleTypes) {
  const std::string tuned = path("TUNED.QRD");
  EXPECT_EQ(run("SAVE '" + tuned + "' TUNE 'T1'"), "      ");
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  ASSERT_EQ(restoredesignfile(d, tuned.c_str()), 1);
  float v = 0;
  EXPECT_EQ(getrealvarbyname(d, "ZW", &v), 0);
  EXPECT_NE(getrealvarbyname(d, "TYPES.CODEPG", &v), 0);
  EXPECT_EQ(v, 936.0f);
  clearmsg();
  freedoc(d);
  std::free(d);
  setcurdoc(&doc_);

  const std::string plain = path("PLAIN.QRD");
  EXPECT_EQ(run("SAVE '" + plain + "'"), "      ");
  float zw = 0;
  EXPECT_EQ(restoredcount(plain, &zw), 0);
  EXPECT_EQ(zw, 7.0f);
}

// A save through the front end's file drops the paste buffer of a layout,
// and of a design whose log has not been optimised and does not paste from
// it; an optimised design keeps it.
TEST_F(SaveCmd, FrontEndSavesLeaveOutAnUnusedPasteBuffer) {
  const struct {
    int32_t mode;
    uint8_t optimised;
    bool kept;
  } cases[] = {{1, 0, false}, {1, 1, true}, {3, 1, false}};
  for (const auto& c : cases) {
    doc_.docmode = c.mode;
    doc_.logoptimised = c.optimised;
    ASSERT_NE(newpasteentry(&doc_, 1), nullptr);
    clearmsg();
    gfrontfile.clear();
    gfrontat = 0;
    EXPECT_EQ(isavedesign_impl(&doc_, &kFrontFile, 0, nullptr), 1);
    EXPECT_EQ(findsection(&doc_, doc_.rootsection, "PASTE") != nullptr, c.kept) << c.mode;
    clearmsg();
    const std::string file = path("PASTE" + std::to_string(c.mode) + std::to_string(c.optimised) + ".QRD");
    std::ofstream(file, std::ios::binary).write(gfrontfile.data(), static_cast<std::streamsize>(gfrontfile.size()));
    zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(d);
    ASSERT_EQ(restoredesignfile(d, file.c_str()), 1) << c.mode;
    EXPECT_EQ(findsection(d, d->rootsection, "PASTE") != nullptr, c.kept) << c.mode;
    clearmsg();
    freedoc(d);
    std::free(d);
    setcurdoc(&doc_);
  }
}

// The filter keywords and the move of the SAVe command choose and move what
// the file holds; the document itself stays as it was.
TEST_F(SaveCmd, FilterAndMoveKeywordsShapeTheSavedDesign) {
  // The tree the fixture's "NEW A" made goes first: overwriting the root
  // would leak its section headers.
  ideletetree_impl(&doc_.rootsection);
  doc_.rootsection = newnamedtreenode("");
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  zlineitem* l = asline(line);
  l->itemnum = 100;
  l->typecode = 1;
  l->geom = {};
  l->geom.startx = 0;
  l->geom.starty = 0;
  l->geom.endx = 10;
  l->geom.endy = 0;
  l->geom.radius = -1;
  l->geom.length = 10;
  additemnode(&doc_, line, doc_.rootsection, nullptr);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ztextitem* t = astext(text);
  t->itemnum = 200;
  t->typecode = 1;
  t->cell.size = 2.5f;
  t->widthscale = 1.0f;
  makelongstr("A", 1, &t->text);
  additemnode(&doc_, text, doc_.rootsection, nullptr);
  // A sub-section, so that the filtered copies carry section headers of
  // their own (each must be released once, with its copy).
  zitemtree* sub = newtreenode();
  addsectionnode(sub, "B", 300, doc_.rootsection);
  additemnode(&doc_, CmdDocTest::line(100), sub, nullptr);
  initenviron(&doc_, doc_.rootsection, &doc_.workenv);
  initenviron(&doc_, doc_.rootsection, &view_.workenv);

  struct kept {
    bool line;
    bool text;
    bool sub;
    float startx;
  };
  auto readback = [&](const std::string& file) {
    kept k{false, false, false, 0};
    zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(d);
    EXPECT_EQ(restoredesignfile(d, file.c_str()), 1) << file;
    zitemtree* n = nullptr;
    if (d->rootsection != nullptr) finditembynum(d->rootsection, 100, &n);
    if (n != nullptr && n->item != nullptr && n->item->type == ITEM_LINE) {
      k.line = true;
      k.startx = asline(n->item)->geom.startx;
    }
    n = nullptr;
    if (d->rootsection != nullptr) finditembynum(d->rootsection, 200, &n);
    k.text = n != nullptr && n->item != nullptr && n->item->type == ITEM_TEXT;
    n = nullptr;
    if (d->rootsection != nullptr) finditembynum(d->rootsection, 300, &n);
    k.sub = n != nullptr && n->header != nullptr;
    clearmsg();
    freedoc(d);
    std::free(d);
    setcurdoc(&doc_);
    return k;
  };
  const std::string plain = path("PLAIN.QRD"), moved = path("MOVED.QRD"), lines = path("LINES.QRD");
  ASSERT_EQ(run("SAVE '" + plain + "'"), "      ");
  ASSERT_EQ(run("SAVE '" + moved + "' BY 5 0"), "      ");
  ASSERT_EQ(run("SAVE '" + lines + "' LINES"), "      ");
  const kept a = readback(plain), b = readback(moved), c = readback(lines);
  EXPECT_TRUE(a.line && a.text);
  EXPECT_EQ(a.startx, 0.0f);
  EXPECT_TRUE(b.line && b.text && b.sub);
  EXPECT_FLOAT_EQ(b.startx, 5.0f);
  EXPECT_TRUE(c.line);
  EXPECT_FALSE(c.text);
  // The document keeps its items where they were.
  zitemtree* own = nullptr;
  finditembynum(doc_.rootsection, 100, &own);
  ASSERT_TRUE(own != nullptr && own->item != nullptr);
  EXPECT_EQ(asline(own->item)->geom.startx, 0.0f);
  EXPECT_EQ(strayfiles({"PLAIN.QRD", "MOVED.QRD", "LINES.QRD"}), 0);
}

// The one-ups saved with a layout pass the command's filter too; the move is
// the layout's alone.
TEST_F(SaveCmd, OneUpsSavedWithTheLayoutPassTheFilter) {
  zdoc_tag* e = oneup("UP1.QRD");
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  zlineitem* l = asline(line);
  l->itemnum = 100;
  l->typecode = 1;
  l->geom = {};
  l->geom.endx = 10;
  l->geom.radius = -1;
  l->geom.length = 10;
  additemnode(e, line, e->rootsection, nullptr);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ztextitem* t = astext(text);
  t->itemnum = 200;
  t->typecode = 1;
  t->cell.size = 2.5f;
  t->widthscale = 1.0f;
  makelongstr("A", 1, &t->text);
  additemnode(e, text, e->rootsection, nullptr);

  const std::string file = path("FILTERED.MFG");
  ASSERT_EQ(run("SAVE '" + file + "' LAYOUT LINES BY 5 0"), "      ");
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  ASSERT_EQ(restoredesignfile(d, file.c_str()), 1);
  ASSERT_NE(d->docchainnext, nullptr);
  zdoc_tag* back = d->docchainnext;
  zitemtree* n = nullptr;
  finditembynum(back->rootsection, 100, &n);
  ASSERT_TRUE(n != nullptr && n->item != nullptr && n->item->type == ITEM_LINE);
  EXPECT_EQ(asline(n->item)->geom.startx, 0.0f);
  n = nullptr;
  finditembynum(back->rootsection, 200, &n);
  EXPECT_EQ(n, nullptr);
  clearmsg();
  freedoc(d);
  std::free(d);
  setcurdoc(&doc_);
  // The one-up in memory keeps its text.
  n = nullptr;
  finditembynum(e->rootsection, 200, &n);
  EXPECT_NE(n, nullptr);
}
