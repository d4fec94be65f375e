#include "core/fold/sectionrefs.h"

#include <vector>

#include "core/fold/foldscene.h"
#include "core/model/doc.h"

namespace {

zsectionrefbatch* activebatch = nullptr;

// Every reference a document's 3D designs hold, in the order the walk
// takes them. The last conversion's designs are a tail of the design list,
// but a discard takes them off it before it frees their sections: while
// they are off it they are walked too.
template <typename F>
void foreachref(zdoc_tag* doc, F&& fn) {
  z3dstate* state = doc->foldmodel;
  fn(state->unfoldedsection);
  bool metnew = state->newdesigns == nullptr;
  auto design = [&](zfolddesign* d) {
    fn(d->facesection);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      fn(f->facesection);
      fn(f->outlinesection);
      fn(f->outline2);
      fn(f->printitems);
      fn(f->backprintitems);
    }
  };
  for (zfolddesign* d = state->designlist; d != nullptr; d = d->next) {
    metnew = metnew || d == state->newdesigns;
    design(d);
  }
  if (!metnew)
    for (zfolddesign* d = state->newdesigns; d != nullptr; d = d->next) design(d);
}

}  // namespace

void movefoldsectionrefs(zdoc_tag* doc, const zitemtree* from, zitemtree* to) {
  if (doc == nullptr || doc->foldmodel == nullptr || from == nullptr) return;
  if (activebatch != nullptr && activebatch->move(doc, from, to)) return;
  foreachref(doc, [&](zitemtree*& ref) {
    if (ref == from) ref = to;
  });
}

zsectionrefbatch::zsectionrefbatch(zdoc_tag* doc) : doc_(doc), outer_(activebatch), active_(false) {
  if (outer_ != nullptr || doc == nullptr || doc->foldmodel == nullptr) return;
  active_ = true;
  activebatch = this;
  size_t count = 1;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    ++count;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) count += 5;
  }
  slots_.reserve(count);
  foreachref(doc, [&](zitemtree*& ref) {
    if (ref != nullptr) slots_.emplace(ref, &ref);
  });
}

zsectionrefbatch::~zsectionrefbatch() {
  if (active_) activebatch = outer_;
}

void zsectionrefbatch::set(zitemtree** slot, zitemtree* node) {
  *slot = node;
  if (node == nullptr) return;
  if (active_) {
    slots_.emplace(node, slot);
  } else if (outer_ != nullptr && outer_->active_ && outer_->doc_ == doc_) {
    outer_->slots_.emplace(node, slot);
  }
}

bool zsectionrefbatch::move(const zdoc_tag* doc, const zitemtree* from, zitemtree* to) {
  if (!active_ || doc != doc_) return false;
  auto [first, last] = slots_.equal_range(from);
  if (first == last) return true;
  std::vector<zitemtree**> moved;
  for (auto it = first; it != last; ++it) moved.push_back(it->second);
  slots_.erase(first, last);
  // A slot set to another section since it was noted stays as it is.
  for (zitemtree** slot : moved)
    if (*slot == from) {
      *slot = to;
      if (to != nullptr) slots_.emplace(to, slot);
    }
  return true;
}
