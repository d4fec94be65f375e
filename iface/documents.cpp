#include "iface/documents.h"

#include "core/mfg/layoutmodel.h"

#include <cstring>
#include <type_traits>

#include "iface/frame.h"
#include "iface/guard3d.h"
#include "iface/runcommand.h"
#include "iface/selectionqueries.h"
#include "core/exchange/importlayout.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/ruletypes.h"
#include "core/ws/newdesign.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

zdoc_tag* igetdocdata1(zdoc_tag* doc, const char* filename) {
  return frforward([&] { return igetdocdata1_impl(doc, filename); });
}

zdoc_tag* inewtemporarydesign() {
  return frforward([&] { return inewtemporarydesign_impl(); });
}

void iclosetemporarydesign(zdoc_tag* doc) {
  frforward([&] { iclosetemporarydesign_impl(doc); });
}

bool igetcurrstate(zdoc_tag* doc, zview_tag* view, bool design) {
  return frbracket(doc, view, [&] {
    return igetcurrstate_impl(doc, view, design);
  });
}

bool isavecurrstate(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] { return isavecurrstate_impl(doc, view) != 0; });
}

bool inewlaydoc(zdoc_tag* doc) {
  if (doc == nullptr) return false;
  zview_tag view{};
  iinitview(&view);
  iinitdocview(doc, &view);
  const bool ok = iruncommand(doc, &view, nullptr, "EXE NEWLAYDOC") == 1;
  freeview(&view);
  return ok;
}

void inewlayoutmodel(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return;
  frbracket(doc, view, [&] { newlayoutdoc(doc); });
}

int icopyfiledoc(zdoc_tag* doc, const zenviron* env, zdoc_tag* copy) {
  static_assert(std::is_trivially_copyable_v<zdoc_tag>, "the copy shares the record's blocks byte for byte");
  return frinline([&] {
    if (doc == nullptr || copy == nullptr) return 0;
    if (copy != doc) std::memcpy(static_cast<void*>(copy), doc, sizeof *copy);
    if (env != nullptr && env->node != nullptr) {
      copy->workenv = *env;
      copy->workenv.document = copy;
      copy->rootsection = env->node;
    } else {
      initenviron(copy, copy->rootsection, &copy->workenv);
    }
    for (zdoc_tag* e = copy->docchainnext; e != nullptr; e = e->docchainnext) e->docchaintop = copy;
    return 1;
  });
}

zview_tag* iinitview(zview_tag* view) {
  return frforward([&] {
    iinitview_impl(view);
    return view;
  });
}

zview_tag* iinitdocview(zdoc_tag* doc, zview_tag* view) {
  iinitview_impl(view);
  frbracket(doc, view, [&] { bindviewtodoc(doc, view); });
  return view;
}

zview_tag* irebinddocview(zdoc_tag* doc, zview_tag* view) {
  frforward([&] { freeview(view); });
  return iinitdocview(doc, view);
}

void icreatenewdes(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return;
  frlocked([&] {
    frbracket(doc, view, [&] {
      // The document keeps its own records (a memset start would lose what
      // a used document holds); its tree becomes the new design's skeleton.
      newemptydoc(doc, "");
      // The top's header starts blank, as every imported design's does.
      newsectionhead(doc->rootsection);
      addaxisconstructionlines(doc, doc->rootsection);
      adddefaultsections(doc, doc->rootsection, false);
      clearmsg();
      if (view != nullptr) {
        resetdocworksection(doc, view);
      } else {
        resetdocworksection(doc);
      }
      deftypesrecord(doc);
    });
  });
}

void iinitdoc(zdoc_tag* doc) {
  if (doc == nullptr) return;
  frlocked([&] { iinitdoc_impl(doc); });
}

// A fault while a document or view is released writes no crash-log entry;
// the pair must still not name what was being released.
int idestroydoc(zdoc_tag* doc) {
  return frlocked([&] {
    zdoc_tag* previous = getcurdoc();
    int result = 0;
    if (!run3dguarded("idestroydoc", 836, false, nullptr, [&] { result = idestroydoc_impl(doc); }))
      setcurdoc(previous == doc ? nullptr : previous);
    return result;
  });
}

int idestroyview(zview_tag* view) {
  zview_tag* previous = getcurview();
  int result = 0;
  if (!run3dguarded("idestroyview", 854, false, nullptr, [&] { result = idestroyview_impl(view); }))
    setcurview(previous == view ? nullptr : previous);
  return result;
}

int irestore(const zfileiofns_tag* callbacks, const char* filename, void* unused3, zdoc_tag* doc,
             const char* secpath, const char* tuning, void* unused7, int playback, char* text, int* status,
             int16_t* failcode, int16_t* tableversion, int* skippedcount, void* skipped, int typetwo,
             const char* extractdir, int flag, void* unused18) {
  if (doc == nullptr) return 0;
  zview_tag view{};
  iinitview_impl(&view);
  const int result = frmessage([&] {
    return frbracket(doc, &view, [&] {
      clearmsg();
      return irestore_impl(callbacks, filename, unused3, doc, secpath, tuning, unused7, playback, text, status,
                           failcode, tableversion, skippedcount, skipped, typetwo, extractdir, flag, unused18);
    });
  });
  freeview(&view);
  return result;
}

bool isavedesign(zdoc_tag* doc, const zfileiofns_tag* file, int revision, const char* embedname) {
  if (doc == nullptr) return false;
  return frbracket(doc, nullptr, [&] {
    // The scratch section of an embedded save is never saved with it.
    if (embedname != nullptr && embedname[0] != '\0') {
      deletedocsection(doc, ":FHTMP");
      clearmsg();
    }
    return isavedesign_impl(doc, file, revision, embedname) == 1;
  });
}

zview_tag* icopyview(const zview_tag* source, zview_tag* dest) {
  return frforward([&] {
    icopyview_impl(source, dest);
    return dest;
  });
}

int icopyenviron(const zenviron* source, zenviron* result) {
  icopyenviron_impl(source, result);
  return 1;
}

zitemtree* ideletetree(zitemtree** slot) {
  ideletetree_impl(slot);
  return *slot;
}

void ijointree(zdoc_tag* doc, zview_tag* view, zitemtree* node, zitemtree* root) {
  return frbracket(doc, view, [&] {
    ijointree_impl(node, root);
  });
}
