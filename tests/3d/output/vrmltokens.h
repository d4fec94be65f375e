// A small VRML tokenizer for the tests: the world's braces and brackets
// balance, strings close, and every USE and ROUTE names a node defined
// before it.
#pragma once

#include <cctype>
#include <set>
#include <string>
#include <vector>

// Scans the text once, keeping a stack of open brackets, the names seen after DEF and the words so
// far. Each new word is judged by the words before it, so a name must be defined earlier in the
// text than its use. The scan stops after the step that finds a fault, so the counts then cover
// only the part read.
struct zvrmlcheck {
  bool ok = true;
  std::string fault;
  int defs = 0, uses = 0, routes = 0;
};

inline zvrmlcheck checkvrml(const std::string& s) {
  zvrmlcheck r;
  std::vector<char> stack;
  std::set<std::string> defined;
  std::vector<std::string> words;
  size_t i = 0;
  // Keeps the first fault only: a ROUTE with two unknown nodes calls this twice and reports the
  // first.
  auto fail = [&](const std::string& why) {
    if (r.ok) r.fault = why + " at byte " + std::to_string(i);
    r.ok = false;
  };
  while (i < s.size() && r.ok) {
    const char c = s[i];
    if (c == '#') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
      if (i >= s.size()) fail("open string");
      ++i;
      // A lone quote stands for the whole string, so text inside it is never taken for a keyword.
      words.push_back("\"");
    } else if (c == '{' || c == '[') {
      stack.push_back(c);
      ++i;
      words.push_back(std::string(1, c));
    } else if (c == '}' || c == ']') {
      if (stack.empty() || stack.back() != (c == '}' ? '{' : '[')) fail(std::string("unbalanced ") + c);
      else stack.pop_back();
      ++i;
      words.push_back(std::string(1, c));
    } else if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
      ++i;
    } else {
      size_t j = i;
      while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && std::string("{}[],\"#").find(s[j]) == std::string::npos)
        ++j;
      words.push_back(s.substr(i, j - i));
      i = j;
      const size_t n = words.size();
      if (n >= 2 && words[n - 2] == "DEF") {
        defined.insert(words.back());
        ++r.defs;
      }
      if (n >= 2 && words[n - 2] == "USE") {
        ++r.uses;
        if (defined.count(words.back()) == 0) fail("USE before DEF: " + words.back());
      }
      // Checked once the fourth word is in: ROUTE A.x TO B.y.
      if (n >= 4 && words[n - 4] == "ROUTE" && words[n - 2] == "TO") {
        ++r.routes;
        for (const std::string& w : {words[n - 3], words[n - 1]}) {
          // A.x gives A; without a dot, find returns npos and the whole word is kept.
          const std::string node = w.substr(0, w.find('.'));
          if (defined.count(node) == 0) fail("ROUTE to an unknown node: " + node);
        }
      }
    }
  }
  if (r.ok && !stack.empty()) fail("unclosed " + std::string(1, stack.back()));
  return r;
}
