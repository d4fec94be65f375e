// Reading old-format workspaces: the walk through sections, the items it
// builds, variables, and files that are cut or damaged.
#include "core/geom/transform.h"
#include "core/model/consoleask.h"
#include "core/model/searchlist.h"
#include "core/ws/wsrestore.h"
#include "core/model/structuredump.h"
#include "tests/core/ws/oldwsfixture.h"

namespace {

// Checks the old-format reader at two levels. OldWsReadTest writes records into a memory file,
// where single fields can be changed before items() ends the writing, reopens the file and walks
// it; the OldWsTest cases save real files, cut or include them, and restore them as a whole. Items
// written stay with the test, which deletes them along with those the walk returns. Record changes
// have to come before items(), and variables are read after it.
class OldWsReadTest : public OldWsTest {
 protected:
  void SetUp() override {
    OldWsTest::SetUp();
    // The callbacks dereference gmem, so it is set before beginoldws can reach the file, and
    // TearDown clears it only after closeoldws.
    gmem = &mem_;
    useoldwritefile(nullptr, &kMemFns);
    beginoldws(100, zsize_tag{1e11f, -1e11f, 1e11f, -1e11f});
    ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  }
  void TearDown() override {
    closeoldws();
    gmem = nullptr;
    OldWsTest::TearDown();
  }
  // The chain of the root section's records (while writing).
  static int16_t rootchain() {
    zoldcursor c;
    firstinoldchain(goldws->roots[2], &c);
    // The first record in the chain of roots[2] stands for the root section; its field at 10 holds
    // the number of the chain its items hang on.
    return static_cast<int16_t>(getoldint(c.rec, 10));
  }
  static zoldrec firstof(int16_t chain) {
    zoldcursor c;
    firstinoldchain(chain, &c);
    return c.rec;
  }
  // Ends the writing and walks the items as the restore does.
  std::vector<zitem*> items() {
    // The root has no marker of its own yet, so it is closed here. This is why every list returned
    // ends with one more ITEM_SECEND than the sections in the test account for.
    writeolditem(nullptr, endmarker());
    endoldws(true);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    EXPECT_GT(openoldws(nullptr, &kMemFns), 0);
    std::vector<zitem*> out;
    // The root counts as already open, and the walk ends when its marker brings the count to 0.
    // The first record must be fetched before readolditem is called, and the limit of 100 items
    // stops a walk that would not end.
    goldws->opensections = 1;
    nextoldrecord();
    while (goldws->opensections > 0 && out.size() < 100) {
      zitem* it = nullptr;
      readolditem(&it);
      if (it == nullptr) break;
      out.push_back(it);
    }
    return out;
  }
  static zitem* endmarker() {
    // One static marker serves all calls, so it must not be passed to ideleteitem_impl, unlike the
    // markers the reader returns.
    static zsecenditem end{};
    end.type = ITEM_SECEND;
    return &end;
  }
  void release(std::vector<zitem*>& list) {
    for (zitem*& it : list) ideleteitem_impl(&it);
  }
  memfile mem_;
};

zitem* newline(int num, float x0, float y0, float x1, float y1) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  zlineitem* l = asline(it);
  l->itemnum = static_cast<uint16_t>(num);
  l->geom = zgeomline{std::hypot(x1 - x0, y1 - y0), -1.0f, x0, y0, x1, y1, 0.0f, 0.0f, 0.0f};
  return it;
}

zitem* newsection(const char* name, int num, bool include) {
  zitem* s = newsectionitem();
  // The whole name is copied without a limit, so it must fit the 10-character field.
  std::memcpy(assection(s)->name, name, std::strlen(name));
  assection(s)->itemnum = static_cast<uint16_t>(num);
  assection(s)->include = include ? 1 : 0;
  if (include) {
    std::memset(assection(s)->u.filename, 0, sizeof assection(s)->u.filename);
    std::strcpy(assection(s)->u.filename, "LID.QRD");
    assection(s)->placement = identitytrans;
  }
  return s;
}

