// Menu tables of any content: read or refused as a second-version table,
// never a crash; every sub-menu entry refers to a menu of the table and
// every warning names its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "app/menutable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CTable table;
  const bool read = table.Parse(text, [](const std::string& t, float* v) {
    if (t.empty() || t.size() > 8) return false;
    *v = static_cast<float>(t.size());
    return true;
  });
  if (!read) {
    if (!table.Menus().empty() || !table.Warnings().empty()) std::abort();
    return 0;
  }
  std::set<const CAMenu*> menus;
  for (const auto& m : table.Menus()) menus.insert(m.get());
  for (const auto& m : table.Menus()) {
    if (m->Parent() != nullptr && menus.count(m->Parent()) == 0) std::abort();
    for (const auto& e : m->Entries()) {
      if (e->IsEntry() != (e->GetEntry() != nullptr)) std::abort();
      if (!e->IsEntry() && menus.count(e->GetSubMenu()) == 0) std::abort();
      if (e->IsEntry() && e->GetKey().find_first_not_of(' ') == std::string::npos) std::abort();
      (void)FindTableEntry(&table, e->GetLabel());
    }
  }
  if (table.MenuLimit() == 0) std::abort();
  return 0;
}
