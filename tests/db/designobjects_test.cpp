// The design side's object wrappers: each member is one call with its own
// dispatch id, kind and value types.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/designobjects.h"

using qbdb::Call;
using qbdb::Value;
using qbdb::VT;

namespace {

// Answers every call and remembers what it was asked.
struct Recorder : IDispatch {
  // One entry for each call. Only the types of the arguments are kept, not their values, because
  // the tests check how a call is made and not what it carries.
  struct Seen {
    int dispid;
    Call call;
    std::vector<VT> types;
  };
  std::vector<Seen> seen;
  // A wrapper reads its result in the type it expects. Method 33 is the error text and gets a text
  // answer, which the test for GetErrorText compares with "e"; other calls get the number 0.
  Value Invoke(int dispid, Call call, std::vector<Value>& args) override {
    Seen s{dispid, call, {}};
    for (const Value& a : args) s.types.push_back(a.vt);
    seen.push_back(s);
    return call == Call::Method && dispid == 33 ? Value::text("e") : Value::i4(0);
  }
};

// One row of a test table: the name shown on failure, the code that uses the wrapper, and the id,
// kind and argument types that this code must produce.
struct Case {
  const char* name;
  std::function<void(IDispatch*)> use;
  int dispid;
  Call call;
  std::vector<VT> types;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto* r = new Recorder;
    // The wrapper gives up its reference when it goes away inside use. The extra one keeps the
    // recorder alive, so that its list can still be read below, until the Release at the end of
    // the loop.
    r->AddRef();   // the wrapper releases one reference
    c.use(r);
    // Exactly one call is allowed. The check has to be an ASSERT, since the lines after it read
    // entry 0; a failure leaves the function and the remaining cases are not run.
    ASSERT_EQ(r->seen.size(), 1u) << c.name;
    EXPECT_EQ(r->seen[0].dispid, c.dispid) << c.name;
    EXPECT_EQ(r->seen[0].call, c.call) << c.name;
    EXPECT_EQ(r->seen[0].types, c.types) << c.name;
    r->Release();
  }
}

// An array without elements is enough here, because only its type tag is recorded.
Value array() {
  Value a;
  a.vt = VT::Array;
  return a;
}

TEST(DesignObjects, DesignMembersCallTheirOwnDispid) {
  // Turns a function on an IDesign into one on a plain IDispatch, which is what a Case stores. The
  // wrapper is a local object, so it is gone, and its reference released, before check looks at
  // the recorder.
  auto d = [](std::function<void(IDesign&)> f) {
    return [f](IDispatch* p) {
      IDesign o(p);
      f(o);
    };
  };
  // The expected argument lists by type. Many setters below get the same literal 1, yet the
  // resource id must arrive as I4, the revision as I2 and the depth as R8, so the type recorded is
  // the one the wrapper chose. A null object still has to arrive as Dispatch.
  const std::vector<VT> none, i2{VT::I2}, i4{VT::I4}, r8{VT::R8}, text{VT::Text}, disp{VT::Dispatch}, arr{VT::Array};
  // The ids have to be matched one by one, since neighbours are easily mixed up: 7 and 8 are both
  // owner setters that take an I4, and only the id tells them apart. The last row also checks the
  // order of four arguments of mixed types.
  check({
      {"filter", d([](IDesign& o) { o.SetSearchFilter(array()); }), 1, Call::Put, arr},
      {"login", d([](IDesign& o) { o.SetLogin(nullptr); }), 2, Call::Put, disp},
      {"name", d([](IDesign& o) { o.SetDesignName("a"); }), 3, Call::Put, text},
      {"resource", d([](IDesign& o) { o.SetResourceID(1); }), 4, Call::Put, i4},
      {"revision", d([](IDesign& o) { o.SetRevision(1); }), 5, Call::Put, i2},
      {"owner pub", d([](IDesign& o) { o.SetOwnerIDPub(1); }), 7, Call::Put, i4},
      {"owner", d([](IDesign& o) { o.SetOwnerID(1); }), 8, Call::Put, i4},
      {"board", d([](IDesign& o) { o.SetBoardID(1); }), 9, Call::Put, i4},
      {"customer pub", d([](IDesign& o) { o.SetCustomerIDPub(1); }), 10, Call::Put, i4},
      {"designer", d([](IDesign& o) { o.SetDesignerID(1); }), 13, Call::Put, i4},
      {"sales pub", d([](IDesign& o) { o.SetSalespersonIDPub(1); }), 14, Call::Put, i4},
      {"depth", d([](IDesign& o) { o.SetDepth(1); }), 18, Call::Put, r8},
      {"blank area", d([](IDesign& o) { o.SetBlankArea(1); }), 21, Call::Put, r8},
      {"caliper", d([](IDesign& o) { o.SetCaliper(1); }), 22, Call::Put, r8},
      {"grain", d([](IDesign& o) { o.SetGrain(1); }), 23, Call::Put, i2},
      {"rule length", d([](IDesign& o) { o.SetRuleLength(1); }), 24, Call::Put, r8},
      {"save date", d([](IDesign& o) { o.SetSaveDate(1); }), 27, Call::Put, r8},
      {"third short", d([](IDesign& o) { o.SetShortDescription3("a"); }), 30, Call::Put, text},
      {"summary", d([](IDesign& o) { o.SetRevisionSummary("a"); }), 31, Call::Put, text},
      {"execute", d([](IDesign& o) { o.Execute(4); }), 32, Call::Method, i2},
      {"error", d([](IDesign& o) { EXPECT_EQ(o.GetErrorText(), "e"); }), 33, Call::Method, none},
      {"reset", d([](IDesign& o) { o.Reset(); }), 34, Call::Method, none},
      {"next", d([](IDesign& o) { o.Next(); }), 35, Call::Method, none},
      {"resource name", d([](IDesign& o) { o.GetResourceName(); }), 36, Call::Get, none},
      {"count", d([](IDesign& o) { o.GetCount(); }), 37, Call::Get, none},
      {"connection", d([](IDesign& o) { o.SetConnection(nullptr); }), 40, Call::Put, disp},
      {"print items", d([](IDesign& o) { o.SetPrintItems(array()); }), 42, Call::Put, arr},
      {"styles", d([](IDesign& o) { o.SetStyles(array()); }), 43, Call::Put, arr},
      {"user fields", d([](IDesign& o) { o.SetUserFields(array()); }), 44, Call::Put, arr},
      {"thumbnails", d([](IDesign& o) { o.GetThumbnails(); }), 45, Call::Get, none},
      {"copy or move", d([](IDesign& o) { o.CopyMoveDesingProject(1, "P", 2, 3); }), 47, Call::Method,
       {VT::I4, VT::Text, VT::I4, VT::I2}},
  });
}

