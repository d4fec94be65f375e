#include "app/filerules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/base/resources.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

std::string upper(std::string t) {
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

bool startsnocase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return text.size() >= n && upper(text.substr(0, n)) == upper(prefix);
}

struct typerow {
  int code;
  uint32_t description, pattern;
};

constexpr typerow kTypes[] = {
    {2, 21548, 21549},  {3, 21546, 21547},  {4, 21541, 22051},  {5, 21550, 21551},  {6, 20207, 20206},
    {7, 21542, 21538},  {8, 24912, 24915},  {9, 24913, 24915},  {10, 24914, 24915}, {11, 21559, 22219},
    {12, 21559, 22219}, {13, 21562, 21563}, {14, 21860, 21862}, {15, 21606, 21607}, {16, 22297, 22298},
    {17, 22607, 22609}, {18, 9606, 9607},   {19, 23096, 23095}, {20, 23475, 23474}, {21, 23558, 23557},
    {22, 23599, 23598}, {24, 26876, 23598}, {28, 24082, 23598}, {33, 24551, 23598}, {36, 24579, 23598},
    {70, 29502, 23598}, {23, 23658, 23659}, {25, 26877, 23659}, {29, 24083, 23659}, {34, 24552, 23659},
    {37, 24580, 23659}, {71, 29503, 23659}, {26, 23948, 23949}, {27, 23961, 23962}, {30, 21611, 21610},
    {32, 26929, 26930}, {35, 18139, 18140}, {38, 24833, 24834}, {39, 24835, 24836}, {40, 24837, 24838},
    {41, 24839, 24840}, {42, 24841, 24842}, {43, 24843, 24844}, {44, 18479, 24895}, {45, 18077, 18078},
    {46, 18081, 18082}, {47, 26825, 18218}, {48, 26823, 24885}, {49, 24892, 24893}, {50, 18089, 18080},
    {51, 18091, 18090}, {52, 9608, 9609},   {53, 25208, 25005}, {54, 26933, 26934}, {55, 18714, 18712},
    {56, 18715, 18713}, {57, 18818, 18819}, {58, 18818, 18825}, {59, 18820, 18821}, {60, 18822, 18823},
    {61, 18831, 18832}, {62, 24898, 24899}, {63, 24900, 24901}, {64, 24902, 24903}, {65, 24908, 24909},
    {72, 26931, 26932},
};

}  // namespace

uint32_t GetFileTypeStringId(int code, bool description) {
  for (const typerow& r : kTypes)
    if (r.code == code) return description ? r.description : r.pattern;
  return description ? 21559 : 24915;
}

void AddFileTypeFilter(FileFilter& filter, int code) {
  const std::string text = str(GetFileTypeStringId(code, true));
  const std::string pattern = str(GetFileTypeStringId(code, false));
  if (!filter.text.empty()) filter.text += "|";
  filter.text += text + "|*" + pattern;
  ++filter.count;
  filter.codes.push_back(code);
}

void AddTemplateFilter(FileFilter& filter, const std::string& name, const std::string& extension) {
  if (!filter.text.empty()) filter.text += "|";
  filter.text += name + "|*" + extension;
  ++filter.count;
  filter.codes.push_back(0);
}

void AddAllFilesFilter(FileFilter& filter) {
  if (!filter.text.empty()) filter.text += "|";
  filter.text += str(61442) + "|*.*";
  ++filter.count;
  filter.codes.push_back(1);
}

std::string OpenUsageArgument(int code) {
  if (code == 7) return ".dxf";
  if (code == 0) return ".qrd";
  return "others";
}

bool IsWebAddress(const std::string& path) { return startsnocase(path, "http://") || startsnocase(path, "https://"); }

std::string MakeOpenAddress(const std::string& typed) {
  std::string t = typed;
  for (char& c : t)
    if (c == '\\') c = '/';
  // An address of the secure scheme stays secure.
  if (IsWebAddress(t)) return t;
  if (const size_t p = t.find("://"); p != std::string::npos) return "http" + t.substr(p);
  if (const size_t p = t.find("//"); p != std::string::npos) return "http:" + t.substr(p);
  const size_t first = t.find_first_not_of('/');
  return "http://" + (first == std::string::npos ? std::string() : t.substr(first));
}

bool DdeQuotedPath(const std::string& command, std::string* path) {
  const size_t first = command.find('"');
  const size_t last = command.rfind('"');
  if (first == std::string::npos || last == first) return false;
  if (path != nullptr) *path = command.substr(first + 1, last - first - 1);
  return true;
}

