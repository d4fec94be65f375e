// A flat design of 30 crease lines (rule type 2, items 100 to 3000 of
// section "S") whose fold types are set through the exported body.
#pragma once

#include <string>

#include "../model/designfixture.h"
#include "core/fold/foldlinetypes.h"
#include "core/fold/foldservices.h"
#include "core/lang/varstore.h"
#include "core/model/selitems.h"

class FoldTypesTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    s_ = addsection(doc.rootsection, "S", 100);
    for (int k = 1; k <= 30; ++k) additemnode(&doc, line(k * 100, 0, float(k), 50, float(k), 2), s_, nullptr);
    // What the set-up leaves is no part of what the tests look at.
    clearmsg();
  }
  zitem* item(int k) {
    zitemtree* leaf = nullptr;
    finditembynum(s_, k * 100, &leaf);
    return leaf != nullptr ? leaf->item : nullptr;
  }
  int type(int k, bool* has = nullptr, float* angle = nullptr) {
    bool h = false;
    float a = 0;
    int t = -1;
    getfoldlineproperty(&doc, s_, item(k), &t, &h, &a);
    if (has != nullptr) *has = h;
    if (angle != nullptr) *angle = a;
    return t;
  }
  // Sets the external type (and angle) of line k through the exported body.
  void set(int k, int settype, int setangle, int external, float angle = 0) {
    zenviron e{};
    initenviron(&doc, s_, &e);
    zselitemref* ref = makeselitemref(&e, k * 100);
    isetFoldLineProperty_impl(ref, settype, setangle, external, angle);
    idelselitemlst_impl(&ref);
  }
  float real(const char* name) {
    float v = -1;
    if (!varexists(&doc, name)) return -1;
    getrealvarbyname(&doc, name, &v);
    return v;
  }
  std::string text(const char* name) {
    char b[4000] = "";
    if (!varexists(&doc, name)) return "<none>";
    gettextvarbyname(&doc, name, b, sizeof b - 1);
    return b;
  }
  // Line 5 knocked and back to its default, lines 6 to 26 torn one by one
  // (the 21st turns the list into a selection), line 27 folded 1.2 as a
  // normal crease that no design lists.
  void showcase() {
    set(5, 1, 0, 1);
    for (int k = 6; k <= 26; ++k) set(k, 1, 0, 3);
    set(27, 1, 1, 0, 1.2f);
    set(5, 1, 0, 0);
  }
  zitemtree* s_ = nullptr;
};
