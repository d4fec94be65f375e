// A value's own editor on a page, read through a page that only keeps the
// controls' texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "defaults/catalogue/outputs.h"
#include "defaults/defaults.h"

namespace {

struct textsite : CDefaultEditorSite {
  std::map<void*, std::string> texts;
  std::map<void*, control> kinds;
  int made = 0;
  void* MakeControl(control kind, int, const std::string& text, int, int, int, int) override {
    void* h = reinterpret_cast<void*>(static_cast<uintptr_t>(++made));
    texts[h] = text;
    kinds[h] = kind;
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

// The PDF passwords are edited in hidden edits, the group's other texts in
// plain ones; what is typed still reaches the value.
TEST(ValueEditors, APasswordIsEditedHidden) {
  CPDFOptions pdf(nullptr, "");
  textsite site;
  DefaultEditorPos pos;
  int n = 0;
  for (const char* name : {"OpenPassword", "Password"}) {
    CCADDefault* v = pdf.Find(name);
    ASSERT_NE(v, nullptr) << name;
    const int before = site.made;
    v->CreateEditor(pos, &site, n);
    void* edit = reinterpret_cast<void*>(static_cast<uintptr_t>(before + 2));
    EXPECT_EQ(site.kinds[edit], CDefaultEditorSite::control::passwordedit) << name;
    site.texts[edit] = "s3cret";
    EXPECT_TRUE(v->TransferValue(true, 1.0f)) << name;
    EXPECT_EQ(v->GetText(), "s3cret") << name;
    v->ReleaseEditor();
  }
  CTextDefault plain(nullptr, "Subject", "", kGenericLabel, "");
  const int before = site.made;
  plain.CreateEditor(pos, &site, n);
  EXPECT_EQ(site.kinds[reinterpret_cast<void*>(static_cast<uintptr_t>(before + 2))],
            CDefaultEditorSite::control::textedit);
  plain.ReleaseEditor();
}
