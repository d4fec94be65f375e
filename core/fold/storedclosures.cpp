/*
 * Turns a design's stored closure text into closure requests, and saves and restores the numbers
 * of its folds. The text is split into groups of fold numbers, each group is matched to a face
 * bordering all its folds, and the resulting requests go to recogniseclosure. The text is freed
 * once read, so a design's closure is applied once. Saving and restoring pair up separately: the
 * snapshot is matched to the folds by list position alone, so the order of the list must not
 * change in between.
 */
#include "core/fold/storedclosures.h"

#include <cstdlib>
#include <cstring>

#include "core/fold/closurestyles.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"

namespace {

// Lies outside the 16-bit range restorefoldorders writes back, so it cannot be mistaken for a fold
// number.
constexpr int32_t kSnapshotEnd = INT32_MIN;

bool isseparator(char c) { return c == ' ' || c == ':'; }

// A decimal integer of 1 or more, else 0.
int32_t tokennumber(const char* t, size_t n) {
  if (n == 0) return 0;
  size_t k = 0;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    k = 1;
  }
  if (k == n) return 0;
  int64_t v = 0;
  for (; k < n; ++k) {
    if (t[k] < '0' || t[k] > '9') return 0;
    v = v * 10 + (t[k] - '0');
    // Checked after every digit, so v stays far from overflowing 64 bits however long the token
    // is.
    if (v > INT32_MAX) return 0;
  }
  return negative ? 0 : static_cast<int32_t>(v);
}

bool borders(const zfoldface* face, const zfold* fold) {
  return fold->firstface == face || fold->secondface == face;
}

}  // namespace

// "1 2:3" gives {1, 2} and {3}. A colon after a space closes nothing, so "1 :2" gives the single
// group {1, 2}.
std::vector<zclosuregroup> readclosuregroups(const char* text, size_t length) {
  std::vector<zclosuregroup> groups;
  if (text == nullptr) return groups;
  zclosuregroup current;
  bool started = false;
  size_t k = 0;
  while (k < length) {
    if (text[k] == ':' || text[k] == ' ') {
      ++k;
      continue;
    }
    const size_t from = k;
    while (k < length && !isseparator(text[k])) ++k;
    const size_t n = k - from;
    // Set even for a token that yields no number, so "x:3" still has an empty first group, at
    // which findclosurepanels stops.
    started = true;
    if (n <= static_cast<size_t>(kMaxClosureTokenLength)) {
      const int32_t v = tokennumber(text + from, n);
      if (v >= 1) {
        if (static_cast<int>(current.numbers.size()) < kMaxClosureGroupNumbers) current.numbers.push_back(v);
        else current.usable = false;
      }
    }
    // A colon right after the token closes the group.
    if (k < length && text[k] == ':') {
      groups.push_back(current);
      current = zclosuregroup{};
      started = false;
    }
  }
  if (started) groups.push_back(current);
  return groups;
}

// Stops at the first group that cannot be matched and returns the count of those before it. A
// return of kClosurePanels + 1 leaves the last request unfilled.
int findclosurepanels(zfolddesign* design, const char* text, size_t length, zclosurereq requests[kClosurePanels + 1]) {
  if (design == nullptr) return 0;
  int count = 0;
  for (const zclosuregroup& g : readclosuregroups(text, length)) {
    if (count == kClosurePanels) {
      ++count;  // a fifth group: counted, and no closure can come of it
      break;
    }
    if (!g.usable || g.numbers.empty()) break;
    zfold* folds[kMaxClosureGroupNumbers] = {};
    bool all = true;
    for (size_t i = 0; i < g.numbers.size() && all; ++i) {
      // Without a break, the last fold in the list wins when several share a number; the face
      // search below likewise keeps the last match.
      for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
        if (f->number == g.numbers[i]) folds[i] = f;
      all = folds[i] != nullptr;
    }
    if (!all) break;
    zfoldface* panel = nullptr;
    for (zfoldface* face = design->facelist; face != nullptr; face = face->next) {
      bool every = true;
      for (size_t i = 0; i < g.numbers.size() && every; ++i) every = borders(face, folds[i]);
      if (every) panel = face;
    }
    if (panel == nullptr) break;
    requests[count++] = {panel, design, folds[0]};
  }
  return count;
}

void applystoredclosures(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->closure == nullptr) continue;
    zclosurereq requests[kClosurePanels + 1];
    const int count = findclosurepanels(d, d->closure, std::strlen(d->closure), requests);
    std::free(d->closure);
    // Cleared so that a later call skips this design; the requests point at faces and folds, not
    // into the freed text.
    d->closure = nullptr;
    // Only four requests can make a closure; a fifth group leaves it alone.
    recogniseclosure(doc, requests, count, 2, false, nullptr);
  }
}

// The caller owns the result and hands it to restorefoldorders, which frees it. Null means the
// allocation failed; a null design gives just the end mark.
int32_t* savefoldorders(const zfolddesign* design) {
  int n = 0;
  if (design != nullptr)
    for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) ++n;
  auto* snapshot = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(int32_t)));
  if (snapshot == nullptr) return nullptr;
  snapshot[0] = kSnapshotEnd;
  if (design == nullptr) return snapshot;
  int k = 0;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) snapshot[k++] = f->number;
  // The spare entry marks the end, so that a list grown since is not read
  // past the snapshot.
  snapshot[k] = kSnapshotEnd;
  return snapshot;
}

void restorefoldorders(zfolddesign* design, int32_t* snapshot) {
  if (snapshot == nullptr) return;
  int k = 0;
  if (design != nullptr)
    for (zfold* f = design->foldlist; f != nullptr && snapshot[k] != kSnapshotEnd; f = f->masterlink)
      f->number = static_cast<int16_t>(snapshot[k++]);
  std::free(snapshot);
}
