// A flat design drawn by command lines, folded into a private 3D document
// and written back through the export: the rebuilt "S", the fold and board
// variables and the graphics overlays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tests/core/cmds/cmdfixture.h"
#include "tests/core/mfg/loopfixtures.h"
#include "core/fold/convertto3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/renderrecord.h"
#include "core/graphics/images.h"
#include "core/mfg/loops.h"
#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"
#include "iface/model3d.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "korvid/context.h"

namespace {

std::string secname(const zitemtree* n) {
  if (n == nullptr || n->header == nullptr) return "?";
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class WriteBack : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    std::snprintf(doc_.docfilename, sizeof doc_.docfilename, "%s", "/srv/cartons/box.qrd");
  }
  void TearDown() override {
    release();
    CmdTest::TearDown();
  }
  // A 100 x 50 rectangle creased at x = 50, in section "S" when asked.
  void draw(bool insection = true) {
    ASSERT_EQ(run("SET UNI$ = 'MM'"), "      ");
    ASSERT_EQ(run("SET CAL = 0.4"), "      ");
    if (insection) {
      ASSERT_EQ(run("SECTION S"), "      ");
    }
    for (const char* l : {"FROM 0,0 TO 100,0 TYPE 1", "FROM 100,0 TO 100,50 TYPE 1", "FROM 100,50 TO 0,50 TYPE 1",
                          "FROM 0,50 TO 0,0 TYPE 1", "FROM 50,0 TO 50,50 TYPE 2"})
      ASSERT_EQ(run(l), "      ") << l;
    if (insection) {
      ASSERT_EQ(run("OLD ^"), "      ");
    }
  }
  zdoc_tag* convert() {
    iinitview_impl(&tview_);
    int result = -1;
    temp_ = convertto3d(&doc_, &tview_, 1, 0, &result);
    setcurdoc(&doc_);
    setcurview(&view_);
    return temp_;
  }
  void release() {
    if (temp_ == nullptr) return;
    setcur3dstate(nullptr);
    destroydoc(temp_);
    std::free(temp_);
    temp_ = nullptr;
    freeview(&tview_);
    setcurdoc(&doc_);
    setcurview(&view_);
  }
  int writeback(const char* name) {
    const int r = iUpdate2dDesign(temp_, &tview_, name, &doc_, &view_);
    setcurdoc(&doc_);
    setcurview(&view_);
    return r;
  }
  // A value no write-back gives, to tell whether one ran.
  void mark() {
    definevarbyname(&doc_, "FOLDA.");
    setrealvarbyname(&doc_, "FOLDA.NFOLDS", 77.0f);
  }
  float real(const char* name) {
    float v = std::numeric_limits<float>::quiet_NaN();
    getrealvarbyname(&doc_, name, &v);
    return v;
  }
  std::string text(const char* name) {
    char b[kVarTextSize] = {};
    if (gettextvarbyname(&doc_, name, b, sizeof b) == 0) return "<none>";
    return b;
  }
  zitemtree* sec(const char* path) { return findsubsection(doc_.rootsection, path); }
  zdoc_tag* temp_ = nullptr;
  zview_tag tview_{};
};

