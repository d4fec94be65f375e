#include "platform/base/resources.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/base/restables.h"

namespace qb::res {

namespace {

template <class T>
const T* findbyid(std::span<const T> table, uint32_t id) {
  auto it = std::lower_bound(table.begin(), table.end(), id,
                             [](const T& e, uint32_t v) { return e.id < v; });
  return it != table.end() && it->id == id ? &*it : nullptr;
}

// Builds the items of one level from entries [*pos, end) up to its end entry.
void buildlevel(std::span<const tables::menuentry> entries, size_t* pos,
                std::vector<menuitem>* out) {
  while (*pos < entries.size()) {
    const tables::menuentry& e = entries[(*pos)++];
    if (e.kind == tables::kMenuEnd) return;
    menuitem item;
    item.text = e.text;
    item.id = e.id;
    item.enabled = (e.flags & tables::kMenuFlagGrayed) == 0;
    item.checked = (e.flags & tables::kMenuFlagChecked) != 0;
    if (e.flags & tables::kMenuFlagRadio) item.checkstyle = menucheckstyle::radio;
    else if (item.checked) item.checkstyle = menucheckstyle::checkbox;
    switch (e.kind) {
      case tables::kMenuPopup:
        item.kind = menuitemkind::popup;
        buildlevel(entries, pos, &item.items);
        break;
      case tables::kMenuSeparator:
        item.kind = menuitemkind::separator;
        break;
      default:
        item.kind = menuitemkind::command;
        break;
    }
    out->push_back(std::move(item));
  }
}

}  // namespace

const dialogcontrol* dialogtemplate::find(int32_t controlid) const {
  for (const dialogcontrol& c : items())
    if (c.id == controlid) return &c;
  return nullptr;
}

std::string_view string(uint32_t id) {
  const tables::stringentry* e = id != 0 ? findbyid(tables::kStrings, id) : nullptr;
  return e != nullptr ? std::string_view(e->text, e->length) : std::string_view();
}

std::string_view prompt(uint32_t id) {
  std::string_view s = string(id);
  return s.substr(0, std::min(s.size(), s.find('\n')));
}

std::string_view tip(uint32_t id) {
  std::string_view s = string(id);
  size_t nl = s.find('\n');
  return nl == std::string_view::npos ? std::string_view() : s.substr(nl + 1);
}

const menubar* menu(uint32_t id) {
  // Built once on first use and kept: callers hold the pointer.
  static std::map<uint32_t, std::unique_ptr<menubar>> built;
  auto it = built.find(id);
  if (it != built.end()) return it->second.get();
  const tables::menuindex* m = findbyid(tables::kMenus, id);
  if (m == nullptr) return nullptr;
  auto bar = std::make_unique<menubar>();
  size_t pos = 0;
  buildlevel(tables::kMenuEntries.subspan(m->first, m->count), &pos, &bar->items);
  return built.emplace(id, std::move(bar)).first->second.get();
}

const dialogtemplate* dialog(uint32_t id) { return findbyid(tables::kDialogs, id); }

const toolbarresource* toolbar(uint32_t id) { return findbyid(tables::kToolBars, id); }

std::span<const uint8_t> image(uint32_t id) {
  const tables::imageentry* e = findbyid(tables::kImages, id);
  return e != nullptr ? std::span<const uint8_t>(e->bytes, e->size) : std::span<const uint8_t>();
}

const cursorresource* cursor(uint32_t id) { return findbyid(tables::kCursors, id); }

std::vector<uint32_t> dialogids() {
  std::vector<uint32_t> ids;
  for (const dialogtemplate& d : tables::kDialogs) ids.push_back(d.id);
  return ids;
}

std::string_view commandname(uint32_t id) {
  const tables::commandentry* e = findbyid(tables::kCommands, id);
  return e != nullptr ? std::string_view(e->name) : std::string_view();
}

}  // namespace qb::res
