/*
 * Moves design sections into a document's UNFOLDED section, renumbers them, drops empty ones and
 * fills gaps. A section carries a name, D plus the design's number, and a separate section number,
 * normally the design's number times the document's step. Without an UNFOLDED section nothing is
 * changed.
 */
#include "core/fold/designsecs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/typetables.h"

namespace {

constexpr int kTopDesignNumber = 29900;

zitemtree* unfoldedof(zdoc_tag* doc) {
  return doc != nullptr && doc->rootsection != nullptr ? findsubsection(doc->rootsection, "UNFOLDED") : nullptr;
}

void placesection(zitemtree* node, const char* name, int number, zitemtree* parent) {
  addsectionnode(node, name, number, parent);
  if (node->header != nullptr) node->header->parentnode = parent;
}

std::string nameof(const zitemtree* node) {
  // The name field has a fixed width and is padded with blanks, so it is read by size and trimmed.
  std::string n(node->header->name, sizeof node->header->name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

}  // namespace

void renumberdesignsecs(zdoc_tag* doc) {
  zitemtree* u = unfoldedof(doc);
  if (u == nullptr) return;
  // The sections are gathered first, since unlinking them during the walk would change the tree
  // being walked.
  std::vector<zitemtree*> sections;
  foreachsectionentry(u, [&](zitemtree* n) {
    if (n->header != nullptr) sections.push_back(n);
  });
  int next = 0;
  for (zitemtree* n : sections) {
    const std::string name = nameof(n);
    unlinktreenode(n);
    // The name stays as it was; only the section number changes.
    placesection(n, name.c_str(), ++next, u);
  }
}

void adddesignsecs(zdoc_tag* doc, zdoc_tag* source, int a, int b, int c) {
  zitemtree* u = unfoldedof(doc);
  if (u == nullptr || b > c) return;
  int step = unfoldednumstep(doc);
  // With step 10, a + c = 2990 gives 29900 and still fits; 2991 gives 29910, so the sections are
  // packed to step 1 first.
  if (step == 10 && (static_cast<long>(a) + c) * 10 > kTopDesignNumber) {
    renumberdesignsecs(doc);
    step = 1;
  }
  zitemtree* from = unfoldedof(source);
  char name[16];
  for (int j = b; j <= c; ++j) {
    std::snprintf(name, sizeof name, "D%d", j);
    zitemtree* node = from != nullptr ? findsubsection(from, name) : nullptr;
    // A section found is moved, not copied: the source loses it.
    if (node != nullptr) unlinktreenode(node);
    else node = newnamedtreenode(name);
    // With a = 3, b = 1, c = 2, D1 and D2 become D4 and D5, numbered 40 and 50 at step 10.
    const int k = a + 1 + j - b;
    std::snprintf(name, sizeof name, "D%d", k);
    placesection(node, name, k * step, u);
    if (source != nullptr && source != doc) {
      zenviron env;
      initenviron(doc, node, &env);
      mergeruletypes(source, 0, &env);
    }
  }
}

std::vector<zitemtree*> dropemptydesignsecs(zdoc_tag* doc, int n) {
  zitemtree* u = unfoldedof(doc);
  if (u == nullptr) return {};
  std::vector<std::string> names;
  foreachsectionentry(u, [&](zitemtree* node) {
    if (node->header == nullptr || node->left != nullptr) return;
    const std::string name = nameof(node);
    int k = 0;
    char tail = 0;
    // A result of 1 means nothing follows the number: D12 matches, D12x gives 2 and is passed
    // over.
    if (std::sscanf(name.c_str(), "D%d%c", &k, &tail) == 1 && k > n) names.push_back(name);
  });
  // Taking a section out reshapes the tree, so each is looked up again
  // after the one before went.
  std::vector<zitemtree*> empty;
  for (const std::string& name : names) {
    zitemtree* t = findsubsection(u, name.c_str());
    clearmsg();
    if (t == nullptr) continue;
    // Noted before the release; callers may compare these pointers but not follow them.
    empty.push_back(t);
    unlinktreenode(t);
    releasetree(&t);
  }
  return empty;
}

void ensuredesignsecs(zdoc_tag* doc, int n, int last) {
  zitemtree* u = unfoldedof(doc);
  if (u == nullptr) return;
  const int step = unfoldednumstep(doc);
  char name[16];
  for (int k = n + 1; k <= last; ++k) {
    std::snprintf(name, sizeof name, "D%d", k);
    const bool held = findsubsection(u, name) != nullptr;
    // Finding no section is normal here, so any message from the lookup is cleared.
    clearmsg();
    if (held) continue;
    placesection(newnamedtreenode(name), name, k * step, u);
  }
}