bool RebuildDdeCommand(const std::string& command, const std::function<std::string(const std::string&)>& resolve,
                       std::string* rebuilt) {
  std::string path;
  if (!DdeQuotedPath(command, &path)) return false;
  std::string real = path.empty() || !resolve ? std::string() : resolve(path);
  *rebuilt = real.empty() ? command : "[open(\"" + real + "\")]";
  return true;
}

bool ParseDdeOpen(const std::string& command, std::string* path) {
  // [open("path")] with blanks allowed around its parts.
  size_t p = command.find_first_not_of(" \t");
  if (p == std::string::npos || command[p] != '[') return false;
  p = command.find_first_not_of(" \t", p + 1);
  if (p == std::string::npos || upper(command.substr(p, 4)) != "OPEN") return false;
  p = command.find_first_not_of(" \t", p + 4);
  if (p == std::string::npos || command[p] != '(') return false;
  p = command.find_first_not_of(" \t", p + 1);
  if (p == std::string::npos || command[p] != '"') return false;
  const size_t close = command.find('"', p + 1);
  if (close == std::string::npos) return false;
  size_t q = command.find_first_not_of(" \t", close + 1);
  if (q == std::string::npos || command[q] != ')') return false;
  q = command.find_first_not_of(" \t", q + 1);
  if (q == std::string::npos || command[q] != ']') return false;
  if (command.find_first_not_of(" \t", q + 1) != std::string::npos) return false;
  const std::string name = command.substr(p + 1, close - p - 1);
  if (name.empty()) return false;
  if (path != nullptr) *path = name;
  return true;
}

std::string PrepareSaveName(const std::string& name, const std::string& defaultext, bool uppercase) {
  std::string n = name;
  const size_t dot = n.rfind('.');
  if (dot != std::string::npos && n.find_first_of("/\\", dot) == std::string::npos) {
    const std::string ext = upper(n.substr(dot));
    bool known = false;
    for (int code = 0; code <= 20 && !known; ++code) {
      // Code 0 stands for the design template's own extension.
      const std::string pattern = upper(code == 0 ? str(22298) : str(GetFileTypeStringId(code, false)));
      known = !pattern.empty() && pattern == ext;
    }
    if (known) {
      n.resize(dot);
    } else {
      const std::string u = upper(n.substr(0, dot));
      if (u.size() >= 4 && (u.compare(u.size() - 4, 4, ".ASM") == 0 || u.compare(u.size() - 4, 4, ".PRT") == 0))
        n.resize(dot - 4);
    }
  }
  const size_t start = defaultext.find_first_not_of("*.");
  if (start != std::string::npos) n += "." + defaultext.substr(start);
  return uppercase ? upper(n) : n;
}

int TemplateStringForTypeValue(float value) {
  if (!(value > 0.0f)) return 0;
  const int v = static_cast<int>(value + 0.5f);
  switch (v) {
    case 2: return 426;
    case 3: return 129;
    case 4: return 730;
    default: return 130;
  }
}

std::string SheetPressMessage(const SheetPressSizes& s, float unitfactor,
                              const std::function<std::string(float)>& format) {
  const float minw = std::max(s.pressminwidth, s.dieminwidth);
  const float minh = std::max(s.pressminheight, s.dieminheight);
  const float maxw = std::min(s.pressmaxwidth, s.diemaxwidth);
  const float maxh = std::min(s.pressmaxheight, s.diemaxheight);
  const std::string unit = unitfactor - 1.0f < 0.005f ? "mm" : "in";
  if (s.sheetwidth < 0.005f || s.sheetheight < 0.005f) return str(23037);
  auto line = [&](uint32_t id, float amount) { return str(id) + " " + format(amount) + " " + unit + "\n"; };
  if (!(maxw < 0.005f && maxh < 0.005f) && (s.sheetwidth > maxw || s.sheetheight > maxh)) {
    std::string m = str(23023) + "\n" + str(23027) + " " + format(maxw) + "x" + format(maxh) + "\n";
    if (s.sheetwidth > maxw) m += line(23031, s.sheetwidth - maxw);
    if (s.sheetheight > maxh) m += line(23029, s.sheetheight - maxh);
    return m;
  }
  if (!(minw < 0.005f && minh < 0.005f) && (s.sheetwidth < minw || s.sheetheight < minh)) {
    std::string m = str(23023) + "\n" + str(23025) + " " + format(minw) + "x" + format(minh) + "\n";
    if (s.sheetwidth < minw) m += line(23035, minw - s.sheetwidth);
    if (s.sheetheight < minh) m += line(23033, minh - s.sheetheight);
    return m;
  }
  return std::string();
}