TEST_F(WriteBack, RebuildsTheMainSectionAndWritesTheFoldState) {
  draw();
  ASSERT_NE(convert(), nullptr);
  ASSERT_NE(temp_->foldmodel->designlist, nullptr);
  ASSERT_EQ(writeback("box.qrd"), 1);
  zitemtree* s = sec("S");
  ASSERT_NE(s, nullptr);
  zitemtree* d = nullptr;
  zitemtree* u = nullptr;
  finditembynum(s, 100, &d);
  finditembynum(s, 200, &u);
  EXPECT_EQ(secname(d), "D");
  ASSERT_EQ(secname(u), "U");
  zitemtree* u1 = nullptr;
  finditembynum(u, 15000, &u1);
  ASSERT_EQ(secname(u1), "U1");
  zitemtree* f1 = nullptr;
  zitemtree* f2 = nullptr;
  finditembynum(u1, 10, &f1);
  finditembynum(u1, 20, &f2);
  EXPECT_EQ(secname(f1), "FACE1");
  EXPECT_EQ(secname(f2), "FACE2");
  EXPECT_FLOAT_EQ(real("FOLDA.NFOLDS"), 1.0f);
  EXPECT_FLOAT_EQ(real("FOLDA.O1"), 1.0f);
  EXPECT_FALSE(std::isnan(real("FOLDA.A1")));
  const std::string ref = text("FOLDA.I1$");
  EXPECT_EQ(ref.rfind("(S:U:U1:FACE", 0), 0u) << ref;
  EXPECT_FLOAT_EQ(real("FOLDA.FIXGAP"), 1.5625f);
  EXPECT_FLOAT_EQ(real("FOLDA.EXTCR"), 8.0f);
  EXPECT_NEAR(real("CAL"), 0.4f, 1e-6f);
  EXPECT_NEAR(real("OG"), real("CAL") - real("IL"), 1e-6f);
  EXPECT_FALSE(std::isnan(real("BRD.OCOL")));
  // The reference names an item that exists in its face section.
  char face[16] = {};
  float num = 0.0f;
  ASSERT_EQ(std::sscanf(ref.c_str(), "(S:U:U1:%15[^,],%f)", face, &num), 2) << ref;
  zitemtree* fs = findsubsection(u1, face);
  ASSERT_NE(fs, nullptr);
  zitemtree* leaf = nullptr;
  finditembynum(fs, static_cast<int>(std::lround(num * 100)), &leaf);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->kind, TREE_LEAF);
  // Both faces drew the crease they share; the flat design keeps it once,
  // and the reference names the copy that stayed.
  int creases = 0;
  for (const char* name : {"FACE1", "FACE2"})
    foreachsectionentry(findsubsection(u1, name), [&](zitemtree* n) {
      creases += n->kind == TREE_LEAF && n->item->type == ITEM_LINE && ashdr(n->item)->typecode == 2;
    });
  EXPECT_EQ(creases, 1);
  EXPECT_EQ(ashdr(leaf->item)->typecode, 2);
}

TEST_F(WriteBack, AFoldDrawnAsACutBecomesACrease) {
  draw();
  ASSERT_NE(convert(), nullptr);
  zfolddesign* d = temp_->foldmodel->designlist;
  ASSERT_NE(d, nullptr);
  // The faces' edge along the fold carries a cut, though the fold's own
  // crease is a crease: what the flat design draws there decides.
  int cuts = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
    for (zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      zcoord_tag a{}, b{};
      itemends(i, &a, &b);
      if (std::fabs(a.x - 50.0f) < 0.01f && std::fabs(b.x - 50.0f) < 0.01f) {
        asline(i)->typecode = 1;
        ++cuts;
      }
    }
  ASSERT_GT(cuts, 0);
  ASSERT_EQ(writeback("box.qrd"), 1);
  char face[16] = {};
  float num = 0.0f;
  const std::string ref = text("FOLDA.I1$");
  ASSERT_EQ(std::sscanf(ref.c_str(), "(S:U:U1:%15[^,],%f)", face, &num), 2) << ref;
  zitemtree* leaf = nullptr;
  finditembynum(findsubsection(sec("S:U:U1"), face), static_cast<int>(std::lround(num * 100)), &leaf);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(ashdr(leaf->item)->typecode, 2);
}

TEST_F(WriteBack, AFlatDesignWithoutABoardRecordGetsOne) {
  draw();
  deletevarbyname(&doc_, "BRD.");
  ASSERT_FALSE(varexists(&doc_, "BRD.OCOL"));
  ASSERT_NE(convert(), nullptr);
  ASSERT_EQ(writeback("box.qrd"), 1);
  EXPECT_FALSE(std::isnan(real("BRD.OCOL")));
  EXPECT_FALSE(std::isnan(real("BRD.ICOL")));
}

