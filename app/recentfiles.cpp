#include "app/recentfiles.h"

#include <algorithm>

namespace {

constexpr uint32_t kOpenCommand = 57601;
constexpr uint32_t kExitCommand = 57665;

bool separator(char c) { return c == '/' || c == '\\'; }

// Characters, not bytes: a UTF-8 continuation byte adds none.
size_t characters(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The root of a path with its separator: "/", "C:\", "\\server\share\".
size_t rootlength(const std::string& path) {
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
    size_t seps = 0;
    for (size_t i = 2; i < path.size(); ++i)
      if (separator(path[i]) && ++seps == 2) return i + 1;
    return path.size();
  }
  if (path.size() >= 3 && path[1] == ':' && separator(path[2])) return 3;
  if (!path.empty() && separator(path[0])) return 1;
  return 0;
}

bool isrecent(const qb::menuitem& m) {
  return m.kind == qb::menuitemkind::command && m.id >= kFirstRecentFileCommand &&
         m.id < kFirstRecentFileCommand + kMostRecentFiles;
}

bool holds(const std::vector<qb::menuitem>& items, uint32_t id) {
  return std::any_of(items.begin(), items.end(),
                     [id](const qb::menuitem& m) { return m.kind == qb::menuitemkind::command && m.id == id; });
}

}  // namespace

std::string AbbreviatePath(const std::string& path, size_t most) {
  if (characters(path) <= most) return path;
  const size_t root = rootlength(path);
  size_t last = path.size();
  while (last > root && !separator(path[last - 1])) --last;
  const std::string name = path.substr(last);
  if (last <= root) return name;
  const char sep = path[last - 1];
  const std::string head = path.substr(0, root) + "..." + sep;
  if (characters(head) + characters(name) > most) return name;
  // Folders go from the front until the rest fits behind the root.
  size_t from = root;
  while (from < last) {
    const std::string rest = path.substr(from);
    if (characters(head) + characters(rest) <= most && from > root) return head + rest;
    size_t next = from;
    while (next < last && !separator(path[next])) ++next;
    from = next + 1;
  }
  return head + name;
}

std::string RecentFileMenuText(size_t index, const std::string& path) {
  const size_t n = index + 1;
  std::string text = n < 10 ? "&" + std::to_string(n) + " " : n == 10 ? std::string("1&0 ") : std::to_string(n) + " ";
  for (char c : AbbreviatePath(path, kRecentFileShownLength)) {
    if (c == '&') text += '&';
    text += c;
  }
  return text;
}

void ApplyRecentFileItems(std::vector<qb::menuitem>& items, const std::vector<std::string>& files) {
  for (qb::menuitem& m : items)
    if (m.kind == qb::menuitemkind::popup) ApplyRecentFileItems(m.items, files);
  if (!holds(items, kOpenCommand) || !holds(items, kExitCommand)) return;
  // The entries shown before, with the separator that follows them.
  auto first = std::find_if(items.begin(), items.end(), isrecent);
  if (first != items.end()) {
    auto end = std::find_if_not(first, items.end(), isrecent);
    if (end != items.end() && end->kind == qb::menuitemkind::separator) ++end;
    items.erase(first, end);
  }
  if (files.empty()) return;
  auto exit = std::find_if(items.begin(), items.end(), [](const qb::menuitem& m) {
    return m.kind == qb::menuitemkind::command && m.id == kExitCommand;
  });
  std::vector<qb::menuitem> block;
  const size_t count = std::min(files.size(), static_cast<size_t>(kMostRecentFiles));
  for (size_t k = 0; k < count; ++k) {
    qb::menuitem entry;
    entry.id = kFirstRecentFileCommand + static_cast<uint32_t>(k);
    entry.text = RecentFileMenuText(k, files[k]);
    block.push_back(entry);
  }
  qb::menuitem line;
  line.kind = qb::menuitemkind::separator;
  block.push_back(line);
  items.insert(exit, block.begin(), block.end());
}
