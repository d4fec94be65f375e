#include "ui/common/files/docplotwnd.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "app/kmapp.h"
#include "app/options.h"
#include "core/model/work.h"
#include "defaults/catalogue/appgroups.h"
#include "iface/docplots.h"
#include "iface/docvars.h"
#include "iface/frame.h"
#include "iface/images.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "platform/base/codepage.h"
#include "platform/base/crossthread.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "ui/common/util/filepaths.h"
#include "ui/common/util/formatting.h"

namespace {

constexpr const char* kPreviewClass = "QuorbyxDocPlot";
constexpr uint32_t kNoPreviewText = 19462;
constexpr int kPathLimit = 260;
constexpr int kVarText = 4097;

qb::colorref previewbackground() {
  const CKMApp* app = GetKMApp();
  const uint32_t c = app != nullptr ? app->GetScreenBackground() : 0xFFFFFFu;
  return c == 0xFFFFFFFFu ? 0xFFFFFFu : c;
}

bool equalsnocase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

// Jobs handed to a worker and not yet let go of by it. A stopped job's
// worker may still be closing its record after the window has moved on
// (or given up waiting); exit waits for them all.
std::mutex gjobsmutex;
std::condition_variable gjobschanged;
int gjobsrunning = 0;

void jobbegins() {
  std::lock_guard<std::mutex> hold(gjobsmutex);
  ++gjobsrunning;
}

void jobends() {
  std::lock_guard<std::mutex> hold(gjobsmutex);
  --gjobsrunning;
  gjobschanged.notify_all();
}

// Preview workers are kept a while between jobs. The file dialog starts a
// job at every click, and on a busy machine a thread made afresh waits for a
// processor behind every running thread, while one woken from a wait runs at
// once. The worker idle for the shortest time is woken first: its processor
// is the likeliest still awake and its caches still hold the core's code and
// tables, where the one idle longest wakes slowest and finds them cold. A job
// never waits behind another: with no idle worker a new one is made.
class previewworkers {
 public:
  void run(const void* key, std::function<void()> work) {
    std::shared_ptr<sleeper> woken;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      queue_.push_back(entry{key, std::move(work)});
      if (idle_.empty()) {
        std::thread([this] { loop(); }).detach();
      } else {
        woken = std::move(idle_.back());
        idle_.pop_back();
        woken->woken = true;
      }
    }
    // Woken outside the lock, the worker does not wait for it at once.
    if (woken != nullptr) woken->changed.notify_one();
  }

  // Takes back work that no worker has begun; false when one has.
  bool withdraw(const void* key) {
    std::function<void()> gone;
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->key != key) continue;
      gone = std::move(it->work);
      queue_.erase(it);
      return true;
    }
    return false;
  }

 private:
  struct entry {
    const void* key;
    std::function<void()> work;
  };
  // An idle worker's own wait: shared with the one who wakes it, which
  // notifies after letting go of the lock.
  struct sleeper {
    std::condition_variable changed;
    bool woken = false;
  };

  void loop() {
    auto me = std::make_shared<sleeper>();
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      if (queue_.empty()) {
        // Woken for work that was taken back or taken by another worker
        // meanwhile, it waits again, as the most recent idle worker.
        me->woken = false;
        idle_.push_back(me);
        if (!me->changed.wait_for(hold, std::chrono::seconds(30), [&] { return me->woken; })) {
          // Nobody chose it: it is still among the idle ones.
          idle_.erase(std::find(idle_.begin(), idle_.end(), me));
          return;
        }
        continue;
      }
      std::function<void()> work = std::move(queue_.front().work);
      queue_.pop_front();
      hold.unlock();
      work();
      work = nullptr;
      hold.lock();
    }
  }

  std::mutex mutex_;
  std::deque<entry> queue_;
  // The idle workers, the one idle for the shortest time last.
  std::vector<std::shared_ptr<sleeper>> idle_;
};

