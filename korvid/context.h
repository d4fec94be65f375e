// The core context (current document, view and 3D state) and the core lock.
//
// The core works on one document and view at a time; the interface functions
// set them before calling in and the core reads them everywhere. The context
// only refers to records owned by their creators. It is not guarded: it is
// right only on the thread that holds the core lock, or the one core thread
// when nobody else is inside.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

struct zdoc_tag;
struct zview_tag;
struct z3dstate;         // the 3D state record a document owns (fold model)

zdoc_tag* getcurdoc();
void setcurdoc(zdoc_tag* doc);
zview_tag* getcurview();
void setcurview(zview_tag* view);
z3dstate* getcur3dstate();
void setcur3dstate(z3dstate* state);

// The one lock that serialises the threads entering the core. Created on
// first use and kept for the life of the process; recursive for its owner, so
// an interface function under the lock may call another that takes it. A
// release by a thread that does not hold it is ignored, as the system mutex
// it stands for ignores it.
class zcoremutex {
 public:
  void lock();
  void unlock();
  bool try_lock();
  bool ownedbycaller() const;

 private:
  mutable std::mutex m_;
  std::condition_variable free_;
  std::thread::id owner_;
  int depth_ = 0;
};

// Takes the lock, waiting without limit.
void lockcore();
// Releases it; does nothing before the lock exists.
void unlockcore();
// The lock itself, created when needed, for callers that take and release it
// themselves.
zcoremutex* getcoremutex();

// Holds the core lock for the life of a scope.
struct zcoreguard {
  zcoreguard() { lockcore(); }
  ~zcoreguard() { unlockcore(); }
  zcoreguard(const zcoreguard&) = delete;
  zcoreguard& operator=(const zcoreguard&) = delete;
};

// Makes doc and view current and the 3D state the document's own; with both
// null the saved default pair is made current instead when both its members
// are set, else the context is emptied. The bracket of every
// exported call that works on a caller's document.
void isetcurrdocview(zdoc_tag* doc, zview_tag* view);
// The default pair (null until the front end or the console gives one).
void setdefaultdocview(zdoc_tag* doc, zview_tag* view);
// The saved default pair; true only when both members are set (a half-set
// pair counts as none).
bool defaultdocview(zdoc_tag** doc, zview_tag** view);

// The interface message buffer: six characters of the last fetched message
// code and a NUL; a blank first character means no message is pending.
// Command lines run for the front end leave their code here.
extern char gifacemsg[8];