TEST_F(WriteBack, LongestCutOfTheFirstFaceNamed) {
  draw();
  ASSERT_NE(convert(), nullptr);
  ASSERT_EQ(writeback("box.qrd"), 1);
  ASSERT_NE(sec("S"), nullptr);
  zitemtree* u = findsubsection(sec("S"), "U");
  ASSERT_NE(u, nullptr);
  zitemtree* u1 = findsubsection(u, "U1");
  ASSERT_NE(u1, nullptr);
  // A design of one fold names the longest cut of its first face.
  const std::string ref = text("FOLDA.LI1$");
  char face[16] = {};
  float num = 0.0f;
  ASSERT_EQ(std::sscanf(ref.c_str(), "(S:U:U1:%15[^,],%f)", face, &num), 2) << ref;
  EXPECT_STREQ(face, "FACE1");
  EXPECT_FLOAT_EQ(real("FOLDA.NLONG"), 1.0f);
  zitemtree* leaf = nullptr;
  finditembynum(findsubsection(u1, face), static_cast<int>(std::lround(num * 100)), &leaf);
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->item->type, ITEM_LINE);
  EXPECT_EQ(ashdr(leaf->item)->typecode, 1);
  EXPECT_NEAR(itemlength(leaf->item), 50.0f, 1e-3f);
}

TEST_F(WriteBack, NothingFoundNothingWritten) {
  draw();
  ASSERT_NE(convert(), nullptr);
  mark();
  EXPECT_EQ(writeback(":BadDesign"), 0);
  EXPECT_EQ(writeback("other.qrd"), 0);
  // Only master designs answer to their name.
  zfolddesign* m = temp_->foldmodel->designlist;
  zfolddesign other;
  m->masterp = &other;
  EXPECT_EQ(writeback("box.qrd"), 0);
  EXPECT_FLOAT_EQ(real("FOLDA.NFOLDS"), 77.0f);
  EXPECT_EQ(sec("S:U:U1"), nullptr);
  m->masterp = nullptr;
  EXPECT_EQ(writeback("C:\\elsewhere\\BOX.QRD"), 1);
}

TEST_F(WriteBack, NoMainSectionLeavesTheDesignAlone) {
  draw(false);
  ASSERT_NE(convert(), nullptr);
  mark();
  EXPECT_EQ(writeback("box.qrd"), 0);
  EXPECT_FLOAT_EQ(real("FOLDA.NFOLDS"), 77.0f);
  EXPECT_EQ(sec("S"), nullptr);
}

TEST_F(WriteBack, InchesDivideTheCaliper) {
  draw();
  ASSERT_NE(convert(), nullptr);
  ASSERT_EQ(run("SET UNI$ = 'INCH'"), "      ");
  zfolddesign* m = temp_->foldmodel->designlist;
  m->reals3[1] = 0.5f;
  m->reals3[2] = 0.0f;
  ASSERT_EQ(writeback("box.qrd"), 1);
  EXPECT_NEAR(real("CAL"), 0.5f / 25.4f, 1e-6f);
}

TEST_F(WriteBack, FoldOfKindOneGetsNoNumber) {
  draw();
  ASSERT_NE(convert(), nullptr);
  zfolddesign* m = temp_->foldmodel->designlist;
  ASSERT_NE(m->foldlist, nullptr);
  m->foldlist->kind = 1;
  mark();
  settextvarbyname(&doc_, "FOLDA.I1$", "old");
  ASSERT_EQ(writeback("box.qrd"), 1);
  // Stale entries of an earlier write-back stay; no fold took a number.
  EXPECT_FLOAT_EQ(real("FOLDA.NFOLDS"), 77.0f);
  EXPECT_EQ(text("FOLDA.I1$"), "old");
}