TEST_F(OldWsReadTest, SubSectionItemsComeInsideItsMarkersPlacedByIt) {
  zitem* s = newsection("SUB", 300, false);
  // Writing a section opens it: the items that follow go inside until an end marker is written, so
  // the order of these calls decides the nesting.
  writeolditem(nullptr, s);
  zitem* a = newline(100, 0, 0, 10, 0);
  zitem* b = newline(200, 10, 0, 10, 5);
  writeolditem(nullptr, a);
  writeolditem(nullptr, b);
  writeolditem(nullptr, endmarker());
  // The sub-section moves its items by (1000, 2000).
  zoldrec sub = firstof(rootchain());
  ASSERT_EQ(sub.type, OLDREC_SECTION);
  uint8_t place[24];
  const float t[6] = {1000, 2000, 1, 0, 0, 1};
  for (int i = 0; i < 6; ++i) {
    int32_t v = 0;
    // Each of the six reals is converted to the old format's own 32-bit form before it is stored,
    // giving 6 x 4 = 24 bytes.
    putoldreal(t[i], &v);
    oldput32(place + 4 * i, v);
  }
  ASSERT_TRUE(putoldfield(sub, 8, OLDFIELD_BLOCK, place, 24));
  std::vector<zitem*> got = items();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0]->type, ITEM_SECTION);
  EXPECT_EQ(std::string(assection(got[0])->name, 3), "SUB");
  EXPECT_EQ(assection(got[0])->itemnum, 300);
  EXPECT_EQ(got[1]->type, ITEM_LINE);
  EXPECT_EQ(asline(got[1])->itemnum, 100);
  // The stored line starts at x 0 and the placement adds 1000; the second ends at y 5, which
  // becomes 2005. Items come back in the coordinates of the parent, not those of the sub-section.
  EXPECT_FLOAT_EQ(asline(got[1])->geom.startx, 1000.0f);
  EXPECT_FLOAT_EQ(asline(got[2])->geom.endy, 2005.0f);
  EXPECT_EQ(got[3]->type, ITEM_SECEND);
  EXPECT_EQ(got[4]->type, ITEM_SECEND);
  release(got);
  ideleteitem_impl(&s);
  ideleteitem_impl(&a);
  ideleteitem_impl(&b);
}

TEST_F(OldWsReadTest, IncludedDesignIsClosedAtOnce) {
  zitem* inc = newsection("LID", 100, true);
  zitem* a = newline(200, 0, 0, 1, 0);
  writeolditem(nullptr, inc);
  writeolditem(nullptr, a);
  // No end marker was written for the include, yet the walk returns one right after it, so the
  // line at 200 lands in the root and not in the include.
  std::vector<zitem*> got = items();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0]->type, ITEM_SECTION);
  EXPECT_EQ(assection(got[0])->include, 1);
  EXPECT_STREQ(assection(got[0])->u.filename, "LID.QRD");
  EXPECT_EQ(got[1]->type, ITEM_SECEND);
  EXPECT_EQ(got[2]->type, ITEM_LINE);
  EXPECT_EQ(got[3]->type, ITEM_SECEND);
  release(got);
  ideleteitem_impl(&inc);
  ideleteitem_impl(&a);
}

