// Design documents and the property defaults they take: new designs and
// layouts get the application's records without losing the core's factory
// values, loaded designs keep what they store.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/desdoc.h"
#include "app/kmapp.h"
#include "app/mfgdoc.h"
#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "iface/appsettings.h"
#include "iface/docvars.h"
#include "iface/propdefaults.h"
#include "platform/qt/hooks.h"

namespace {

class LayoutDoc : public CMfgDoc {
 public:
  bool RunMfgCommand(const std::string& text) override { return (void)text, true; }
};

class PropertyDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    clearmsg();
  }
  static ztextpropdefaults text(CKMDoc& doc) {
    ztextpropdefaults t{};
    igettextpropdefaults(doc.GetZDoc(), doc.GetCoreView(), &t);
    return t;
  }
  static zdimprops dimension(CKMDoc& doc) {
    zdimprops d{};
    igetdimpropdefaults(doc.GetZDoc(), doc.GetCoreView(), &d);
    return d;
  }
  // The application holds a text record of its own: Courier, 4.5.
  static void holdtext(CKMApp& app) {
    ztextpropdefaults mine{};
    std::strcpy(mine.fontname, "Courier");
    std::strcpy(mine.fontfile, "TTF R");
    mine.size = 4.5f;
    app.TransferTextDefaults(&mine, 0, nullptr);
  }
  std::vector<std::string> boxes_;
};

template <class R>
bool zero(const R& r) {
  const R none{};
  return std::memcmp(&r, &none, sizeof r) == 0;
}

TEST_F(PropertyDefaults, NewDocumentsTakeOnlyTheRecordsTheApplicationHolds) {
  // No application: a new design keeps everything the core gave it.
  {
    CDesDoc design;
    ASSERT_TRUE(design.OnNewDocument());
    EXPECT_FALSE(zero(dimension(design)));
  }
  CKMApp app;
  // A text record naming no font is not taken: the design keeps its own.
  {
    ztextpropdefaults nofont{};
    nofont.size = 3.94f;
    app.TransferTextDefaults(&nofont, 0, nullptr);
    CDesDoc design;
    ASSERT_TRUE(design.OnNewDocument());
    EXPECT_NE(text(design).size, 3.94f);
  }
  holdtext(app);
  ASSERT_TRUE(zero(app.GetPropertyDefaultsBlock()->dimension)) << "the application holds no dimension record";
  for (bool islayout : {false, true}) {
    std::unique_ptr<CDesDoc> doc = islayout ? std::make_unique<LayoutDoc>() : std::make_unique<CDesDoc>();
    ASSERT_TRUE(doc->OnNewDocument()) << islayout;
    EXPECT_STREQ(text(*doc).fontname, "Courier") << islayout;
    EXPECT_FLOAT_EQ(text(*doc).size, 4.5f) << islayout;
    // The record the application lacks is the design's own.
    if (!islayout) { EXPECT_FALSE(zero(dimension(*doc))); }
  }
  EXPECT_TRUE(boxes_.empty());
  isetdeffont("Helvetica", "HELVET.FT");
}

TEST_F(PropertyDefaults, ALoadedDesignKeepsWhatItStoresAndTakesTheRest) {
  CDesDoc stored, bare;
  ASSERT_TRUE(stored.OnNewDocument());
  ASSERT_TRUE(bare.OnNewDocument());
  CKMApp app;
  holdtext(app);
  // One design stores its text defaults and bridging formula.
  ztextpropdefaults own = text(stored);
  std::strcpy(own.fontname, "Times");
  isavetextpropdefaults(stored.GetZDoc(), stored.GetCoreView(), &own);
  zbridgeformula formula{};
  for (float& w : formula.widths) w = 3.5f;
  formula.method = 2;
  formula.bridgeson = 1;
  isavebridgingformula(stored.GetZDoc(), stored.GetCoreView(), &formula);
  // Both show something else until their sets are refreshed.
  for (CDesDoc* doc : {&stored, &bare}) {
    ztextpropdefaults other = text(*doc);
    std::strcpy(other.fontname, "Arial");
    isettextpropdefaults(doc->GetZDoc(), doc->GetCoreView(), &other);
    doc->GetZDoc()->bridging.method = 0;
  }
  clearmsg();
  stored.RefreshParameterSets();
  bare.RefreshParameterSets();
  EXPECT_STREQ(text(stored).fontname, "Times");
  EXPECT_EQ(stored.GetZDoc()->bridging.method, 2);
  EXPECT_FLOAT_EQ(stored.GetZDoc()->bridging.widths[4], 3.5f);
  EXPECT_EQ(stored.GetZDoc()->bridging.autobridging, 1);
  EXPECT_STREQ(text(bare).fontname, "Courier");
  EXPECT_FALSE(zero(dimension(bare)));
  EXPECT_TRUE(boxes_.empty());
  isetdeffont("Helvetica", "HELVET.FT");
}

}  // namespace