// The base-face entries follow the design as it is now: one that lost its
// base face empties the base-fold list an earlier write-back left.
TEST_F(WriteBack, BaseFaceEntriesAreRewrittenWithoutABaseFace) {
  draw();
  ASSERT_NE(convert(), nullptr);
  zfolddesign* m = temp_->foldmodel->designlist;
  ASSERT_NE(m->basefacep, nullptr);
  ASSERT_EQ(writeback("box.qrd"), 1);
  EXPECT_EQ(text("FOLDA.BASEF$"), "1");
  ASSERT_TRUE(varexists(&doc_, "FOLDA.BS1.X1"));
  setrealvarbyname(&doc_, "FOLDA.BS1.X1", 77.0f);
  m->basefacep = nullptr;
  ASSERT_EQ(writeback("box.qrd"), 1);
  EXPECT_FLOAT_EQ(real("FOLDA.NFOLDS"), 1.0f);
  EXPECT_EQ(text("FOLDA.BASEF$"), "");
  EXPECT_NE(real("FOLDA.BS1.X1"), 77.0f);
}

TEST_F(WriteBack, WritingTwiceRebuildsTheSameSection) {
  draw();
  ASSERT_NE(convert(), nullptr);
  ASSERT_EQ(writeback("box.qrd"), 1);
  ASSERT_EQ(writeback("box.qrd"), 1);
  ASSERT_NE(sec("S"), nullptr);
  zitemtree* u = findsubsection(sec("S"), "U");
  ASSERT_NE(u, nullptr);
  zitemtree* u1 = findsubsection(u, "U1");
  ASSERT_NE(u1, nullptr);
  int faces = 0;
  foreachsectionentry(u1, [&](zitemtree* n) { faces += secname(n).rfind("FACE", 0) == 0 ? 1 : 0; });
  EXPECT_EQ(faces, 2);
  EXPECT_FLOAT_EQ(real("FOLDA.NFOLDS"), 1.0f);
}

}  // namespace