// The ids are counted anew for each kind of object: 1 is the design name on a print item, the
// category on a search filter and the kind on a thumbnail.
TEST(DesignObjects, ElementObjectsCallTheirOwnDispid) {
  const std::vector<VT> none, i2{VT::I2}, i4{VT::I4}, text{VT::Text};
  // Each wrapper is a temporary that ends with its statement and releases its reference there. The
  // param row is the one property here with two arguments, an index and a value, so its Put must
  // record two types.
  check({
      {"item name", [](IDispatch* p) { IDesignPrintItem(p).SetDesignName("a"); }, 1, Call::Put, text},
      {"item resource", [](IDispatch* p) { IDesignPrintItem(p).SetResourceID(1); }, 2, Call::Put, i4},
      {"item revision", [](IDispatch* p) { IDesignPrintItem(p).SetRevision(1); }, 3, Call::Put, i2},
      {"item id", [](IDispatch* p) { IDesignPrintItem(p).SetPrintItemID(1); }, 4, Call::Put, i2},
      {"item text", [](IDispatch* p) { IDesignPrintItem(p).SetPrintItemName("a"); }, 5, Call::Put, text},
      {"item reset", [](IDispatch* p) { IDesignPrintItem(p).Reset(); }, 6, Call::Method, none},
      {"category", [](IDispatch* p) { ISearchFilter(p).SetCategory(3); }, 1, Call::Put, i4},
      {"operator", [](IDispatch* p) { ISearchFilter(p).SetOperator(1); }, 2, Call::Put, i4},
      {"value", [](IDispatch* p) { ISearchFilter(p).SetValue("a"); }, 3, Call::Put, text},
      {"property", [](IDispatch* p) { ISearchFilter(p).SetProperty(1); }, 4, Call::Put, i4},
      {"param", [](IDispatch* p) { ISearchFilter(p).SetParam(1, Value::i4(0)); }, 5, Call::Put, {VT::I4, VT::I4}},
      {"connector", [](IDispatch* p) { ISearchFilter(p).SetConnector(1); }, 6, Call::Put, i4},
      {"search type", [](IDispatch* p) { ISearchFilter(p).SetSearchType("2"); }, 7, Call::Put, text},
      {"style kind", [](IDispatch* p) { IDesignStyle(p).SetKind(2); }, 1, Call::Put, i2},
      {"style code", [](IDispatch* p) { IDesignStyle(p).SetStyleCode("a"); }, 2, Call::Put, text},
      {"style name", [](IDispatch* p) { IDesignStyle(p).SetStyleName("a"); }, 3, Call::Put, text},
      {"field key", [](IDispatch* p) { IDesignUserField(p).SetKeyID(1); }, 1, Call::Put, i2},
      {"field kind", [](IDispatch* p) { IDesignUserField(p).SetKind(1); }, 2, Call::Put, i2},
      {"field value", [](IDispatch* p) { IDesignUserField(p).SetValue("a"); }, 3, Call::Put, text},
      {"thumb kind", [](IDispatch* p) { IThumbnail(p).GetKind(); }, 1, Call::Get, none},
      {"thumb bytes", [](IDispatch* p) { IThumbnail(p).GetBytes(); }, 2, Call::Get, none},
  });
}

}  // namespace
