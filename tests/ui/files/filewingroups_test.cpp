// The file-window page's groups: layer boxes as mask bits, and the bill of
// material's header and footer rows as the pair of values sent.
#include "ui/common/files/filewingroups.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

struct Page {
  Page() { EXPECT_TRUE(page.createmodeless(nullptr)); }
  ~Page() { page.destroywindow(); }
  qb::desk::Dialog page{473};
};

void click(qb::desk::Dialog& d, uint32_t id) {
  qb::desk::Window* w = d.getdlgitem(id);
  ASSERT_NE(w, nullptr) << id;
  d.checkdlgbutton(id, d.isdlgbuttonchecked(id) == qb::kChecked ? qb::kUnchecked : qb::kChecked);
  d.windowproc(qb::kMsgCommand, id | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
}

bool enabled(qb::desk::Dialog& d, uint32_t id) {
  qb::desk::Window* w = d.getdlgitem(id);
  return w != nullptr && w->isenabled();
}

TEST(FileWindowGroups, LayerBoxesAreTheBitsOfBothMasks) {
  Page p;
  int changes = 0;
  CFileLayerDesCtrl des(&p.page, [&] { ++changes; });
  CFileLayerMfgCtrl mfg(&p.page, [&] { ++changes; });
  ASSERT_TRUE(des.CreateGroup());
  ASSERT_TRUE(mfg.CreateGroup());
  // Every bit once per mask, every box in its template.
  for (CFileLayerSpecCtrl* g : {static_cast<CFileLayerSpecCtrl*>(&des), static_cast<CFileLayerSpecCtrl*>(&mfg)}) {
    std::set<std::pair<int, int32_t>> seen;
    for (const FileLayerBit& b : g->Bits()) {
      EXPECT_TRUE(seen.insert({b.mask, b.bit}).second) << b.control;
      EXPECT_NE(g->getdlgitem(b.control), nullptr) << b.control;
    }
  }
  EXPECT_EQ(des.Bits().size(), 22u);
  EXPECT_EQ(mfg.Bits().size(), 17u);

  des.SetMasks(512 + 4, 2048 + 1);
  mfg.SetMasks(0x200000 + 4096, 0x40000);
  int32_t m1 = 0, m2 = 0;
  des.AddMasks(&m1, &m2);
  mfg.AddMasks(&m1, &m2);
  EXPECT_EQ(m1, 512 + 4 + 0x200000 + 4096);
  EXPECT_EQ(m2, 2048 + 1 + 0x40000);
  EXPECT_EQ(des.isdlgbuttonchecked(3760), qb::kChecked);  // "生产"
  EXPECT_EQ(des.isdlgbuttonchecked(3761), qb::kUnchecked);

  click(des, 2465);  // "外侧上光层1", bit 1 of the first mask
  EXPECT_EQ(changes, 1);
  m1 = m2 = 0;
  des.AddMasks(&m1, &m2);
  EXPECT_EQ(m1, 512 + 4 + 1);
  des.windowproc(qb::kMsgCommand, 1 | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  EXPECT_EQ(changes, 1) << "only the layer boxes count";
  des.destroywindow();
  mfg.destroywindow();
}

TEST(FileWindowGroups, BillOfMaterialRowsSendTheirPairWhenItChanges) {
  Page p;
  std::vector<std::pair<int, int>> sent;
  CBOMTableFileWinCtrl bom(&p.page, [&](int h, int f) { sent.push_back({h, f}); });
  ASSERT_TRUE(bom.CreateGroup());
  bom.SetValues(0, 0, true);
  EXPECT_FALSE(enabled(bom, CBOMTableFileWinCtrl::kHeaderSize)) << "an unchecked row's fields are off";
  EXPECT_FALSE(enabled(bom, CBOMTableFileWinCtrl::kFirstPage));

  // A metric header of 12.5 on the first page only.
  bom.setdlgitemtext(CBOMTableFileWinCtrl::kHeaderSize, "12.5");
  click(bom, CBOMTableFileWinCtrl::kHeader);
  EXPECT_TRUE(enabled(bom, CBOMTableFileWinCtrl::kHeaderSize));
  click(bom, CBOMTableFileWinCtrl::kFirstPage);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), std::make_pair(-1250, 0));
  // The size edit left unchanged, or its change message without a change:
  // nothing more.
  const size_t n = sent.size();
  bom.windowproc(qb::kMsgCommand,
                 CBOMTableFileWinCtrl::kHeaderSize | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16), 0);
  bom.sendmessage(kMsgBomSizeChanged, 0, 0);
  EXPECT_EQ(sent.size(), n);
  bom.setdlgitemtext(CBOMTableFileWinCtrl::kHeaderSize, "20");
  bom.sendmessage(kMsgBomSizeChanged, 0, 0);
  EXPECT_EQ(sent.back(), std::make_pair(-2000, 0));

  // An inch table: a footer of 0.5 on every page.
  bom.SetValues(0, 0, false);
  bom.setdlgitemtext(CBOMTableFileWinCtrl::kFooterSize, "0.5");
  click(bom, CBOMTableFileWinCtrl::kFooter);
  EXPECT_EQ(sent.back(), std::make_pair(0, 1270));

  // Read back from the values: the sign sets the page check.
  bom.SetValues(-1250, 2540, true);
  EXPECT_EQ(bom.isdlgbuttonchecked(CBOMTableFileWinCtrl::kHeader), qb::kChecked);
  EXPECT_EQ(bom.isdlgbuttonchecked(CBOMTableFileWinCtrl::kFirstPage), qb::kChecked);
  EXPECT_EQ(bom.getdlgitemtext(CBOMTableFileWinCtrl::kHeaderSize), "12.50");
  EXPECT_EQ(bom.isdlgbuttonchecked(CBOMTableFileWinCtrl::kLastPage), qb::kUnchecked);
  EXPECT_EQ(bom.getdlgitemtext(CBOMTableFileWinCtrl::kFooterSize), "25.40");
  int h = 0, f = 0;
  bom.Values(&h, &f);
  EXPECT_EQ(h, -1250);
  EXPECT_EQ(f, 2540);
  bom.destroywindow();
}

}  // namespace
