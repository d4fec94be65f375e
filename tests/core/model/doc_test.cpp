/*
 * Checks the life of document and view records: their start values, copying, clearing and release,
 * and which pair is current. Embedded documents hang in one chain below a top document, and the
 * tests follow that chain as members are added, looked up and deleted. Ownership runs through most
 * of the checks: a copy must not share lists with its source, and a reference frees its document
 * only when it owns it. The later tests build temporary designs and restore a view from the
 * variables saved in them. The current document and view are shared by the whole program, so tests
 * that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/rangesel.h"
#include "core/model/selfilter.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

// Gives each test a freshly initialised document and remembers the current pair, since many tests
// make the local doc current. TearDown puts the pair back, so that no pointer to this member stays
// current after the test.
struct DocTest : ::testing::Test {
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = nullptr;
  zdoc_tag doc{};
  void SetUp() override {
    saveddoc = getcurdoc();
    savedview = getcurview();
    clearmsg();
    iinitdoc_impl(&doc);
  }
  void TearDown() override {
    idestroydoc_impl(&doc);
    setcurdoc(saveddoc);
    setcurview(savedview);
    clearmsg();
  }
};

TEST_F(DocTest, StartValues) {
  EXPECT_EQ(doc.loaded, 0);
  EXPECT_FLOAT_EQ(doc.pointtol, 0.005f);
  EXPECT_FLOAT_EQ(doc.unitscale, 1.0f);
  // The environment points back at its own record. A plain byte copy would therefore still name
  // the source, which is why the copy test checks this field again.
  EXPECT_EQ(doc.workenv.document, &doc);
  EXPECT_EQ(doc.workenv.node, nullptr);
  EXPECT_FLOAT_EQ(doc.workenv.transform.m11, 1.0f);
  EXPECT_FLOAT_EQ(doc.workenv.transform.m22, 1.0f);
  EXPECT_EQ(doc.defcuritem, 100);
  EXPECT_EQ(doc.docvarcount, 3264);
  EXPECT_EQ(doc.levelvarcount, 64);
  EXPECT_EQ(doc.membervarcount, 4544);
  EXPECT_EQ(doc.pickends, 1);
  EXPECT_EQ(doc.undo.undosizelimit, 4000000);
  EXPECT_EQ(doc.undo.maxundosteps, 10000);
  EXPECT_EQ(doc.undo.undoon, 1);
  for (int k = 0; k < kSelKinds; ++k) EXPECT_EQ(doc.docfilter.kindflags[k], 1);
  EXPECT_EQ(doc.drawdefaults.numformat, 'U');
  EXPECT_EQ(doc.drawdefaults.numdecimals, 99);
  EXPECT_EQ(doc.drawdefaults.contype, 34);
  EXPECT_FLOAT_EQ(doc.drawdefaults.conlength, 5.08f);
  EXPECT_EQ(doc.fileformat, 1);
  EXPECT_FLOAT_EQ(doc.savedunitscale, 1.0f);
  // A record that held another document starts afresh too: the select
  // tool's first mode and no remembered division count.
  zdoc_tag other;
  // Fills the record with garbage first, so a field that initdoc forgets shows up as a wrong
  // value. It also means initdoc must not follow or free pointers it finds in the record.
  std::memset(&other, 0xAB, sizeof other);
  initdoc(&other);
  // The fixture's document was the last one initialised, so the next serial is exactly one higher.
  EXPECT_EQ(other.serial, doc.serial + 1);
  EXPECT_EQ(other.selectionmode, 0);
  EXPECT_EQ(other.divisioncount, 0);
  freedoc(&other);
}

TEST_F(DocTest, UnitScaleOfCurrentDocument) {
  // Without a current document the scale falls back to 25.4. The document's own 25.4 looks the
  // same as that fallback, so it is the later change to 1.0 that proves the record is read.
  setcurdoc(nullptr);
  EXPECT_FLOAT_EQ(getdocunitscale(), 25.4f);
  doc.unitscale = 25.4f;
  setcurdoc(&doc);
  EXPECT_FLOAT_EQ(getdocunitscale(), 25.4f);
  doc.unitscale = 1.0f;
  EXPECT_FLOAT_EQ(getdocunitscale(), 1.0f);
}

TEST_F(DocTest, EmbeddedDocumentsAreFoundByBaseNameInAnyCase) {
  // The directory is dropped and the base name keeps its case, while lookups ignore case. Adding a
  // name that is already in the chain returns the existing record, whatever directory it came
  // with.
  zdoc_tag* box = addembeddoc(&doc, "C:\\JOBS\\Box.qrd");
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->docfilename, "Box.qrd");
  EXPECT_EQ(box->docchaintop, &doc);
  EXPECT_EQ(igetdocdata1_impl(&doc, "BOX.QRD"), box);
  EXPECT_EQ(addembeddoc(&doc, "box.QRD"), box);
  EXPECT_EQ(addembeddoc(&doc, "/other/dir/BOX.qrd"), box);

  // A second name goes to the end of the top's chain, also when added from
  // an embedded member; every member finds every other.
  zdoc_tag* lid = addembeddoc(box, "D:\\x\\lid.qrd");
  EXPECT_EQ(lid->docchaintop, &doc);
  EXPECT_EQ(doc.docchainnext, box);
  EXPECT_EQ(box->docchainnext, lid);
  EXPECT_EQ(igetdocdata1_impl(lid, "box.qrd"), box);
  EXPECT_EQ(igetdocdata1_impl(&doc, "missing.qrd"), nullptr);
  EXPECT_EQ(igetdocdata1_impl(nullptr, "box.qrd"), nullptr);

  // The top document itself answers to its own name.
  std::strcpy(doc.docfilename, "Top.qrd");
  EXPECT_EQ(igetdocdata1_impl(lid, "c:\\a\\TOP.QRD"), &doc);

  // deletedoc unlinks a member from the middle of the chain.
  deletedoc(box);
  EXPECT_EQ(doc.docchainnext, lid);
  EXPECT_EQ(igetdocdata1_impl(&doc, "Box.qrd"), nullptr);
  // The top's release frees the rest (checked by the leak sanitizer).
}

TEST_F(DocTest, AddEmbedWithoutDocumentGivesFreeStandingDocument) {
  // With no parent there is no chain whose release would free this document, so the test deletes
  // it itself.
  zdoc_tag* alone = addembeddoc(nullptr, "a\\b\\Alone.qrd");
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->docchaintop, nullptr);
  EXPECT_STREQ(alone->docfilename, "Alone.qrd");
  deletedoc(alone);
}

TEST_F(DocTest, FileNameOnlyForLoadedDocuments) {
  char out[kDocFileNameSize];
  std::strcpy(doc.docfilename, "A.qrd");
  // The name is already set here, so the refusal comes from loaded still being 0.
  EXPECT_FALSE(getdocfilename(&doc, out, sizeof out));
  EXPECT_FALSE(getdocfilename(nullptr, out, sizeof out));
  doc.loaded = 1;
  ASSERT_TRUE(getdocfilename(&doc, out, sizeof out));
  EXPECT_STREQ(out, "A.qrd");

  zdoc_tag oneup;
  initdoc(&oneup);
  std::strcpy(oneup.docfilename, "OneUp.qrd");
  doc.oneupdoc = &oneup;
  doc.oneupswitch = 1;
  // A count of 1 still gives the document's own name; from the count of 2 below, the name comes
  // from oneupdoc.
  doc.oneupcount = 1;
  ASSERT_TRUE(getdocfilename(&doc, out, sizeof out));
  EXPECT_STREQ(out, "A.qrd");
  doc.oneupcount = 2;
  ASSERT_TRUE(getdocfilename(&doc, out, sizeof out));
  EXPECT_STREQ(out, "OneUp.qrd");
  // Four bytes hold three characters and the terminator, so "OneUp.qrd" is cut to "One" and the
  // call still succeeds.
  char tiny[4];
  ASSERT_TRUE(getdocfilename(&doc, tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "One");
  // The link is cut before the local record is freed, so the fixture's teardown of doc finds no
  // pointer to it.
  doc.oneupdoc = nullptr;
  freedoc(&oneup);
}

// Gives the source one entry in each of several owned lists, copies the record, frees the copy and
// then looks at the source again. A list shared by both would be released with the copy, and the
// checks at the end would read freed memory.
TEST_F(DocTest, CopyKeepsSourceListsIntact) {
  zdoc_tag* member = addembeddoc(&doc, "member.qrd");
  doc.varblocks[1] = static_cast<zvarslot*>(std::calloc(kVarBlockSlots, sizeof(zvarslot)));
  doc.varblocks[1][3].real = 7.5f;
  auto* rec = static_cast<zsmallrecord*>(std::calloc(1, sizeof(zsmallrecord)));
  doc.smallrecords = rec;
  doc.unitscale = 25.4f;
  doc.docmode = 3;
  doc.rulespacing = new zrulespacing{};
  doc.rulespacing->spacing[1][2] = 3.0f;
  zlineitem* marker = newlinexy(1.0f, 2.0f, 1.0f, 2.0f);
  appenditem(&doc.templist, marker);
  addtagentry(&doc, 17);
  doc.outindextable = static_cast<zoutindexentry*>(std::calloc(1, sizeof(zoutindexentry)));
  doc.outindexcount = 1;
  zlineitem* indexed = newlinexy(0.0f, 0.0f, 3.0f, 0.0f);
  appenditem(&doc.outindextable[0].list, indexed);

  // Raw memory, so copydocrecord must set up the whole record and cannot rely on earlier contents.
  auto* copy = static_cast<zdoc_tag*>(std::malloc(sizeof(zdoc_tag)));
  copydocrecord(&doc, copy);
  // Owned lists start out empty in the copy, while plain values such as the unit scale 25.4 and
  // mode 3 are carried over.
  EXPECT_EQ(copy->tagentries, nullptr);
  EXPECT_EQ(copy->outindextable, nullptr);
  EXPECT_EQ(copy->outindexcount, 0);
  EXPECT_EQ(copy->rulespacing, nullptr);
  EXPECT_EQ(copy->templist, nullptr);
  EXPECT_FLOAT_EQ(copy->unitscale, 25.4f);
  EXPECT_EQ(copy->docmode, 3);
  // Must name the copy itself; the source's address here would lead work on the copy back to the
  // source.
  EXPECT_EQ(copy->workenv.document, copy);
  EXPECT_EQ(copy->docchainnext, nullptr);
  EXPECT_EQ(copy->varblocks[1], nullptr);
  EXPECT_EQ(copy->smallrecords, nullptr);
  EXPECT_EQ(copy->undo.maxundosteps, 10000);
  // freedoc releases what the record holds, not the record, so the malloc above needs its own
  // free.
  freedoc(copy);
  std::free(copy);

  EXPECT_EQ(doc.docchainnext, member);
  EXPECT_FLOAT_EQ(doc.varblocks[1][3].real, 7.5f);
  EXPECT_EQ(doc.smallrecords, rec);
  EXPECT_EQ(doc.rulespacing->spacing[1][2], 3.0f);
  EXPECT_EQ(doc.templist, marker);
  EXPECT_EQ(counttagentries(&doc, 17), 1);
  ASSERT_NE(doc.outindextable, nullptr);
  EXPECT_EQ(doc.outindextable[0].list, indexed);
}

// For a document that is not loaded, clearing resets the undo and redo counts but leaves the
// variable blocks and the file name alone. The next test shows the loaded case, where the
// variables go as well.
TEST_F(DocTest, ClearWorkspaceOfUnloadedDocumentKeepsVariablesAndName) {
  zview_tag view;
  iinitview_impl(&view);
  std::strcpy(doc.docfilename, "Keep.qrd");
  doc.varblocks[2] = static_cast<zvarslot*>(std::calloc(kVarBlockSlots, sizeof(zvarslot)));
  doc.undo.undocount = 3;
  doc.undo.redocount = 2;
  clearworkspace(&doc, &view);
  EXPECT_EQ(doc.undo.undocount, 0);
  EXPECT_EQ(doc.undo.redocount, 0);
  EXPECT_NE(doc.varblocks[2], nullptr);
  EXPECT_STREQ(doc.docfilename, "Keep.qrd");
  freeview(&view);
}

TEST_F(DocTest, ClearWorkspaceOfLoadedDocumentUnloadsIt) {
  zview_tag view;
  iinitview_impl(&view);
  setcurdoc(&doc);
  doc.loaded = 1;
  doc.usecount = 1;
  doc.oneupswitch = 1;
  // Differs from the start value, so that the return to 3264 shows the count was reset.
  doc.docvarcount = 5000;
  doc.varblocks[2] = static_cast<zvarslot*>(std::calloc(kVarBlockSlots, sizeof(zvarslot)));
  view.state0 = 1;
  view.display[2] = 1;
  zitem* symbol = nullptr;
  allocitem(&symbol, ITEM_LINE);
  // Gives the view an item of its own; clearing must leave the pointer null, so that freeview
  // below does not meet it again.
  view.plot.symbol = symbol;
  gwork->execlevel = 1;  // no console message
  clearworkspace(&doc, &view);
  gwork->execlevel = 0;
  EXPECT_EQ(doc.loaded, 0);
  EXPECT_EQ(doc.usecount, 0);
  EXPECT_EQ(doc.oneupswitch, 0);
  EXPECT_EQ(doc.docvarcount, 3264);
  EXPECT_EQ(doc.varblocks[2], nullptr);
  EXPECT_EQ(view.state0, 0);
  EXPECT_EQ(view.display[2], 0);
  EXPECT_EQ(view.plot.symbol, nullptr);
  EXPECT_EQ(doc.workenv.document, &doc);
  freeview(&view);
}

TEST_F(DocTest, PushAndPopRestoreThePair) {
  zview_tag view;
  iinitview_impl(&view);
  zdoc_tag other;
  initdoc(&other);
  setcurdoc(&doc);
  setcurview(nullptr);
  // Depth is compared with this value at the end, so two pushes and two pops must balance.
  int depth = docviewdepth();
  pushdocview(&other, &view);
  EXPECT_EQ(getcurdoc(), &other);
  EXPECT_EQ(getcurview(), &view);
  // An empty pair is a valid entry: it hides the current document and view until it is popped. The
  // pops then go back through other and view to doc and no view.
  pushdocview(nullptr, nullptr);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcur3dstate(), nullptr);
  popdocview();
  EXPECT_EQ(getcurdoc(), &other);
  popdocview();
  EXPECT_EQ(getcurdoc(), &doc);
  EXPECT_EQ(getcurview(), nullptr);
  EXPECT_EQ(docviewdepth(), depth);
  popdocview();  // an empty stack leaves the pair alone
  EXPECT_EQ(getcurdoc(), &doc);
  freedoc(&other);
  freeview(&view);
}

// auxflag tells whether the environment owns its document. With 0 the call changes nothing; with 1
// it frees the document and clears the pointer.
TEST_F(DocTest, ReleaseDocRefFreesOnlyOwnedTemporaryDocuments) {
  zdoc_tag* temp = addembeddoc(nullptr, "temp.qrd");
  zenviron env{};
  env.document = temp;
  env.auxflag = 0;
  releasedocref(&env);
  EXPECT_EQ(env.document, temp);  // not owned: untouched
  env.auxflag = 1;
  releasedocref(&env);
  EXPECT_EQ(env.document, nullptr);

  // The current document is never freed, but the reference goes.
  setcurdoc(&doc);
  env.document = &doc;
  env.auxflag = 1;
  releasedocref(&env);
  EXPECT_EQ(env.document, nullptr);
  // Reads the record after the release to show it is still intact; the fixture's teardown needs it
  // too.
  EXPECT_EQ(doc.workenv.document, &doc);
}

TEST(ViewTest, InitCopyAndReset) {
  zdoc_tag doc;
  initdoc(&doc);
  zdoc_tag* saved = getcurdoc();
  zview_tag* savedview = getcurview();
  // Set before the view is initialised, because the view's environment takes the current document.
  setcurdoc(&doc);
  zview_tag view;
  iinitview_impl(&view);
  // Initialising a view does not make it current.
  EXPECT_EQ(getcurview(), savedview);
  EXPECT_EQ(view.refresh, 1);
  EXPECT_EQ(view.display[1], 1);
  EXPECT_EQ(view.itemstep, 100);
  EXPECT_EQ(view.defaultstep, 100);
  EXPECT_FLOAT_EQ(view.lastangle, 1e11f);
  EXPECT_EQ(view.workenv.document, &doc);
  for (int k = 0; k < kSelKinds; ++k) EXPECT_EQ(view.viewfilter.kindflags[k], 1);

  view.curitem = 300;
  // Moved away from its start value, as is the shift of 5 below, so that the reset has something
  // to undo in the copy.
  view.value2 = 0;
  view.disptrans1.tx = 5.0f;
  zview_tag copy;
  icopyview_impl(&view, &copy);
  EXPECT_EQ(copy.curitem, 300);
  EXPECT_EQ(copy.labels, nullptr);
  EXPECT_EQ(resetviewstate(&doc, &copy, true), 1);
  EXPECT_FLOAT_EQ(copy.disptrans1.tx, 0.0f);
  EXPECT_EQ(copy.value2, 1);
  EXPECT_EQ(copy.dispenv.document, &doc);
  // A fresh screen state: identity placement, zero extent.
  ASSERT_NE(copy.screenstate, nullptr);
  EXPECT_FLOAT_EQ(copy.screenstate->wnd.transform.m11, 1.0f);
  EXPECT_FLOAT_EQ(copy.screenstate->wnd.transform.m22, 1.0f);
  EXPECT_FLOAT_EQ(copy.screenstate->wnd.transform.m12, 0.0f);
  EXPECT_FLOAT_EQ(copy.screenstate->paintextent.xmax, 0.0f);
  freeview(&copy);
  freeview(&view);
  freedoc(&doc);
  setcurdoc(saved);
}

// A copy of a view (print preview, thumbnail, plot window) shows the layers
// the view shows, and owns what it frees.
TEST(ViewTest, CopyKeepsFilterAndOwnsItsState) {
  zview_tag view;
  iinitview_impl(&view);
  // Range 100 to 290 of kind 8: 200 lies inside and 300 outside, which the checks on the copy use
  // to see that the range itself came across.
  appendselrange(&view.viewfilter, 8, 100, 290);
  zscreenstate* state = viewscreenstate(&view);
  state->drawheight = 480;
  zview_tag copy;
  icopyview_impl(&view, &copy);
  ASSERT_NE(copy.viewfilter.blocks, nullptr);
  // Equal contents but different blocks. With a shared pointer, freeing the copy would take the
  // filter away from the view, which is tested again after freeview.
  EXPECT_NE(copy.viewfilter.blocks, view.viewfilter.blocks);
  EXPECT_TRUE(selkindhasvalue(&copy.viewfilter, 8, 200));
  EXPECT_FALSE(selkindhasvalue(&copy.viewfilter, 8, 300));
  ASSERT_NE(copy.screenstate, nullptr);
  EXPECT_NE(copy.screenstate, view.screenstate);
  EXPECT_EQ(copy.screenstate->drawheight, 480);
  freeview(&copy);
  EXPECT_EQ(view.screenstate, state);
  EXPECT_TRUE(selkindhasvalue(&view.viewfilter, 8, 200));

  // A reset takes a fresh state record and, in full, drops the layers.
  EXPECT_EQ(resetviewstate(nullptr, &view, true), 1);
  ASSERT_NE(view.screenstate, nullptr);
  EXPECT_EQ(view.screenstate->drawheight, 0);
  EXPECT_EQ(view.viewfilter.blocks, nullptr);
  freeview(&view);
}

TEST(TemporaryDesign, HoldsItsSectionsAndSide) {
  zdoc_tag* doc = inewtemporarydesign_impl();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(msgok());
  EXPECT_STREQ(doc->docfilename, "TEMPDESIGN.QRD");
  EXPECT_EQ(doc->usecount, 1);
  // Just the low byte of loaded is looked at here, not the full value.
  EXPECT_NE(doc->loaded & 0xff, 0);
  EXPECT_EQ(doc->workenv.node, doc->rootsection);
  // The layout is the root holding S, and S holding D and U. Item numbers count within the parent,
  // so S and D can both be 100.
  zitemtree* s = findsubsection(doc->rootsection, "S");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->firstnum, 100);
  zitemtree* d = findsubsection(s, "D");
  zitemtree* u = findsubsection(s, "U");
  ASSERT_NE(d, nullptr);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(d->firstnum, 100);
  EXPECT_EQ(u->firstnum, 200);
  // Starts at 0, so the -1 must have been read from the design.
  float side = 0;
  EXPECT_EQ(getrealvarbyname(doc, "SIDE", &side), 1);
  EXPECT_EQ(side, -1.0f);

  // The grain direction reads "GRAIN", turned round while output reverses it.
  ASSERT_EQ(setrealvarbyname(doc, "GRAIN", 1.0f), 1);
  EXPECT_EQ(getgraindir(doc), 1);
  // A global switch, not part of the design: direction 1 reads as 2 while it is set. It is put
  // back to 0 so that later tests see the normal direction.
  gwork->grainreversed = 1;
  EXPECT_EQ(getgraindir(doc), 2);
  gwork->grainreversed = 0;
  iclosetemporarydesign_impl(doc);
  clearmsg();
}

// The kind-8 ranges a layer text gives, as "from-to" pairs.
std::vector<std::string> layerranges(const zselblock* chain) {
  std::vector<std::string> out;
  for (const zselblock* b = chain; b != nullptr; b = b->nextrange)
    out.push_back(std::to_string(b->u.i.rangefrom) + "-" + std::to_string(b->u.i.rangeto));
  return out;
}
// Runs the expected text through the range parser, so the table can be written as layer texts and
// compared range by range. The strings are copies and outlive the chain, which is freed here.
std::vector<std::string> layerranges(const char* text) {
  zselblock* chain = nullptr;
  isetuprangesel_impl(8, text, &chain);
  std::vector<std::string> out = layerranges(chain);
  iremselblks_impl(&chain);
  return out;
}

TEST_F(DocTest, CurrentStateChoosesTheLayersShown) {
  // How the rows are decided: with design set, the second row ignores both OVSON and ZNOL, and the
  // marker alone chooses between 0.1,0.2,1 and the full 0..290. Otherwise a defined OVSON wins and
  // is joined to 0.1,0.2; an empty one leaves just those two. Without OVSON, a marker with ZNOL 1
  // gives 1 and 3, with ZNOL 0 just 1, and a missing marker or a deleted ZNOL gives 0..290.
  struct Case {
    bool design;
    bool marker;           // item 10 in the working section
    const char* ovson;     // "STATE.OVSON$", null when undefined
    float znol;            // "ZNOL", below 0 when deleted
    const char* layers;
  } cases[] = {
      {true, true, nullptr, -1, "0.1,0.2,1"},
      {true, false, "7", 1, "0..290"},
      {false, false, "7", -1, "0.1,0.2,7"},
      {false, false, "0.1,0.2,3", -1, "0.1,0.2,3"},
      {false, false, "", -1, "0.1,0.2"},
      // As a save writes it: the top-level sections parted by blanks.
      {false, false, "1 3  150 ", -1, "0.1,0.2,1,3,150"},
      {false, true, nullptr, 1, "0.1,0.2,1,3"},
      {false, true, nullptr, 0, "0.1,0.2,1"},
      {false, true, nullptr, -1, "0..290"},
      {false, false, nullptr, 1, "0..290"},
  };
  for (const Case& c : cases) {
    zdoc_tag* d = inewtemporarydesign_impl();  // ":S" is item 100
    // A second top-level section beside S, so that rows showing layer 3 can be told from those
    // showing just layer 1.
    zitemtree* o1 = newtreenode();
    addsectionnode(o1, "O1", 300, d->rootsection);
    if (c.marker) {
      zlineitem* l = newlinexy(0, 0, 1, 0);
      l->itemnum = 10;
      additemnode(d, l, d->rootsection, nullptr);
    }
    // The STATE. group is defined before its members are set below; OVSON$ stays undefined in rows
    // with a null text.
    ASSERT_NE(definevarbyname(d, "STATE."), 0);
    if (c.ovson != nullptr) {
      ASSERT_EQ(settextvarbyname(d, "STATE.OVSON$", c.ovson), 1);
    }
    if (c.znol >= 0) {
      ASSERT_EQ(setrealvarbyname(d, "ZNOL", c.znol), 1);
    } else {
      // Makes sure the variable is absent, which the table treats differently from 0. Any message
      // left by the deletion is dropped, so it cannot leak into the call under test.
      deletevarbyname(d, "ZNOL");
      clearmsg();
    }
    ASSERT_EQ(setrealvarbyname(d, "STATE.CURX", 12.5f), 1);
    ASSERT_EQ(setrealvarbyname(d, "STATE.CURY", -3.0f), 1);
    setcurdoc(d);
    zview_tag view{};
    iinitview_impl(&view);
    igetcurrstate_impl(d, &view, c.design);
    clearmsg();
    const zselblock* b = view.viewfilter.blocks;
    // An assertion rather than an expectation, because the lines below dereference the block.
    ASSERT_NE(b, nullptr) << c.layers;
    EXPECT_EQ(b->kind, 8);
    EXPECT_EQ(layerranges(b), layerranges(c.layers)) << c.layers << " " << c.design << c.marker << c.znol;
    EXPECT_FLOAT_EQ(view.lastpoint.x, 12.5f);
    EXPECT_FLOAT_EQ(view.lastpoint.y, -3.0f);
    // Asked again, the state replaces its own block.
    igetcurrstate_impl(d, &view, c.design);
    clearmsg();
    int blocks = 0;
    for (const zselblock* k = view.viewfilter.blocks; k != nullptr; k = k->nextblock) ++blocks;
    // A second call that appended its ranges instead of replacing them would leave two blocks.
    EXPECT_EQ(blocks, 1);
    freeview(&view);
    // The design is about to be closed, so it must stop being the current document first.
    setcurdoc(nullptr);
    iclosetemporarydesign_impl(d);
  }
}

TEST_F(DocTest, CurrentStateTakesThePlotStyleByName) {
  zplotstyle* a = nullptr;
  zplotstyle* b = nullptr;
  newstyle(&a);
  newstyle(&b);
  std::strcpy(a->name, "Proof");
  std::strcpy(b->name, "Die");
  a->next = b;
  zplotstyle* const saved = gwork->plotstylelist;
  gwork->plotstylelist = a;
  zview_tag view{};
  iinitview_impl(&view);
  // Cleared so that the first pass proves the style was found by name and not left over from
  // initialisation.
  view.viewoptions.plotstyle = nullptr;
  zdoc_tag* d = inewtemporarydesign_impl();
  setcurdoc(d);
  ASSERT_NE(definevarbyname(d, "STATE."), 0);
  // The order matters: "Die" selects b, and the unknown "Missing" must then leave b in place. Run
  // the other way round, the first check would find no style.
  for (const char* name : {"Die", "Missing"}) {
    ASSERT_EQ(settextvarbyname(d, "STATE.PSTYL$", name), 1);
    igetcurrstate_impl(d, &view, true);
    clearmsg();
    EXPECT_EQ(view.viewoptions.plotstyle, b) << name;
  }
  freeview(&view);
  setcurdoc(nullptr);
  iclosetemporarydesign_impl(d);
  // The global list gets its old head back before the two local styles are freed, so it does not
  // end up pointing at them.
  gwork->plotstylelist = saved;
  freestyle(&a);
  freestyle(&b);
}

// A false result always comes with its reason: "not built yet" is never
// mistaken for a state that could not be restored.
TEST_F(DocTest, CurrentStateFailureCarriesACode) {
  // The fixture's document is merely initialised, not loaded and without a root section, which
  // makes it a likely case for failure. Success is accepted as well; what is ruled out is false
  // with no message set.
  zview_tag view{};
  iinitview_impl(&view);
  for (bool design : {false, true}) {
    // Cleared on each pass, so a code left by the first call cannot excuse a silent failure of the
    // second.
    clearmsg();
    const bool ok = igetcurrstate_impl(&doc, &view, design);
    EXPECT_TRUE(ok || !msgok()) << design;
  }
  clearmsg();
  freeview(&view);
}

}  // namespace
