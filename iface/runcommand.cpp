/*
 * Puts the command interpreter, tracing, system commands and the folder search behind exported
 * calls. icommandoutput does the longest job: it redirects output, runs the text, turns the
 * message code into text and a verdict, then puts the output target back. ifindsubdirinsearchlist
 * walks the search list itself.
 */
#include "iface/runcommand.h"

#include <string>
#include <sys/stat.h>

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/model/searchlist.h"
#include "iface/frame.h"
#include "iface/viewpaint.h"
#include "korvid/screendraw.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"
#include "korvid/runcommand.h"

int iruncommand(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* text) {
  return frforward([&] { return iruncommand_impl(doc, view, hints, text, gifacemsg); });
}

bool icommandoutput(zdoc_tag* doc, zview_tag* view, qb::DeviceContext* dc, zplothints* hints, const char* text,
                    char* out) {
  if (out != nullptr) out[0] = '\0';
  return frnested(doc, view, [&] {
    // Window and context are read before setoutputtarget replaces them, since both are needed to
    // restore the target at the end.
    zwnddata_tag* savedwindow = getoutputwindow();
    qb::DeviceContext* saveddc = getoutputdc();
    setoutputtarget(savedwindow, dc);
    // Six blanks mean no message. Afterwards the first character decides: blank or W succeeds,
    // anything else fails.
    char code[7] = "      ";
    runcommandtext(doc, view, hints, text, code, true);
    // A warning is a success, but the caller still gets its text to show.
    if (code[0] != ' ' && out != nullptr) {
      char message[kMsgTextSize];
      int16_t length = 0;
      getinterrmsg_impl(code, message, &length);
      // Clamping to 0..kMsgTextSize keeps the terminator at out[kMsgTextSize] at the latest, the
      // last of the caller's kMsgTextSize + 1 bytes.
      if (length < 0) length = 0;
      if (length > kMsgTextSize) length = kMsgTextSize;
      std::memcpy(out, message, static_cast<size_t>(length));
      out[length] = '\0';
    }
    const bool ok = code[0] == ' ' || code[0] == 'W';
    clearmsg();
    if (dc != nullptr) resetpaintdc();
    setoutputtarget(savedwindow, saveddc);
    return ok;
  });
}

void isettrace(int flag) {
  frinline([&] { isettrace_impl(flag); });
}

int iKorvidCommandProc() {
  return frforward([] { return iKorvidCommandProc_impl(); });
}

int isyscmd(const char* text, int length) {
  return frforward([&] { return runsystemcommand(text, length); });
}

uint8_t igetOtherAlign() {
  return frforward([] { return uint8_t{0}; });
}

int ifindsubdirinsearchlist(const char* name, int kind) {
  return frquiet([&] {
    if (name == nullptr || name[0] == '\0') return 0;
    for (const zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) {
      if (kind >= 0 && e->kind != kind) continue;
      std::string folder = e->path;
      // A separator is added when the path lacks one; an empty path stays empty, so name is then
      // resolved alone.
      if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
      const std::string path = qb::resolvepath(folder + name);
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 1;
    }
    return 0;
  });
}