// Never freed: idle workers may still wait on it while the program exits.
previewworkers& workers() {
  static previewworkers* pool = new previewworkers;
  return *pool;
}

// The plotting style of the previews, read again only when the settings
// may have changed since: the file dialog starts a job at every click.
// Only the window's thread, which owns the options, calls it.
const std::string& previewstyle() {
  static std::string style;
  static uint64_t seen[2] = {0, 0};
  static bool read = false;
  const uint64_t now[2] = {qb::regChangeCount(qb::RegRoot::LocalMachine),
                           qb::regChangeCount(qb::RegRoot::CurrentUser)};
  if (!read || now[0] != seen[0] || now[1] != seen[1]) {
    CStartupDefaultPlottingStyle group;
    style = group.Load(kOptionSystemThenUser, true) == 0 ? group.GetText("Name") : std::string();
    seen[0] = now[0];
    seen[1] = now[1];
    read = true;
  }
  return style;
}

// A stop asked of a job that has ended must not reach the core's next
// command.
void clearstopbyte() {
  zcoreguard lock;
  if (gwork != nullptr) gwork->stopflag = 0;
}

}  // namespace

struct PreviewInfo {
  std::string desc;
  std::string sdsc[3];
  bool has[3] = {false, false, false};
  float value[3] = {0, 0, 0};
};

// One job: everything the worker touches is its own, shared with the
// window only through this record, which the last holder frees.
struct CDocPlotWnd::Job {
  std::string path;  // UTF-8
  int openmode = 0;
  int width = 0;
  int height = 0;
  qb::colorref background = 0xFFFFFF;
  std::string style;  // UTF-8, "" for the core's own
  qb::windowid window = qb::kNoWindow;
  uintptr_t serial = 0;
  // Filled by the opens under the core lock: made here it must not touch the
  // core, which a late worker may be using.
  std::unique_ptr<zdocplot> record{new zdocplot{}};
  std::atomic<bool> stop{false};
  // 0 until the worker has the core, then 1; 2 when the window gave the job
  // up while the worker still waited for the core.
  std::atomic<int> corestate{0};
  // Set before the report is posted: the results below are final, while
  // the worker may still be closing its record.
  std::atomic<bool> reported{false};
  // Set once the job has nothing more to do with the window; its worker
  // may still be closing its record.
  qb::syncevent done;
  bool onworker = false;  // not on the window's own thread
  // The results, read by the window after the worker's report. The
  // picture is plotted into the window's spare one of the same size when it
  // has one; the window shows it by taking it as its own.
  qb::desk::bitmap surface;
  bool plotted = false;
  std::string message;
  bool hasinfo = false;
  PreviewInfo info;

  void run();
};

