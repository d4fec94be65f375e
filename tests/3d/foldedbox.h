// The fixture box as a 3D document file: a 100 x 60 base with four 40 high
// walls, drawn by the console, added to a new 3D document as an unfolded
// design, every fold turned to 90 degrees and saved. Each test program
// that opens such a file makes its own, so none waits on another's output.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/fold/docsetup3d.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/foldscene.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace qbtest {

inline const char* foldedboxcommands() {
  return "FROM 0,0 TO 0,-40\nFROM 0,-40 TO 100,-40\nFROM 100,-40 TO 100,0\n"
         "FROM 100,0 TO 140,0\nFROM 140,0 TO 140,60\nFROM 140,60 TO 100,60\n"
         "FROM 100,60 TO 100,100\nFROM 100,100 TO 0,100\nFROM 0,100 TO 0,60\n"
         "FROM 0,60 TO -40,60\nFROM -40,60 TO -40,0\nFROM -40,0 TO 0,0\n"
         "FROM 0,0 TO 100,0 TYPE 2\nFROM 100,0 TO 100,60 TYPE 2\n"
         "FROM 100,60 TO 0,60 TYPE 2\nFROM 0,60 TO 0,0 TYPE 2\n";
}

// Writes DIR/box.Q3D with the console program KORVID and answers its path,
// or an empty path with the reason in *WHY. The current document is the
// same afterwards.
inline std::filesystem::path makefoldedbox(const std::filesystem::path& dir, const std::string& korvid,
                                           std::string* why) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  std::ofstream(dir / "box.cmd") << foldedboxcommands();
  const fs::path flatfile = dir / "BOX.QRD";
  const std::string cmd = "cd '" + dir.string() + "' && '" + korvid + "' --save '" + flatfile.string() +
                          "' box.cmd >box.out 2>box.err";
  const int st = std::system(cmd.c_str());
  if (!(WIFEXITED(st) && WEXITSTATUS(st) == 0)) {
    std::ifstream e(dir / "box.err");
    std::stringstream s;
    s << e.rdbuf();
    *why = "the console cannot draw the box: " + s.str();
    return {};
  }
  zdoc_tag* saved = getcurdoc();
  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  initdoc(doc);
  newfolddocument(doc, false);
  new3dstate(&doc->foldmodel);
  fs::path out;
  if (restoredesignfile(flat, flatfile.string().c_str()) != 1) {
    *why = "the box design does not open: " + std::string(gwork->messagecode, 6);
  } else {
    setcurdoc(doc);
    clearmsg();
    float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
    int code = -1, images = 0;
    char partflag = 0;
    zitem* errors = nullptr;
    zitem* r24 = nullptr;
    zitem* r3 = nullptr;
    zfolddesign* d = iaddunfolded_impl(doc, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &code, &errors, &r24,
                                       &r3, &partflag, &images);
    if (code != 0 || d == nullptr) {
      *why = "the box does not convert: code " + std::to_string(code);
    } else {
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = 1.5707964f;
      refolddesignfaces(doc, d);
      setmaterialfromcolour(&d->outside, 0x00A05020u, 0.0f);
      clearmsg();
      const fs::path q3d = dir / "box.Q3D";
      fs::remove(q3d);
      if (savedesignfile(doc, q3d.string().c_str(), 0) == 1)
        out = q3d;
      else
        *why = "the folded box does not save: " + std::string(gwork->messagecode, 6);
    }
    idelitemlist_impl(&errors);
    idelitemlist_impl(&r24);
    idelitemlist_impl(&r3);
    discardnewdesigns(doc);
  }
  setcurdoc(saved);
  freedoc(doc);
  freedoc(flat);
  std::free(doc);
  std::free(flat);
  clearmsg();
  return out;
}

}  // namespace qbtest
