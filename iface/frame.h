// The frame of every exported function: what happens around its body.
//
// Each wrapper below stands for one way an export treats the core around
// the one routine it runs. An export names the ways it needs by nesting the
// wrappers, always in this order from the outside in:
//
//   frlocked( frmessage( frbracket|frcontext|frnested( frfresh( frquiet(
//       frfilter( body ))))))
//
// so that the lock is taken first and released last, the context is set
// before the message code is blanked and cleared before the message is
// fetched, and a fault is caught inside everything else. frforward and
// frinline do nothing around their body; they mark the exports that are a
// plain call or that do their work themselves.
#pragma once

#include <cstdint>
#include <exception>
#include <type_traits>

#include "core/fold/rangefault.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "korvid/context.h"
#include "korvid/crashlog.h"

struct zdoc_tag;
struct zview_tag;
struct z3dstate;

// Moves the pending message code (and after it a deferred one, which wins)
// into the interface message buffer, blanking both in the work record. When
// neither is pending only the buffer's first character is blanked.
void fetchmessagecode();

// The outermost export frame on the stack ends a failed limit check of the
// core (the fold code's limit exception) in order: a crash-log entry under
// the export's name and line, the message FOLDLM, and a zero or null
// result. Frames inside it let the exception pass on to it, or to a guard
// of their own between them. Counted per thread: the preview worker runs
// exports of its own while the window's thread runs others.
inline thread_local int gexportframes = 0;
void reportlimitfault(const char* opname, uint32_t line);

template <class F>
decltype(auto) frlimitguard(const char* opname, uint32_t line, F&& body) {
  using R = decltype(body());
  struct depth {
    depth() { ++gexportframes; }
    ~depth() { --gexportframes; }
  } inside;
  if constexpr (std::is_reference_v<R>) {
    return body();
  } else {
    if (gexportframes > 1) return body();
    try {
      return body();
    } catch (const zrangefault&) {
      reportlimitfault(opname, line);
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }
}

template <class F>
decltype(auto) frforward(F&& body, const char* opname = __builtin_FUNCTION(), uint32_t line = __builtin_LINE()) {
  return frlimitguard(opname, line, body);
}

template <class F>
decltype(auto) frinline(F&& body) {
  return body();
}

// The caller's pair is current for the body; afterwards the context is
// cleared, which makes the saved default pair current again once there is
// one.
template <class F>
decltype(auto) frbracket(zdoc_tag* doc, zview_tag* view, F&& body, const char* opname = __builtin_FUNCTION(),
                         uint32_t line = __builtin_LINE()) {
  struct clear {
    ~clear() { isetcurrdocview(nullptr, nullptr); }
  };
  isetcurrdocview(doc, view);
  clear after;
  return frlimitguard(opname, line, body);
}

// As frbracket, but the pair stays current after the body.
template <class F>
decltype(auto) frcontext(zdoc_tag* doc, zview_tag* view, F&& body, const char* opname = __builtin_FUNCTION(),
                         uint32_t line = __builtin_LINE()) {
  isetcurrdocview(doc, view);
  return frlimitguard(opname, line, body);
}

// For calls that come back from the core: the pair that was current is put
// back afterwards.
template <class F>
decltype(auto) frnested(zdoc_tag* doc, zview_tag* view, F&& body, const char* opname = __builtin_FUNCTION(),
                        uint32_t line = __builtin_LINE()) {
  struct pop {
    ~pop() { popdocview(); }
  };
  pushdocview(doc, view);
  pop after;
  return frlimitguard(opname, line, body);
}

template <class F>
decltype(auto) frlocked(F&& body, const char* opname = __builtin_FUNCTION(), uint32_t line = __builtin_LINE()) {
  zcoreguard guard;
  return frlimitguard(opname, line, body);
}

template <class F>
decltype(auto) frmessage(F&& body, const char* opname = __builtin_FUNCTION(), uint32_t line = __builtin_LINE()) {
  struct fetch {
    ~fetch() { fetchmessagecode(); }
  };
  fetch after;
  return frlimitguard(opname, line, body);
}

template <class F>
decltype(auto) frfresh(F&& body) {
  clearmsg();
  return body();
}

// No message of the body reaches the front end.
template <class F>
decltype(auto) frquiet(F&& body) {
  struct clear {
    ~clear() { clearmsg(); }
  };
  clear after;
  return body();
}

// An exception leaving the body is written to the crash log under the
// operation's name and line, and the fallback is returned; a hardware fault
// inside it is reported and ends the process (the fault handlers).
template <class R, class F>
R frfilter(const char* opname, uint32_t line, R fallback, F&& body) {
  return guardcore(opname, line, fallback, body);
}
template <class F>
void frfiltervoid(const char* opname, uint32_t line, F&& body) {
  guardcorevoid(opname, line, body);
}

// ---- exports of the frame itself
// Saves the pair as the default pair and makes it current (it stays so);
// the document's 3D record.
z3dstate* iSetKorvidDocView(zdoc_tag* doc, zview_tag* view);
// The interface message buffer: a blank first character means no message.
const char* igetlasterror();
// Copies the first six characters of the text into the buffer.
int isetlasterror(const char* text);
// The message text of a code into text, terminated; its length.
int getinterrmsg(const char* code, char* text);
// The code's text, " ( ", the command being run and " )" (cut to the
// 1,024-character buffer, terminated).
const char* igeterrormsg(const char* code);
// The code's text alone.
const char* igeterrormsgshort(const char* code);
// The long text of the buffered code into the caller's buffer (1,024 bytes).
void igetcopylasterrormsg(char* text);