TEST_F(OldWsReadTest, ItemsAsTheyAreRebuilt) {
  // A text with a negative size and justification 0.
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  astext(text)->itemnum = 100;
  astext(text)->justify = 0;
  astext(text)->cell = ztextcell{-2.5f, 0, 0, 1, 2, 0, 0};
  makelongstr("HI", 2, &astext(text)->text);
  writeolditem(nullptr, text);
  // An arc of a quarter turn and radius 10.
  zitem* arc = nullptr;
  allocitem(&arc, ITEM_LINE);
  asline(arc)->itemnum = 200;
  asline(arc)->geom = zgeomline{15.707964f, 10.0f, 10, 0, 0, 10, 0, 0, 1.5707964f};
  writeolditem(nullptr, arc);
  // A dimension whose text has 200 characters.
  zoldrec dim;
  // The dimension is put together as a raw record at the end of the root's chain, so it is read
  // third, after the text and the arc.
  ASSERT_TRUE(newoldrecord(OLDREC_DIMFIRST, rootchain(), &dim));
  const std::string long200(200, 'd');
  uint8_t head[10] = {};
  oldput16(head, 300);
  uint8_t text4[4];
  // The text field holds two 16-bit values: the length, 200, and the reference writeoldtext
  // returns for the stored characters.
  oldput16(text4, 200);
  oldput16(text4 + 2, writeoldtext(long200.data(), 200));
  ASSERT_TRUE(putoldfield(dim, 16, OLDFIELD_BLOCK, head, 10));
  ASSERT_TRUE(putoldfield(dim, 4, OLDFIELD_BLOCK, text4, 4));

  std::vector<zitem*> got = items();
  ASSERT_EQ(got.size(), 4u);
  ASSERT_EQ(got[0]->type, ITEM_TEXT);
  // The size comes back as its absolute value, and justification 0 comes back as 2.
  EXPECT_FLOAT_EQ(astext(got[0])->cell.size, 2.5f);
  EXPECT_EQ(astext(got[0])->justify, 2);
  EXPECT_EQ(olddumplong(astext(got[0])->text), "HI");
  ASSERT_EQ(got[1]->type, ITEM_LINE);
  // The length of a quarter turn at radius 10 is 10 x pi/2 = 5 pi, about 15.708.
  EXPECT_NEAR(asline(got[1])->geom.length, 5.0 * 3.14159265, 1e-4);
  EXPECT_FLOAT_EQ(asline(got[1])->geom.radius, 10.0f);
  ASSERT_EQ(got[2]->type, ITEM_DIM1);
  EXPECT_EQ(asdim(got[2])->itemnum, 300);
  // A dimension keeps at most 132 characters, so the last 68 of the 200 are dropped and the length
  // is set to match.
  EXPECT_EQ(asdim(got[2])->textlen, 132);
  EXPECT_EQ(std::string(asdim(got[2])->text, 132), long200.substr(0, 132));
  release(got);
  ideleteitem_impl(&text);
  ideleteitem_impl(&arc);
}

TEST_F(OldWsReadTest, VariablesSkipRecordsNotDefined) {
  int16_t w1 = 0, w2 = 0;
  packoldname("X", 1, &w1, &w2);
  writeoldrealvar(w1, w2, 7.0f);
  packoldname("Y", 1, &w1, &w2);
  writeoldrealvar(w1, w2, 8.0f);
  packoldname("T$", 2, &w1, &w2);
  writeoldtextvar(w1, w2, "words", 5);
  // The first variable record is no longer defined. The variable chain is
  // named by the workspace definition record.
  zoldcursor root;
  firstinoldchain(goldws->roots[2], &root);
  nextinoldchain(&root);
  ASSERT_EQ(root.rec.type, OLDREC_WSDEF);
  const int16_t vars = static_cast<int16_t>(getoldint(root.rec, 20));
  // With field 28 at 0 the record of X counts as not defined though it stays in the chain, so the
  // walk has to step over it and begin at Y.
  putoldint(firstof(vars), 28, 0);
  // The walk is needed here just to end the writing and reopen the file for reading; its items are
  // released unused.
  std::vector<zitem*> got = items();
  release(got);

  ASSERT_TRUE(firstoldvariable());
  char name[4];
  int len = 0;
  oldvariablename(name, &len);
  EXPECT_EQ(std::string(name, static_cast<size_t>(len)), "Y");
  EXPECT_FLOAT_EQ(oldvariablereal(), 8.0f);
  zvarpath parsed{};
  ASSERT_TRUE(nextoldvariableparsed(false, &parsed));
  EXPECT_EQ(parsed.kind, VARKIND_TEXT);
  char text[16];
  oldvariabletext(text, &len, 16);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "words");
  // Running out of variables is a normal end: the call returns false and leaves no message.
  EXPECT_FALSE(nextoldvariable(false));
  EXPECT_TRUE(msgok());
}

