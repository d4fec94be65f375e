// The core context and the core lock.
#include "korvid/context.h"

#include <atomic>

#include "core/model/doc.h"

namespace {

// Keeps the process-wide pointers that say which document, view and 3D state are being worked on,
// and the recursive lock that orders access to them. isetcurrdocview sets all three together, from
// its arguments or from the saved default pair. The setters take no lock themselves, so a thread
// that shares the core takes it first, for example through zcoreguard.
zdoc_tag* curdoc = nullptr;
zview_tag* curview = nullptr;
z3dstate* cur3dstate = nullptr;

std::atomic<zcoremutex*> coremutex{nullptr};
std::once_flag coremutexonce;

}  // namespace

zdoc_tag* getcurdoc() { return curdoc; }
void setcurdoc(zdoc_tag* doc) { curdoc = doc; }
zview_tag* getcurview() { return curview; }
void setcurview(zview_tag* view) { curview = view; }
z3dstate* getcur3dstate() { return cur3dstate; }
void setcur3dstate(z3dstate* state) { cur3dstate = state; }

void zcoremutex::lock() {
  std::unique_lock<std::mutex> hold(m_);
  const std::thread::id me = std::this_thread::get_id();
  if (depth_ > 0 && owner_ == me) {
    ++depth_;
    return;
  }
  // Waiting gives up m_, so the owner can still get into unlock; depth_ is tested again after each
  // wake.
  free_.wait(hold, [this] { return depth_ == 0; });
  owner_ = me;
  depth_ = 1;
}

bool zcoremutex::try_lock() {
  std::lock_guard<std::mutex> hold(m_);
  const std::thread::id me = std::this_thread::get_id();
  if (depth_ > 0 && owner_ != me) return false;
  owner_ = me;
  // Serves both cases: a free lock goes from 0 to 1, one the same thread holds from 1 to 2.
  ++depth_;
  return true;
}

void zcoremutex::unlock() {
  std::lock_guard<std::mutex> hold(m_);
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;
  // After two lock calls the first unlock leaves depth_ at 1 and wakes nobody.
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    free_.notify_one();
  }
}

bool zcoremutex::ownedbycaller() const {
  std::lock_guard<std::mutex> hold(m_);
  return depth_ > 0 && owner_ == std::this_thread::get_id();
}

zcoremutex* getcoremutex() {
  // Two threads arriving together still end up with one lock.
  std::call_once(coremutexonce, [] { coremutex.store(new zcoremutex); });
  return coremutex.load();
}

void lockcore() { getcoremutex()->lock(); }

void unlockcore() {
  zcoremutex* m = coremutex.load();
  if (m != nullptr) m->unlock();
}

namespace {
zdoc_tag* defaultdoc = nullptr;
zview_tag* defaultview = nullptr;
}  // namespace

void setdefaultdocview(zdoc_tag* doc, zview_tag* view) {
  defaultdoc = doc;
  defaultview = view;
}

char gifacemsg[8] = {0, 0, 0, 0, 0, 0, 0, 0};

bool defaultdocview(zdoc_tag** doc, zview_tag** view) {
  // Both outputs are written even when the result is false, which is why isetcurrdocview clears
  // them again.
  if (doc != nullptr) *doc = defaultdoc;
  if (view != nullptr) *view = defaultview;
  return defaultdoc != nullptr && defaultview != nullptr;
}

void isetcurrdocview(zdoc_tag* doc, zview_tag* view) {
  // A half-set default pair makes nothing current.
  if (doc == nullptr && view == nullptr && !defaultdocview(&doc, &view)) {
    doc = nullptr;
    view = nullptr;
  }
  setcurdoc(doc);
  setcurview(view);
  setcur3dstate(doc != nullptr ? doc->foldmodel : nullptr);
}
