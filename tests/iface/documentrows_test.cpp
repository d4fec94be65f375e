// Variables, plot options, plotted rule types and print items as the front
// end's documents, views and plot dialogs move them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/func/docvars.h"
#include "core/lang/evaluate.h"
#include "core/lang/varstore.h"
#include "iface/documents.h"
#include "iface/docvars.h"
#include "iface/mfgtooling.h"
#include "core/lang/msgfile.h"
#include "iface/printgraphics.h"
#include "iface/runcommand.h"
#include "iface/viewpaint.h"
#include "korvid/context.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceDocumentRows : public DesignTest {
 protected:
  // Exported calls may leave no pair current, so tests call this before they use core routines
  // directly and again before they end.
  void current() {
    setcurdoc(&doc);
    setcurview(&view);
  }
};

TEST_F(IfaceDocumentRows, VariablesDefinedSetAndDeleted) {
  // A name ending in a dot is accepted, and so is a member below it. A malformed name only gives
  // false and leaves no message code pending.
  EXPECT_TRUE(idefinevariable(&doc, "LAYR."));
  EXPECT_TRUE(idefinevariable(&doc, "LAYR.W"));
  EXPECT_FALSE(idefinevariable(&doc, "1BAD+"));
  EXPECT_TRUE(msgok());
  EXPECT_FALSE(idefinevariable(nullptr, "A"));
  current();
  EXPECT_TRUE(varexists(&doc, "LAYR.W"));

  // The number of bases is kept as the variable FOLD.NBASES: setting creates it with the value 3,
  // and deleting removes the variable itself.
  ASSERT_TRUE(isetfoldnbases(&doc, &view, 3.0f));
  current();
  float n = 0.0f;
  ASSERT_NE(getrealvarbyname(&doc, "FOLD.NBASES", &n), 0);
  EXPECT_EQ(n, 3.0f);
  EXPECT_TRUE(idelfoldnbases(&doc, &view));
  current();
  EXPECT_FALSE(varexists(&doc, "FOLD.NBASES"));
  EXPECT_FALSE(isetfoldnbases(nullptr, &view, 1.0f));

  int16_t l = 0, w = 0, d = 0;
  igetAltLWDVars(&doc, &l, &w, &d);
  // The three outputs are character codes held in 16-bit integers, with L, W and D as the letters
  // when nothing else was set.
  EXPECT_EQ(std::string({char(l), char(w), char(d)}), "LWD");
  float v = 9.0f;
  char text[64] = "x";
  // A design that is not embedded gives a null pointer for a number and 0 for a text, and the
  // context is cleared.
  EXPECT_EQ(igetembedrealvar(&doc, "NOSUCH.QRD", "L", &v), nullptr);
  EXPECT_EQ(igetembedtextvar(&doc, "NOSUCH.QRD", "N$", text), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  current();
}

TEST_F(IfaceDocumentRows, PlotOptionsKeepTheirRules) {
  // A row holds the document mode, the 14 options given, the 14 expected back and the expected
  // flag.
  struct row {
    int32_t docmode;
    std::vector<uint8_t> set;
    std::vector<uint8_t> got;
    uint8_t any;
  };
  const std::vector<row> rows = {
      // The third option clears the eighth and ninth; the second sets the flag.
      {1, {0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
      // A layout never has the counter option.
      {3, {1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1}, 0},
  };
  for (const row& r : rows) {
    // A fresh view for each row keeps options set by the row before out of the result.
    zview_tag fresh{};
    iinitview(&fresh);
    doc.docmode = r.docmode;
    EXPECT_TRUE(isetplotopts(&doc, &fresh, r.set.data()));
    // Filled with 9, which is no option value, so an entry the getter skips would show up.
    std::vector<uint8_t> got(14, 9);
    EXPECT_TRUE(igetplotopts(&doc, &fresh, got.data()));
    EXPECT_EQ(got, r.got) << r.docmode;
    EXPECT_EQ(fresh.plot.dialogoptsany, r.any) << r.docmode;
    // The paint reads them through their roles.
    const zplotoptions& o = fresh.plot.options;
    EXPECT_EQ(o.arrows, got[1]);
    EXPECT_EQ(o.allbridges, got[2]);
    EXPECT_EQ(o.counteroutline, got[3]);
    EXPECT_EQ(o.endpoints, got[4]);
    EXPECT_EQ(o.bridgeopt1, got[7]);
    EXPECT_EQ(o.stripoverlay, got[9]);
    EXPECT_EQ(o.dieoverlay, got[10]);
    EXPECT_EQ(o.screencentres, got[12]);
    EXPECT_EQ(fresh.plot.decorationsshown, r.any) << r.docmode;
    freeview(&fresh);
  }
  doc.docmode = 1;
  current();
}

TEST_F(IfaceDocumentRows, PlottedRuleTypesRoundTrip) {
  // Type 5 and the last index, 272, are switched off, so both an inner entry and the end of the
  // array are covered.
  std::vector<int16_t> flags(273, 1);
  flags[5] = 0;
  flags[272] = 0;
  isetplotlinetypes(&doc, &view, flags.data());
  std::vector<int16_t> got(273, 7);
  igetplotlinetypes(&doc, &view, got.data());
  EXPECT_EQ(got, flags);
  // Setting all flags again has to bring back the two types that were off, so an earlier choice
  // must not linger in the view.
  std::fill(flags.begin(), flags.end(), int16_t{1});
  isetplotlinetypes(&doc, &view, flags.data());
  igetplotlinetypes(&doc, &view, got.data());
  EXPECT_EQ(got, flags);
  EXPECT_EQ(getcurdoc(), nullptr);
  current();
}

TEST_F(IfaceDocumentRows, PrintItemsRemovedByIdAndChosenByIndex) {
  zprintitem* list = nullptr;
  // The tail points at the link to be filled next, which lets the first item be stored like the
  // later ones.
  zprintitem** tail = &list;
  for (int id : {4, 6, 8}) {
    *tail = inewpritem();
    (*tail)->id = id;
    std::snprintf((*tail)->name, sizeof (*tail)->name, "P%d", id);
    tail = &(*tail)->next;
  }
  ASSERT_EQ(isetprintitems_impl(&doc, list), 1);
  // The index counts from 1 while the document stores the id: index 2 of the ids 4, 6 and 8 gives
  // 6.
  isetcurrentprintitemindex(&doc, 2);
  EXPECT_EQ(doc.curprintitem, 6);
  isetcurrentprintitemindex(&doc, 9);  // no such item: unchanged
  EXPECT_EQ(doc.curprintitem, 6);
  current();

  // The returned head must replace the caller's pointer. Removing 6 keeps 4 as the head, but
  // removing 4 makes 8 the new one; an id that is not there leaves the list as it is.
  list = iremoveprintitemid(6, list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->id, 4);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->id, 8);
  list = iremoveprintitemid(4, list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->id, 8);
  EXPECT_EQ(iremoveprintitemid(99, list), list);
  idelpritem(&list);
}

TEST_F(IfaceDocumentRows, CommandOutputGivesTheMessageText) {
  std::string out(kMsgTextSize + 1, 'x');
  // Success without a message must still empty the buffer, which was filled with x.
  EXPECT_TRUE(icommandoutput(&doc, &view, nullptr, nullptr, "SET CO = 2", out.data()));
  EXPECT_EQ(out[0], '\0');
  EXPECT_FALSE(icommandoutput(&doc, &view, nullptr, nullptr, "NOSUCHVERBQ 1", out.data()));
  EXPECT_GT(std::strlen(out.c_str()), 0u);
  // A warning succeeds and still hands its text out.
  std::fill(out.begin(), out.end(), 'x');
  EXPECT_TRUE(icommandoutput(&doc, &view, nullptr, nullptr, "JOURNAL OFF", out.data()));
  char expected[kMsgTextSize];
  int16_t length = 0;
  // The expected text is compared by the length handed out, so it does not depend on a terminator.
  getinterrmsg_impl("WIJOFF", expected, &length);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(out.c_str()), std::string(expected, static_cast<size_t>(length)));
  EXPECT_TRUE(msgok());
  // The pair of the caller is current again.
  EXPECT_EQ(getcurdoc(), &doc);
  EXPECT_EQ(getcurview(), &view);
  // Reading the variable shows that the first command really ran in this document.
  float v = 0.0f;
  ASSERT_NE(getrealvarbyname(&doc, "CO", &v), 0);
  EXPECT_EQ(v, 2.0f);
}

// Counter-plate texts are evaluated in the document; their values are
// millimetres, so a length is scaled from drawing units.
TEST_F(IfaceDocumentRows, CounterExpressionsEvaluateInTheDocument) {
  // The output buffer may be null when the caller does not want the text.
  ASSERT_TRUE(icommandoutput(&doc, &view, nullptr, nullptr, "SET CO = 2", nullptr));
  const float saved = doc.unitscale;
  doc.unitscale = 25.4f;
  std::string text(kEvalMsgSize + 1, 'x');
  int status = 7;
  // CO is 2, so the expression gives 3. With the length flag at 1 it is multiplied by the unit
  // scale to 76.2; with 0 it stays 3.
  EXPECT_FLOAT_EQ(ievalcounterexpr(&doc, &status, 1, "CO*1.5", text.data()), 3.0f * 25.4f);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text[0], '\0');
  EXPECT_FLOAT_EQ(ievalcounterexpr(&doc, &status, 0, "CO*1.5", text.data()), 3.0f);
  EXPECT_EQ(status, 1);
  // A text that does not evaluate: no value, its message text, no code left.
  EXPECT_EQ(ievalcounterexpr(&doc, &status, 1, "CO*(", text.data()), 0.0f);
  EXPECT_EQ(status, 0);
  EXPECT_GT(std::strlen(text.c_str()), 0u);
  EXPECT_TRUE(msgok());
  doc.unitscale = saved;
  gifacemsg[0] = ' ';
  current();
}