void CDocPlotWnd::Job::run() {
  const std::string core = qb::fromutf8(path);
  char code[7] = "      ";
  int opened = 0;
  bool picturefile = false;
  bool tried = false;
  // The stop is looked at once the core is this worker's: a stop asked while
  // the worker waited for it (behind a command, or behind the close of a
  // previous design) ends the job before the open begins.
  std::unique_lock<zcoremutex> held(*getcoremutex());
  int waiting = 0;
  const bool given = !corestate.compare_exchange_strong(waiting, 1);
  if (!stop.load() && !given) {
    const std::string ext = GetFileExtension(path);
    const bool zae = equalsnocase(ext, "ZAE");
    if (equalsnocase(ext, "PDF") || equalsnocase(ext, "AI") || zae) {
      opened = iopendocplotimage(record.get(), core.c_str());
      picturefile = true;
    } else {
      opened = iopendocplot(openmode, core.c_str(), 0, nullptr, nullptr, nullptr, nullptr, record.get(), code);
      // Not a design: perhaps a picture. The design's message stays for a
      // file that is neither.
      if (opened == 0 && !stop.load()) {
        iclosedocplot(record.get());
        char kept[7];
        std::memcpy(kept, code, sizeof kept);
        opened = iopendocplotimage(record.get(), core.c_str());
        picturefile = opened == 1;
        if (opened != 1) std::memcpy(code, kept, sizeof kept);
        if (opened != 1 && opened != 16) opened = 0;
      }
    }
    tried = true;
    // A picture the program cannot read (a model archive without its
    // thumbnail, a PDF page it does not convert) has no preview.
    if (picturefile && opened != 1) opened = 16;
  }
  held.unlock();
  if (opened == 1 && !stop.load()) {
    // The plot clears the whole picture first: a reused one needs no fill.
    if (surface == nullptr) surface = qb::desk::makebitmap(width, height, background);
    qb::desk::QtDC picture(surface);
    if (!style.empty()) isetdocplotstyle(qb::fromutf8(style).c_str(), record.get());
    isetdocplotcbackgroundcolor(background, record.get());
    zwnddata_tag wnd{};
    wnd.width = width;
    wnd.height = height;
    wnd.dc = &picture;
    held.lock();
    plotted = !stop.load() && iplotdocplot(record.get(), 0, &wnd) == 1 && !stop.load();
    held.unlock();
  } else if (opened == 16) {
    message = std::string(qb::res::string(kNoPreviewText));
  } else if (!stop.load() && code[0] != ' ' && std::memcmp(code, "ZZSTOP", 6) != 0 &&
             std::memcmp(code, "UIO000", 6) != 0) {
    char text[1025] = {};
    getinterrmsg(code, text);
    message = qb::toutf8(text);
  }
  if (opened == 1 && !stop.load()) {
    zdoc_tag* doc = &record->owndoc;
    char text[kVarText] = {};
    auto textvar = [&](const char* name) {
      text[0] = '\0';
      return igetitextvar(doc, name, text) != 0 ? qb::toutf8(text) : std::string();
    };
    info.desc = textvar("DBREC.DESC$");
    info.sdsc[0] = textvar("DBREC.SDSC1$");
    info.sdsc[1] = textvar("DBREC.SDSC2$");
    info.sdsc[2] = textvar("DBREC.SDSC3$");
    const char* names[3] = {"L", "W", "D"};
    for (int i = 0; i < 3; ++i) info.has[i] = igetirealvar(doc, names[i], &info.value[i]) != 0;
    hasinfo = true;
  }
  // The window shows the results, or a stop returns, while the record is
  // closed here (a large design takes a while to free).
  reported.store(true, std::memory_order_release);
  qb::postfromanythread(window, kMsgPreviewDone, serial, 0);
  done.set();
  // A failed picture open leaves its own empty document to free.
  if (tried) iclosedocplot(record.get());
  if (stop.load()) clearstopbyte();
}

CDocPlotWnd::CDocPlotWnd() {
  if (qb::desk::findclass(kPreviewClass) == nullptr) {
    qb::desk::windowclass c;
    c.name = kPreviewClass;
    c.style = qb::kClassHRedraw | qb::kClassVRedraw;
    c.hasbackground = false;
    qb::desk::registerclass(c);
  }
}

CDocPlotWnd::~CDocPlotWnd() {
  Stop();
  if (exists()) destroywindow();
}

bool CDocPlotWnd::Create(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id) {
  qb::desk::createparams p;
  p.classname = kPreviewClass;
  p.style = parent != nullptr ? 0x50800000u : qb::kStyleOverlapped;
  p.rect = rect;
  p.parent = parent;
  p.id = id;
  return create(p);
}

void CDocPlotWnd::SetFile(const std::string& path, const Statics& statics, int openmode) {
  // A 3D model of a kind the previews do not read gets no job at all.
  path_ = !path.empty() && GetPreviewKind(path) == 0 ? std::string() : path;
  statics_ = statics;
  openmode_ = openmode;
  pending_ = true;
  if (exists()) invalidate(true);
}

