// A value's own editor on a page, read through a page that only keeps the
// controls' texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "defaults/defaults.h"

namespace {

struct textsite : CDefaultEditorSite {
  std::map<void*, std::string> texts;
  int made = 0;
  void* MakeControl(control, int, const std::string& text, int, int, int, int) override {
    void* h = reinterpret_cast<void*>(static_cast<uintptr_t>(++made));
    texts[h] = text;
    return h;
  }
  bool HasWindow(void* handle) const override { return texts.count(handle) != 0; }
  std::string GetControlText(void* handle) const override { return texts.at(handle); }
  void SetControlText(void* handle, const std::string& text) override { texts[handle] = text; }
  bool GetCheck(void*) const override { return false; }
  void SetCheck(void*, bool) override {}
  bool Evaluate(const std::string& text, float* value) override {
    char* end = nullptr;
    *value = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
  }
  bool BrowseFile(const std::string&, std::string&) override { return false; }
};

// A number an integer cannot hold keeps the value, neither stored wrapped
// nor counted on from by the spin.
TEST(ValueEditors, AnIntegerKeepsItsValueForANumberBeyondItsRange) {
  CIntegerDefault count(nullptr, "Count", "", kGenericLabel, 3);
  textsite site;
  DefaultEditorPos pos;
  int n = 0;
  count.CreateEditor(pos, &site, n);
  ASSERT_EQ(n, 3);
  void* edit = reinterpret_cast<void*>(uintptr_t{2});
  void* spin = reinterpret_cast<void*>(uintptr_t{3});
  for (const char* typed : {"1e10", "-3e9", "2147483648"}) {
    site.texts[edit] = typed;
    EXPECT_FALSE(count.TransferValue(true, 1.0f)) << typed;
    EXPECT_EQ(count.GetInt(), 3) << typed;
    EXPECT_FALSE(count.OnEditorSpin(spin, 1)) << typed;
    EXPECT_EQ(site.texts[edit], typed);
  }
  site.texts[edit] = "7";
  EXPECT_TRUE(count.TransferValue(true, 1.0f));
  EXPECT_EQ(count.GetInt(), 7);
  EXPECT_TRUE(count.OnEditorSpin(spin, 1));
  EXPECT_EQ(site.texts[edit], "8");
  count.ReleaseEditor();
}

}  // namespace