TEST_F(OldWsTest, CutOrDamagedFileLeavesTheDocumentAsItWas) {
  olddoc d;
  buildoldsample(d);
  const std::string name = path("cut.wsp");
  ASSERT_EQ(save(d, name, 100), "      ");
  std::vector<char> bytes;
  {
    std::ifstream in(name, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  olddoc target;
  // The target holds a line of its own, so a restore that emptied or partly filled the document
  // before failing would show in the dump.
  target.line(target.root(), 100, 1, 2, 3, 4);
  const std::string before = structuredump(target.doc);
  // Cut after the header and the definitions: the pages the header names
  // are missing.
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    // The block closes the stream, so the six pages are on disk before the restore opens the file.
    out.write(bytes.data(), 6 * kOldPageSize);
  }
  clearmsg();
  EXPECT_EQ(restoredesignfile(target.doc, name.c_str()), 0);
  EXPECT_EQ(takecode(), "UIFEOF");
  EXPECT_EQ(structuredump(target.doc), before);
}

// A file cut at any length is a cut file to the reader, never an internal
// fault: the pages it lacks read as empty, and the page numbers found in
// them are no reason to stop with an internal error.
TEST_F(OldWsTest, FileCutAtAnyLengthFailsWithItsOwnCode) {
  olddoc d;
  buildoldsample(d);
  const std::string name = path("cutany.wsp");
  ASSERT_EQ(save(d, name, 100), "      ");
  std::vector<char> bytes;
  {
    std::ifstream in(name, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), static_cast<size_t>(2 * kOldPageSize));
  // The first cut keeps one whole page, and steps of 37 bytes then put cuts at many different
  // places inside pages, not just at their borders.
  for (size_t cut = kOldPageSize; cut < bytes.size(); cut += 37) {
    {
      std::ofstream out(name, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(cut));
    }
    // Each cut gets a fresh document, and the fault count is compared with its value just before,
    // as it runs on across restores.
    olddoc target;
    const int faults = internalerrorcount();
    clearmsg();
    EXPECT_EQ(restoredesignfile(target.doc, name.c_str()), 0) << cut;
    const std::string code = takecode();
    EXPECT_TRUE(code == "UIFEOF" || code == "UIFWSP") << cut << " " << code;
    EXPECT_EQ(internalerrorcount(), faults) << cut << " " << code;
  }
}

}  // namespace

namespace {

// An included design is a file of its own: the restore reads it from there
// (through the search list for a bare name), not from the including file.
TEST_F(OldWsTest, IncludedDesignIsReadFromItsOwnFile) {
  // The part is stored beside the other test files but named in the main design without its
  // folder, so it can be found only through the search list. It does not come from path(), so it
  // is noted for removal by hand.
  const std::string folder = dir_.substr(0, dir_.find_last_of('/'));
  olddoc part;
  buildoldsample(part);
  const std::string partname = "P" + std::to_string(::getpid() % 100000) + ".WSP";
  made_.push_back(folder + "/" + partname);
  ASSERT_EQ(save(part, folder + "/" + partname, 100), "      ");
  olddoc main;
  zitemtree* l1 = main.section(main.root(), "L1", 100);
  main.include(l1, "PART", 200, partname.c_str(), 0.0f, 0.0f);
  const std::string mainname = path("main.wsp");
  ASSERT_EQ(save(main, mainname, 100), "      ");

  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  addsearchentry((folder + "/").c_str(), "", kSearchText, &list, false);
  setsearchlist(list);
  olddoc back;
  clearmsg();
  const int ok = restoredesignfile(back.doc, mainname.c_str());
  const std::string code = takecode();
  // The global list is put back before the test's own list is freed and before the ASSERT, which
  // could leave the test and skip the reset.
  setsearchlist(saved);
  iclearsearch_impl(&list);
  ASSERT_EQ(ok, 1) << code;
  // The included design becomes a document of its own, chained behind the one restored. It keeps
  // the bare file name, and its dump must equal the whole sample, variables included.
  zdoc_tag* embedded = back.doc->docchainnext;
  ASSERT_NE(embedded, nullptr);
  EXPECT_STREQ(embedded->docfilename, partname.c_str());
  EXPECT_EQ(olddump(embedded), olddump(part.doc));
}

}  // namespace
