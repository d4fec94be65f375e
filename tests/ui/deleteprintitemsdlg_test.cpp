// Deleting print items of a layout's one-ups and manual nests.
#include "ui/common/deleteprintitemsdlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "core/func/docvars.h"
#include "core/lang/varstore.h"
#include "core/mfg/layoutmodel.h"
#include "core/model/doc.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"
#include "platform/qt/hooks.h"

namespace {

TEST(DeletePrintItems, SelectedCountCorrection) {
  // Two one-ups: the first with items 1, 2, the second with 1, 2, 3.
  const std::vector<PrintItemRow> rows = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}};
  struct Case {
    std::vector<int> selected;
    int count;
  } cases[] = {
      {{}, 0},
      {{0}, 1},           // a first item with its one-up's others not selected
      {{0, 1}, 2},        // the whole first one-up, but the next one-up's not reached
      {{0, 1, 2}, 2},     // runs on into the next one-up: its first item is not counted
      {{2, 3, 4}, 2},     // runs to the end of the list
      {{4}, 1},
      {{1, 2, 3, 4}, 3},  // the second one-up's first item runs to the end
      {{0, 2}, 2},        // a gap
  };
  for (const Case& c : cases) EXPECT_EQ(CountSelectedPrintItems(rows, c.selected), c.count) << c.selected.size();
  // The last row having id 1 counts one fewer.
  EXPECT_EQ(CountSelectedPrintItems({{1, 1}, {1, 2}, {2, 1}}, {2}), 0);
}

struct Layout {
  CKMApp app;
  zdoc_tag* layout = inewtemporarydesign();
  zdoc_tag& doc = *layout;
  std::vector<zdoc_tag*> designs;
  Layout() { newlayoutdoc(layout); }
  ~Layout() {
    qb::desk::setmodalhook(nullptr);
    iclosetemporarydesign(layout);
  }
  // A one-up whose design has print items of these ids.
  void oneup(const char* name, std::vector<int> ids) {
    zdoc_tag* d = addembeddoc(&doc, name);
    d->loaded = 1;
    designs.push_back(d);
    const int n = static_cast<int>(designs.size());
    const std::string record = "LAY.FIL" + std::to_string(n) + ".";
    idefinevariable(&doc, record.c_str());
    EXPECT_EQ(setrealvarbyname(&doc, "LAY.N1UPS", static_cast<float>(n)), 1);
    EXPECT_EQ(isetitextvar(&doc, (record + "NAME$").c_str(), name), 1);
    zprintitem* first = nullptr;
    zprintitem** tail = &first;
    for (int id : ids) {
      zprintitem* p = inewpritem();
      std::snprintf(p->name, sizeof p->name, "Item%d", id);
      p->id = id;
      *tail = p;
      tail = &p->next;
    }
    isetprintitems(d, first);
    idelpritem(&first);
  }
  std::vector<int> ids(int k) {
    zprintitem* items = nullptr;
    igetprintitems(designs[static_cast<size_t>(k)], &items);
    std::vector<int> out;
    for (zprintitem* p = items; p != nullptr; p = p->next) out.push_back(p->id);
    idelpritem(&items);
    return out;
  }
  int run(int limit, const std::function<void(CDeletePrintItemsDlg&)>& act) {
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      act(static_cast<CDeletePrintItemsDlg&>(d));
      return d.ended() ? d.result() : qb::kAnswerCancel;
    });
    CDeletePrintItemsDlg dialog(&doc, limit);
    return dialog.domodal(nullptr);
  }
};

TEST(DeletePrintItems, RowsCountsAndTheCurrentItem) {
  Layout l;
  l.oneup("BOX.QRD", {1, 2});
  l.oneup("LID.QRD", {1});
  l.oneup("EMPTY.QRD", {});
  isetcurrentprintitemid(l.designs[0], 2);
  isetcurrentprintitemid(l.designs[1], 1);
  EXPECT_EQ(l.run(0, [](CDeletePrintItemsDlg& d) {
    EXPECT_EQ(d.RowTexts(), (std::vector<std::string>{"BOX/Item1", "BOX/Item2", "LID/Item1"}));
    EXPECT_EQ(d.Total(), 3);
    EXPECT_FALSE(d.LimitShown());
    EXPECT_TRUE(d.OkEnabled());
    d.SetSelection({1, 2});
    EXPECT_EQ(d.SelectedCount(), 1) << "the last row, a first item";
    EXPECT_EQ(d.Remaining(), 2);
    d.onok();
  }), qb::kAnswerOk);
  EXPECT_EQ(l.ids(0), std::vector<int>{1});
  EXPECT_EQ(igetcurrentprintitemid(l.designs[0]), 1) << "the first one left becomes current";
  EXPECT_TRUE(l.ids(1).empty());
  EXPECT_EQ(igetcurrentprintitemid(l.designs[1]), 0);
}

TEST(DeletePrintItems, TheLimitHoldsOK) {
  Layout l;
  l.oneup("BOX.QRD", {1, 2, 3});
  l.run(1, [](CDeletePrintItemsDlg& d) {
    EXPECT_TRUE(d.LimitShown());
    EXPECT_FALSE(d.OkEnabled());
    d.SetSelection({1});
    EXPECT_FALSE(d.OkEnabled());
    d.SetSelection({1, 2});
    EXPECT_TRUE(d.OkEnabled());
    d.oncancel();
  });
  EXPECT_EQ(l.ids(0), (std::vector<int>{1, 2, 3}));
}

TEST(DeleteNests, NoManualNestsNoRows) {
  Layout l;
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    EXPECT_TRUE(static_cast<CILDeleteNestDlg&>(d).Rows().empty());
    d.onok();
    return d.result();
  });
  CILDeleteNestDlg dialog(&l.doc);
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
}

}  // namespace