namespace {

// A print section holding one group of class 1001 with a line.
zitemtree* printgroup() {
  zitemtree* print = newtreenode();
  addsectionnode(print, "PRINT", 300, nullptr);
  zitemtree* group = newtreenode();
  addsectionnode(group, "ART", 100, print);
  group->header->classcode = 1001;
  zitemtree* added = nullptr;
  additemnode(nullptr, newlinexy(10, 10, 20, 20), group, &added);
  updateancestors(group);
  return print;
}

TEST_F(WriteBack, PrintGroupsBecomeOneGraphicsOverlay) {
  draw();
  ASSERT_NE(convert(), nullptr);
  zfoldface* f = temp_->foldmodel->designlist->facelist;
  ASSERT_NE(f, nullptr);
  f->printitems = printgroup();
  ASSERT_EQ(writeback("box.qrd"), 1);
  zitemtree* o1 = nullptr;
  zitemtree* s = nullptr;
  finditembynum(doc_.rootsection, 100, &o1);
  ASSERT_EQ(secname(o1), "O1");
  EXPECT_EQ(o1->header->classcode, 8);
  EXPECT_NE(findsubsection(o1, "U1"), nullptr);
  EXPECT_NE(sec("O1:U1:FACE1:ART"), nullptr);
  EXPECT_EQ(text("O1N$"), "Graphics");
  EXPECT_FLOAT_EQ(real("ZNOL"), 1.0f);
  EXPECT_EQ(text("STATE.OVSON$"), "1");
  // The former top-level sections follow at 200, 300, ...
  finditembynum(doc_.rootsection, 200, &s);
  EXPECT_NE(secname(s), "?");
  // A second write-back finds the overlay by its class.
  ASSERT_EQ(writeback("box.qrd"), 1);
  int overlays = 0;
  foreachsectionentry(doc_.rootsection, [&](zitemtree* n) { overlays += n->header != nullptr && n->header->classcode == 8; });
  EXPECT_EQ(overlays, 1);
  EXPECT_FLOAT_EQ(real("ZNOL"), 1.0f);
  releasetree(&f->printitems);
}

// A rule type entry of a document's table: its code and name.
void ruletype(zdoc_tag* d, int code, float cut, const char* name) {
  deftypesrecord(d);
  const int i = typescount(d) + 1;
  char path[64];
  std::snprintf(path, sizeof path, "TYPES.TP%d.", i);
  definevarbyname(d, path);
  const std::pair<const char*, float> members[] = {{"TCODE", static_cast<float>(code)}, {"GENTP", 1}, {"CUT", cut}, {"GAP", 1}, {"LAND", 0}};
  for (const auto& m : members) {
    std::snprintf(path, sizeof path, "TYPES.TP%d.%s", i, m.first);
    setrealvarbyname(d, path, m.second);
  }
  std::snprintf(path, sizeof path, "TYPES.TP%d.NAME$", i);
  settextvarbyname(d, path, name);
  setrealvarbyname(d, "TYPES.NTYPE", static_cast<float>(i));
  clearmsg();
}

// The code the document's table gives the named rule type, -1 none.
int ruletypecode(zdoc_tag* d, const char* name) {
  for (int i = 1; i <= typescount(d); ++i) {
    char path[64], b[200] = {};
    std::snprintf(path, sizeof path, "TYPES.TP%d.NAME$", i);
    gettextvarbyname(d, path, b, sizeof b - 1);
    if (std::strcmp(b, name) != 0) continue;
    float code = -1;
    std::snprintf(path, sizeof path, "TYPES.TP%d.TCODE", i);
    getrealvarbyname(d, path, &code);
    return static_cast<int>(code);
  }
  return -1;
}

// The print graphics carry the 3D document's rule types: the new overlay's
// items are renumbered into the flat design's table, which takes the types
// it lacks, and its own types keep their codes.
TEST_F(WriteBack, PrintRuleTypesAreMergedIntoTheFlatDesign) {
  ruletype(&doc_, 47, 1, "Perf");
  draw();
  ASSERT_NE(convert(), nullptr);
  ruletype(temp_, 48, 5, "Glue strip");
  zfoldface* f = temp_->foldmodel->designlist->facelist;
  ASSERT_NE(f, nullptr);
  // A print group whose line is drawn in the 3D document's own type.
  f->printitems = newtreenode();
  addsectionnode(f->printitems, "PRINT", 300, nullptr);
  zitemtree* art = newtreenode();
  addsectionnode(art, "ART", 100, f->printitems);
  art->header->classcode = 1001;
  zitem* line = newlinexy(10, 10, 20, 20);
  ashdr(line)->typecode = 48;
  ashdr(line)->itemnum = 100;
  zitemtree* added = nullptr;
  additemnode(nullptr, line, art, &added);
  updateancestors(art);
  ASSERT_EQ(writeback("box.qrd"), 1);
  const int glue = ruletypecode(&doc_, "Glue strip");
  ASSERT_GT(glue, 0);
  EXPECT_NE(glue, 47);
  EXPECT_EQ(ruletypecode(&doc_, "Perf"), 47);
  int seen = 0;
  foreachsectionentry(sec("O1:U1:FACE1:ART"), [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item->type != ITEM_LINE) return;
    EXPECT_EQ(ashdr(n->item)->typecode, glue);
    ++seen;
  });
  EXPECT_EQ(seen, 1);
  // The face's own print section is left as it was.
  EXPECT_EQ(ashdr(line)->typecode, 48);
  releasetree(&f->printitems);
}

}  // namespace

namespace {

// A rendered picture of width x height pixels over the region, each
// column's red value its index times 10, mirrored for the outside as the
// renderer lays it.
zimageitem* rendered(int side, int width, int height, float xmin, float xmax, float ymin, float ymax) {
  zimageitem* im = newimage(width, height, 24, 100, 0);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) im->pixels[r * im->rowbytes + 3 * c] = static_cast<uint8_t>(10 * c);
  const float a = side == 0 ? xmax : xmin, b = side == 0 ? xmin : xmax;
  im->fourcorner = 1;
  im->corners[0] = {a, ymin};
  im->corners[1] = {b, ymin};
  im->corners[2] = {a, ymax};
  im->corners[3] = {b, ymax};
  return im;
}