void CDocPlotWnd::HideStatics() {
  for (int i = 0; i < 10; ++i) setstatic(i, std::string(), false);
}

bool CDocPlotWnd::Running() const { return job_ != nullptr; }

bool CDocPlotWnd::WaitForJob(uint32_t timeoutms) const {
  if (job_ == nullptr) return true;
  return job_->done.wait(timeoutms);
}

void CDocPlotWnd::Stop(uint32_t timeoutms) {
  if (job_ == nullptr) return;
  std::shared_ptr<Job> job = std::move(job_);
  job->stop.store(true);
  // A job that no worker has begun is taken back: nothing of it ran, so
  // there is nothing to stop or wait for.
  if (job->onworker && workers().withdraw(job.get())) {
    if (job->surface != nullptr) spare_ = std::move(job->surface);
    job->done.set();
    jobends();
    return;
  }
  // Nor is there for one whose worker still waits for the core (behind a
  // command, or the close of the previous design): it gets the core only
  // to end there, untouched, on its own.
  int waiting = 0;
  if (job->onworker && job->corestate.compare_exchange_strong(waiting, 2)) return;
  // The plot polls the stop byte; it is raised again while waiting, since
  // each core plot starts by clearing it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutms);
  bool ended = job->done.wait(0);
  while (!ended) {
    istopdocplot(job->record.get());
    // Raised again every millisecond, a stop asked just before the plot
    // began (which cleared it) still ends that plot early.
    ended = job->done.wait(timeoutms < 1 ? timeoutms : 1);
    if (std::chrono::steady_clock::now() >= until) break;
  }
  // A stop raised after the job's last step would end the next command.
  // The job's picture, no longer the worker's, serves the next job.
  if (ended || job->done.wait(0)) {
    clearstopbyte();
    if (job->surface != nullptr) spare_ = std::move(job->surface);
  }
  // Still plotting, or closing its record: the worker keeps the record and
  // frees it when it ends; the next job gets a fresh one.
}

bool CDocPlotWnd::WaitForLateWorkers(uint32_t timeoutms) {
  std::unique_lock<std::mutex> hold(gjobsmutex);
  return gjobschanged.wait_for(hold, std::chrono::milliseconds(timeoutms), [] { return gjobsrunning == 0; });
}

std::pair<int, int> CDocPlotWnd::picturesize(const qb::winrect& r) {
  return {r.right - r.left > 0 ? r.right - r.left : 1, r.bottom - r.top > 0 ? r.bottom - r.top : 1};
}

void CDocPlotWnd::startjob() {
  pending_ = false;
  message_.clear();
  plotted_ = false;
  const qb::winrect r = clientrect();
  auto job = std::make_shared<Job>();
  job->path = path_.size() > kPathLimit ? path_.substr(0, kPathLimit) : path_;
  job->openmode = openmode_;
  jobsize_ = picturesize(r);
  job->width = jobsize_.first;
  job->height = jobsize_.second;
  job->background = previewbackground();
  job->style = previewstyle();
  if (spare_ != nullptr && spare_->width() == job->width && spare_->height() == job->height)
    job->surface = std::move(spare_);
  job->window = handle();
  job->serial = ++serial_;
  job_ = job;
  // PDF and Illustrator pages are read on this thread; the rest on the
  // worker's.
  if (GetPreviewKind(job->path) == 3) {
    job->run();
  } else {
    job->onworker = true;
    jobbegins();
    workers().run(job.get(), [job]() mutable {
      job->run();
      job.reset();
      jobends();
    });
  }
}

