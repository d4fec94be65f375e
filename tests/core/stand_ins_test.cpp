// A stand-in (a function of a pending*.cpp that answers "NOTIMP") must go
// when its real service lands. Left behind under another parameter list it
// still links, and callers that see its old declaration keep reaching it
// instead of the real one. So no function a pending file defines may be
// defined anywhere else in the sources under the same name, whatever its
// parameters.
#include <gtest/gtest.h>

#include "buildpaths.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"

namespace {

namespace fs = std::filesystem;

std::string readall(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Tokens of C++ text: identifiers and numbers, "::", single punctuation;
// comments and preprocessor lines dropped, literals kept as one token each.
std::vector<std::string> tokens(const std::string& t) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = t.size();
  bool linestart = true;
  while (i < n) {
    const char c = t[i];
    if (c == '\n') {
      linestart = true;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    if (linestart && c == '#') {  // a directive, with its continued lines
      while (i < n && t[i] != '\n') {
        if (t[i] == '\\' && i + 1 < n && t[i + 1] == '\n') ++i;
        ++i;
      }
      continue;
    }
    linestart = false;
    if (c == '/' && i + 1 < n && t[i + 1] == '/') {
      while (i < n && t[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && t[i + 1] == '*') {
      const size_t e = t.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
      continue;
    }
    if (c == 'R' && i + 1 < n && t[i + 1] == '"') {  // raw string
      const size_t open = t.find('(', i + 2);
      if (open != std::string::npos) {
        const std::string close = ")" + t.substr(i + 2, open - i - 2) + "\"";
        const size_t e = t.find(close, open);
        i = e == std::string::npos ? n : e + close.size();
        out.emplace_back("\"\"");
        continue;
      }
    }
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < n && t[j] != c) j += t[j] == '\\' ? 2 : 1;
      i = j + 1;
      out.emplace_back(c == '"' ? "\"\"" : "''");
      continue;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < n && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_' || t[j] == '.')) ++j;
      out.push_back(t.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == ':' && i + 1 < n && t[i + 1] == ':') {
      out.emplace_back("::");
      i += 2;
      continue;
    }
    out.emplace_back(1, c);
    ++i;
  }
  return out;
}

bool isident(const std::string& s) {
  return !s.empty() && (std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_');
}

struct zdefinition {
  std::string name;    // qualified by its named namespaces and class
  std::string params;  // the parameter list as written, names included
  bool local = false;  // static, or inside an unnamed namespace
};

// The index after the bracket that closes the one at i.
size_t skipgroup(const std::vector<std::string>& tk, size_t i) {
  const std::string open = tk[i];
  const std::string close = open == "(" ? ")" : open == "[" ? "]" : "}";
  int depth = 0;
  for (; i < tk.size(); ++i) {
    if (tk[i] == open) ++depth;
    if (tk[i] == close && --depth == 0) return i + 1;
  }
  return tk.size();
}

// The functions a file defines at namespace scope (bodies of classes,
// initialisers and functions are skipped whole).
std::vector<zdefinition> definitions(const std::string& text) {
  const std::vector<std::string> tk = tokens(text);
  std::vector<zdefinition> out;
  struct zframe {
    std::string name;  // empty: unnamed namespace or extern "C"
    bool unnamed;
  };
  std::vector<zframe> scopes;
  size_t start = 0;  // first token of the current declaration
  size_t i = 0;
  while (i < tk.size()) {
    const std::string& t = tk[i];
    if (t == ";") {
      start = ++i;
      continue;
    }
    if (t == "}") {
      if (!scopes.empty()) scopes.pop_back();
      start = ++i;
      continue;
    }
    if (t == "(" || t == "[") {
      i = skipgroup(tk, i);
      continue;
    }
    if (t != "{") {
      ++i;
      continue;
    }
    // A brace opens: a namespace, a class, an initialiser or a body.
    std::vector<std::string> decl(tk.begin() + static_cast<long>(start), tk.begin() + static_cast<long>(i));
    bool inlinens = !decl.empty() && decl[0] == "inline";
    size_t d0 = inlinens ? 1 : 0;
    if (decl.size() > d0 && decl[d0] == "namespace") {
      std::string name;
      for (size_t k = d0 + 1; k < decl.size(); ++k) name += decl[k];
      scopes.push_back({name, name.empty()});
      start = ++i;
      continue;
    }
    if (decl.size() == 2 && decl[0] == "extern" && decl[1] == "\"\"") {
      scopes.push_back({"", false});
      start = ++i;
      continue;
    }
    size_t end = skipgroup(tk, i);
    // Find the name before the first top-level parenthesis.
    bool isfunction = false;
    bool classlike = false;
    size_t paren = 0;
    int angle = 0;
    for (size_t k = 0; k < decl.size(); ++k) {
      const std::string& s = decl[k];
      if (s == "<") ++angle;
      if (s == ">") --angle;
      if (angle > 0) continue;
      if (s == "=" ) break;
      if (s == "struct" || s == "class" || s == "union" || s == "enum") {
        classlike = true;
        break;
      }
      if (s == "(") {
        if (k > 0 && isident(decl[k - 1]) && decl[k - 1] != "decltype" && decl[k - 1] != "sizeof") {
          isfunction = true;
          paren = k;
        }
        break;
      }
    }
    if (isfunction && !classlike) {
      zdefinition def;
      size_t b = paren - 1;
      while (b >= 2 && decl[b - 1] == "::" && isident(decl[b - 2])) b -= 2;
      std::string qualified;
      for (size_t k = b; k < paren; ++k) qualified += decl[k];
      std::string prefix;
      bool unnamed = false;
      for (const zframe& f : scopes) {
        if (f.unnamed) unnamed = true;
        if (!f.name.empty()) prefix += f.name + "::";
      }
      def.name = prefix + qualified;
      size_t close = paren;
      int depth = 0;
      for (; close < decl.size(); ++close) {
        if (decl[close] == "(") ++depth;
        if (decl[close] == ")" && --depth == 0) break;
      }
      for (size_t k = paren + 1; k < close && k < decl.size(); ++k) {
        if (!def.params.empty() && isident(decl[k]) && isident(def.params.substr(def.params.size() - 1)))
          def.params += ' ';
        def.params += decl[k];
      }
      bool isstatic = false;
      for (size_t k = 0; k < b; ++k)
        if (decl[k] == "static") isstatic = true;
      def.local = unnamed || isstatic;
      out.push_back(def);
    }
    i = end;
    start = i;
  }
  return out;
}

struct zsourcefn {
  std::string file;  // relative to the source folder
  zdefinition def;
};

std::vector<zsourcefn> allfunctions() {
  std::vector<zsourcefn> all;
  for (const char* top : {"core", "korvid", "plot", "iface", "app", "platform"}) {
    const fs::path dir = fs::path(QB_SOURCE_DIR) / top;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string rel = fs::relative(entry.path(), QB_SOURCE_DIR).generic_string();
      for (const zdefinition& d : definitions(readall(entry.path()))) all.push_back({rel, d});
    }
  }
  return all;
}

bool ispending(const std::string& file) {
  const std::string base = fs::path(file).filename().string();
  return base.rfind("pending", 0) == 0 && fs::path(file).extension() == ".cpp";
}

TEST(StandIns, TheScannerFindsDefinitionsAndTheirLinkage) {
  const std::string text = R"(
#include "x.h"
namespace {
int helper(int a) { return a; }
}
static void quiet() {}
namespace qb {
float scaled(float v, const char* name = "a{b") { return v; }
}
struct zrec { int f() { return 1; } };
const int table[] = {1, 2};
auto lambda = [](int v) { return v; };
zitem* shadow(const zbritune* t, zitem* item) {
  if (t) { return item; }
  return nullptr;
}
int zrec::g(int) const { return 2; }
)";
  std::map<std::string, zdefinition> found;
  for (const zdefinition& d : definitions(text)) found[d.name] = d;
  ASSERT_EQ(found.size(), 5u);
  EXPECT_TRUE(found.at("helper").local);
  EXPECT_TRUE(found.at("quiet").local);
  EXPECT_FALSE(found.at("qb::scaled").local);
  EXPECT_EQ(found.at("shadow").params, "const zbritune*t,zitem*item");
  EXPECT_FALSE(found.at("shadow").local);
  EXPECT_EQ(found.count("zrec::g"), 1u);
}

TEST(StandIns, NoPendingFunctionIsDefinedElsewhere) {
  const std::vector<zsourcefn> all = allfunctions();
  ASSERT_GT(all.size(), 1000u);
  std::map<std::string, std::vector<const zsourcefn*>> byname;
  for (const zsourcefn& f : all)
    if (!f.def.local) byname[f.def.name].push_back(&f);
  std::string faults;
  // Every stand-in has its service now; the rule holds for any that comes.
  for (const zsourcefn& f : all) {
    if (!ispending(f.file) || f.def.local) continue;
    for (const zsourcefn* other : byname[f.def.name]) {
      if (other->file == f.file) continue;
      faults += "  " + f.def.name + "(" + f.def.params + ") in " + f.file + " is also defined as " +
                other->def.name + "(" + other->def.params + ") in " + other->file + "\n";
    }
  }
  EXPECT_TRUE(faults.empty()) << "stand-ins shadowing a real service:\n" << faults;
}

}  // namespace
