/*
 * Runs command-log scans, file transfers and clean-up for the front end, with the work done by the
 * core log routines. The scans, the log counts and the text save and restore share three nested
 * frames: frbracket outside, then frfresh, then frquiet. A scan starts with ibeginresizescan,
 * which fills the zlogscan that the next-command calls then advance, so the caller keeps that
 * record between calls. The plain copies at the end run without a frame.
 */
#include "iface/cmdlogs.h"

#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogclean.h"
#include "core/ws/cmdlogexport.h"
#include "core/ws/cmdlogoptimise.h"
#include "core/ws/wslog.h"
#include "iface/frame.h"

int ibeginresizescan(zdoc_tag* doc, zview_tag* view, int count, zlogscan* scan) {
  return frbracket(doc, view, [&] {
    return frfresh([&] { return frquiet([&] { return ibeginresizescan_impl(doc, count, scan); }); });
  });
}

int igetnextresizecmd(zdoc_tag* doc, zview_tag* view, zlogscan* scan, char* text) {
  // Emptied before the frame is entered, so the caller has a valid string even when the document
  // or scan is missing and 0 is returned.
  if (text != nullptr) text[0] = '\0';
  return frbracket(doc, view, [&] {
    return frfresh([&] {
      return frquiet([&] { return doc != nullptr && scan != nullptr ? igetnextresizecmd_impl(scan, text) : 0; });
    });
  });
}

int igetcmdloginfo(zdoc_tag* doc, zview_tag* view, int* steps, int* blocks, int* commands) {
  return frbracket(doc, view, [&] {
    return frfresh([&] { return frquiet([&] { return igetcmdloginfo_impl(doc, steps, blocks, commands); }); });
  });
}

int isavecmdlogfile(zdoc_tag* doc, zview_tag* view, const char* path) {
  return frbracket(doc, view, [&] {
    return frfresh([&] { return frquiet([&] { return isavecmdlogfile_impl(doc, path); }); });
  });
}

int irestorecmdlogfile(zdoc_tag* doc, zview_tag* view, const char* path, int* line) {
  // Reset first so that a number from an earlier restore is not taken for a failed line of this
  // one.
  if (line != nullptr) *line = 0;
  return frbracket(doc, view, [&] {
    return frfresh([&] { return frquiet([&] { return irestorecmdlogfile_impl(doc, path, line); }); });
  });
}

int igetnextresizeredocmd(zdoc_tag* doc, zview_tag* view, zlogscan* scan, char* text) {
  if (text != nullptr) text[0] = '\0';
  return frbracket(doc, view, [&] {
    return frfresh([&] {
      return frquiet([&] { return doc != nullptr && scan != nullptr ? igetnextresizeredocmd_impl(scan, text) : 0; });
    });
  });
}

int istripresizecmd(zdoc_tag* doc, zview_tag* view, const int32_t* keywords, int16_t count, int16_t flag) {
  return frbracket(doc, view, [&] { return istripresizecmd_impl(doc, keywords, count, flag); });
}

int icheckexportlogfile(zdoc_tag* doc, int mode) {
  // No view is needed to check the log, so the bracket gets a null one.
  return frbracket(doc, nullptr, [&] { return icheckexportlogfile_impl(doc, mode); });
}

void ifixdocplotresize(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] {
    if (doc != nullptr) ifixdocplotresize_impl(doc);
  });
}

void ioptimiselogfileall(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { ioptimiselogfileall_impl(doc); });
}

int iWriteVQLogFile(zdoc_tag* doc, const char* fullpath, const char* stdpath) {
  // Here 1 means failure, so a missing document answers 1 before any frame is entered.
  if (doc == nullptr) return 1;
  // frnested rather than frbracket, because this may run while another document and view are
  // current and they must be current again afterwards.
  return frnested(doc, nullptr, [&] { return iWriteVQLogFile_impl(doc, fullpath, stdpath); });
}

void iCopyVQLogFile(zdoc_tag* from, zdoc_tag* to) { iCopyVQLogFile_impl(from, to); }

void icopypastefromstd(zdoc_tag* stddoc, zdoc_tag* dest) { icopypastefromstd_impl(stddoc, dest); }

void icopylogfile(zdoc_tag* from, zdoc_tag* to) { icopylogfile_impl(from, to); }