void CDocPlotWnd::onpaint() {
  qb::desk::PaintDC paint(*this);
  const qb::winrect r = clientrect();
  // A picture plotted for another size no longer fits the window: the file
  // is plotted again, as after a new choice.
  const bool resized = !path_.empty() && (picturesize(r) != jobsize_);
  if (pending_ || resized) {
    Stop();
    // The worker starts first and opens the file while the window clears.
    if (!path_.empty()) {
      startjob();
    } else {
      message_.clear();
      plotted_ = false;
    }
    pending_ = false;
    paint->fillrect(qb::dcrect{0, 0, r.right, r.bottom}, previewbackground());
    return;
  }
  // The window's own picture holds the plot.
  if (plotted_) return;
  paint->fillrect(qb::dcrect{0, 0, r.right, r.bottom}, previewbackground());
  if (!message_.empty()) paint->textoututf8(0, 0, message_);
}

void CDocPlotWnd::setstatic(int index, const std::string& text, bool show) {
  const size_t i = static_cast<size_t>(index);
  // The labels of the description rows keep their own texts; a value shown
  // empty must not keep the text of the file previewed before.
  const bool fixedlabel = index == 0 || index == 2 || index == 4 || index == 6;
  const bool settext = show && !fixedlabel;
  if (settext) texts_[i] = text;
  shown_[i] = show;
  qb::desk::Window* w = statics_[i];
  if (w == nullptr || !w->exists()) return;
  if (settext) w->settext(text);
  w->showwindow(show ? qb::kShow : qb::kShowHide);
}

void CDocPlotWnd::ondone(uintptr_t serial) {
  if (job_ == nullptr || job_->serial != serial || !job_->reported.load(std::memory_order_acquire)) return;
  std::shared_ptr<Job> job = std::move(job_);
  message_ = job->message;
  plotted_ = job->plotted;
  if (job->plotted && job->surface != nullptr) {
    // The picture becomes the window's, and the window's last one serves
    // the next job; copied only into a window resized meanwhile.
    if (!swappicture(job->surface)) {
      qb::desk::QtDC picture(job->surface);
      qb::desk::ClientDC client(*this);
      client->bitblt(0, 0, job->width, job->height, &picture, 0, 0, qb::kBlitSrcCopy);
    }
  } else {
    invalidate(true);
  }
  // The worker has let go of its results.
  if (job->surface != nullptr) spare_ = std::move(job->surface);
  if (!job->hasinfo) return;
  const PreviewInfo& info = job->info;
  setstatic(0, "", !info.desc.empty());
  setstatic(1, info.desc, !info.desc.empty());
  const bool shorts = !info.sdsc[0].empty() || !info.sdsc[1].empty() || !info.sdsc[2].empty();
  for (int i = 2; i <= 7; ++i) setstatic(i, (i % 2) == 1 ? info.sdsc[(i - 3) / 2] : std::string(), shorts);
  std::string label;
  std::string value;
  const char* names[3] = {"L", "W", "D"};
  for (int i = 0; i < 3; ++i) {
    if (!info.has[i]) continue;
    label += label.empty() ? std::string(names[i]) : std::string(" x ") + names[i];
    const std::string v = FormatLengthForUnits(info.value[i], -1);
    value += value.empty() ? v : " x " + v;
  }
  const bool size = !label.empty();
  setstatic(8, size ? label + ":" : std::string(), size);
  setstatic(9, value, size);
}

intptr_t CDocPlotWnd::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgPaint:
      onpaint();
      return 0;
    case qb::kMsgEraseBackground:
      return 1;
    case kMsgPreviewDone:
      ondone(wparam);
      return 0;
    case qb::kMsgDestroy:
      Stop();
      break;
    default:
      break;
  }
  return Window::windowproc(message, wparam, lparam);
}

void ClearPreviewWindow(qb::desk::Window* window, const std::string& text) {
  if (window == nullptr || !window->exists()) return;
  qb::desk::ClientDC dc(*window);
  const qb::winrect r = window->clientrect();
  dc->fillrect(qb::dcrect{0, 0, r.right, r.bottom}, previewbackground());
  if (!text.empty()) dc->textoututf8(0, 0, text);
}