TEST_F(WriteBack, TheRenderedOutsideBecomesTheRegisteredImage) {
  draw();
  ASSERT_NE(convert(), nullptr);
  zfolddesign* m = temp_->foldmodel->designlist;
  buildrenderrecord(temp_, m);
  ASSERT_NE(m->renderrecord, nullptr);
  // Ten units a pixel over x -10..110: the faces take columns 1..10.
  zimageitem* outside = rendered(0, 12, 5, -10, 110, 0, 50);
  m->renderrecord->images[0] = outside;
  zimageitem* atlas = rendered(1, 4, 4, 0, 100, 0, 50);
  atlas->typecode = 199;
  m->renderrecord->images[1] = atlas;
  // A group of class 1001 and a loose line printed on the first face.
  zfoldface* f = m->facelist;
  f->printitems = printgroup();
  zitemtree* added = nullptr;
  additemnode(nullptr, newlinexy(1, 1, 2, 2), f->printitems, &added);
  updateancestors(f->printitems);
  ASSERT_EQ(writeback("box.qrd"), 1);

  zitemtree* reg = sec("O1:U1:REGIMAGE");
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->firstnum, 5);
  zitemtree* leaf = nullptr;
  finditembynum(reg, 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->item->type, ITEM_IMAGE);
  const zimageitem* im = static_cast<const zimageitem*>(leaf->item);
  EXPECT_NE(im->pixels, outside->pixels);
  EXPECT_EQ(im->width, 10);
  EXPECT_EQ(im->height, 5);
  EXPECT_EQ(im->pixels[0], 10);
  EXPECT_EQ(im->pixels[3 * 9], 100);
  // Mirrored on the faces' extent: the first corner carried onto the second.
  EXPECT_FLOAT_EQ(im->corners[0].x, 100.0f);
  EXPECT_FLOAT_EQ(im->corners[1].x, 0.0f);
  EXPECT_FLOAT_EQ(im->corners[0].y, 0.0f);
  EXPECT_FLOAT_EQ(im->corners[3].y, 50.0f);
  // With the picture only the print groups follow; the atlas of the
  // inside is no picture of the design and the inside has no print.
  EXPECT_NE(sec("O1:U1:FACE1:ART"), nullptr);
  int loose = 0;
  foreachsectionentry(sec("O1:U1:FACE1"), [&](zitemtree* n) { loose += n->kind == TREE_LEAF; });
  EXPECT_EQ(loose, 0);
  EXPECT_EQ(text("O2N$"), "<none>");
  releasetree(&f->printitems);
}