TEST_F(IfaceDocumentRows, ExpressionsInAnEmbeddedDesign) {
  float v = 5.0f;
  char text[kVarTextSize + 1] = "x";
  // The failing calls overwrite the 5 and the "x", so a caller sees zero and an empty text and not
  // old values.
  EXPECT_FALSE(ievalrealexpitem(&doc, 0, 1, 1, "L", &v)) << "no embedded design";
  EXPECT_FALSE(ievaltextexpitem(&doc, 0, 1, 1, "N$", text));
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(text[0], '\0');
  zdoc_tag* design = addembeddoc(&doc, "BOX.DES");
  // The embedded design is marked as loaded by hand, since its variables are set directly here and
  // nothing is read from a file.
  design->loaded = 1;
  setrealvarbyname(design, "L", 7.0f);
  settextvarbyname(design, "N$", "BOX");
  clearmsg();
  // L is looked up in the embedded design, where it is 7, so L*2 gives 14.
  EXPECT_TRUE(ievalrealexpitem(&doc, 0, 1, 1, "L*2", &v));
  EXPECT_EQ(v, 14.0f);
  EXPECT_TRUE(ievaltextexpitem(&doc, 0, 1, 1, "N$", text));
  EXPECT_STREQ(text, "BOX");
  EXPECT_FALSE(ievalrealexpitem(&doc, 0, 1, 0, "L", &v)) << "no one-up uses it";
  EXPECT_FALSE(ievalrealexpitem(&doc, 0, 2, 1, "L", &v));
  EXPECT_EQ(getcurdoc(), &doc) << "the caller's document is current again";
  // Unlike the evaluating calls, this one leaves the embedded design current until
  // isetmanufacturing switches back to the document that holds it.
  EXPECT_EQ(isetembeddesign(&doc, 0, 1, 1), 1);
  EXPECT_EQ(getcurdoc(), design);
  EXPECT_EQ(isetmanufacturing(), &doc);
  EXPECT_EQ(getcurdoc(), &doc);
  clearmsg();
  gifacemsg[0] = ' ';
  current();
}

TEST_F(IfaceDocumentRows, SettingUpThePlotDrawsTheDocumentFromItsTop) {
  zitemtree* folded = addsection(doc.rootsection, "FOLDED", 100);
  // A shifted and doubled display with one display flag off is planted, so the checks can see it
  // go back to no shift, a scale of 1 and the flag on.
  view.disptrans1 = ztransform_tag{5, 5, 2, 0, 0, 2};
  view.display[1] = 0;
  EXPECT_TRUE(isetupcurrplot3d(&doc, &view));
  EXPECT_EQ(view.dispenv.node, doc.rootsection);
  EXPECT_EQ(view.disptrans1.tx, 0.0f);
  EXPECT_EQ(view.disptrans1.m11, 1.0f);
  EXPECT_EQ(view.display[1], 1);
  // Drawing starts from the root, while the working environment stands at the added section; the
  // two must not be mixed up.
  EXPECT_EQ(view.workenv.node, folded);
  current();
}

}  // namespace