TEST_F(WriteBack, ANamedPrintLaysTheImageOnTheSizedTile) {
  draw();
  ASSERT_NE(convert(), nullptr);
  zfolddesign* m = temp_->foldmodel->designlist;
  buildrenderrecord(temp_, m);
  ASSERT_NE(m->renderrecord, nullptr);
  m->renderrecord->images[0] = rendered(0, 12, 5, -10, 110, 0, 50);
  m->renderrecord->images[1] = nullptr;
  // The first face is printed whole from a named file.
  zfoldface* f = m->facelist;
  zitemtree* holder = f->facesection != nullptr ? f->facesection : f->outlinesection;
  ASSERT_NE(holder, nullptr);
  const zsize_tag e = f->outlinesection->extent;
  // The conversion gave the face its print group "F1": it becomes the
  // picture group.
  zitemtree* f1 = findsubsection(holder, "PRINT:F1");
  ASSERT_NE(f1, nullptr);
  f1->header->classcode = kSectionClassImages;
  zimageitem* art = rendered(0, 2, 2, e.xmin, e.xmax, e.ymin, e.ymax);
  art->itemnum = 200;
  makelongstr("ART.PNG", 7, &art->name);
  art->extreals[0] = 2.5f;
  art->extreals[1] = 3.5f;
  zitemtree* added = nullptr;
  additemnode(nullptr, art, f1, &added);
  updateancestors(f1);
  // The tile the print was sized to, as the image registration leaves it.
  zitem* tile = nullptr;
  allocitem(&tile, ITEM_MASK);
  zmaskitem* mask = asmask(tile);
  mask->itemnum = 30000;
  mask->pos = {40, 30};
  mask->dir = {1, 0};
  mask->width = 60;
  mask->length = 20;
  ASSERT_NE(m->facesection, nullptr);
  additemnode(nullptr, tile, m->facesection, &added);
  updateancestors(m->facesection);
  ASSERT_EQ(writeback("box.qrd"), 1);

  zitemtree* leaf = nullptr;
  finditembynum(sec("O1:U1:REGIMAGE"), 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->item->type, ITEM_IMAGE);
  const zimageitem* im = static_cast<const zimageitem*>(leaf->item);
  EXPECT_EQ(longstrtext(im->name), "ART.PNG");
  EXPECT_FLOAT_EQ(im->extreals[0], 2.5f);
  EXPECT_FLOAT_EQ(im->extreals[1], 3.5f);
  float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
  for (const zcoord_tag& c : im->corners) {
    xmin = std::fmin(xmin, c.x);
    xmax = std::fmax(xmax, c.x);
    ymin = std::fmin(ymin, c.y);
    ymax = std::fmax(ymax, c.y);
  }
  EXPECT_FLOAT_EQ(xmin, 10.0f);
  EXPECT_FLOAT_EQ(xmax, 70.0f);
  EXPECT_FLOAT_EQ(ymin, 20.0f);
  EXPECT_FLOAT_EQ(ymax, 40.0f);
}

TEST_F(WriteBack, EveryOverlayIsShownInTheFlatView) {
  draw();
  ASSERT_NE(convert(), nullptr);
  zfoldface* f = temp_->foldmodel->designlist->facelist;
  f->printitems = printgroup();
  // The view shows the main section alone before.
  static zoverlayuse table;
  table = zoverlayuse{};
  igetoverlaysused_impl(&doc_, &view_.viewfilter, &table);
  table.shown[0] = 1;
  isetoverlaysused_impl(&doc_, &table, &view_.viewfilter, 0);
  ASSERT_EQ(writeback("box.qrd"), 1);
  table = zoverlayuse{};
  igetoverlaysused_impl(&doc_, &view_.viewfilter, &table);
  ASSERT_EQ(table.count, 1);
  EXPECT_EQ(table.shown[0], 1);
  EXPECT_EQ(table.shown[1], 1);
  releasetree(&f->printitems);
}

}  // namespace

namespace {

TEST_F(WriteBack, HoleArcPiecesBecomeWholeArcsAgain) {
  draw();
  ASSERT_NE(convert(), nullptr);
  // A round hole the mesh cut into eight pieces.
  zholesec* hole = allocholesec();
  for (int k = 7; k >= 0; --k) {
    zitem* piece = loopfix::arc(25, 25, 5, k * 0.25f * PI_F, 0.25f * PI_F, 1);
    piece->next = hole->items;
    hole->items = piece;
  }
  zfoldface* f = temp_->foldmodel->designlist->facelist;
  hole->next = f->loops;
  f->loops = hole;
  ASSERT_EQ(writeback("box.qrd"), 1);
  int arcs = 0;
  float sweep = 0.0f;
  foreachsectionentry(sec("S:U:U1:FACE1"), [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item->type != ITEM_LINE || asline(n->item)->geom.radius < 0.0f) return;
    ++arcs;
    sweep += std::fabs(asline(n->item)->geom.sweep);
  });
  EXPECT_LE(arcs, 2);
  EXPECT_NEAR(sweep, 2 * PI_F, 1e-3f);
}

}  // namespace

