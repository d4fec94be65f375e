#include "core/cmds/savecmd.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/cmds/handlers.h"
#include "core/cmds/outputselect.h"
#include "core/fold/foldscene.h"
#include "core/func/externalfiles.h"
#include "core/fold/modelediting.h"
#include "core/fold/outlinerebuild.h"
#include "core/fold/foldservices.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/classsets.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/engineutil.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/includeddocs.h"
#include "core/mfg/knifesections.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemtrees.h"
#include "core/model/pastebuffer.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "core/ws/changeddesignsave.h"
#include "core/ws/oldwswrite.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "platform/base/paths.h"

namespace {

constexpr int kSystemCodePage = 936;
constexpr int kCommentMax = 131;
// The keyword class of the item filter keywords.
constexpr int kFilterClass = 7;

bool anykey(std::initializer_list<int> keys) {
  for (int k : keys)
    if (haskey(k)) return true;
  return false;
}

// The record the command's VARiable names, whose variables alone the save
// writes; empty (every variable) without one.
void variablesubset(char* out) {
  out[0] = '\0';
  const zparsedcmd& pc = gwork->parsedcmd;
  if (!haskey(KEY_VARIABLE) || pc.varnamecount < 1) return;
  // The file keeps variables by their top-level record.
  int last = 0;
  iunpackvname_impl(pc.varnames[0].parts[0], 1, &last, out);
  out[last > 0 ? last : 0] = '\0';
}

// REEMBED: the regular files of a folder (at most 40).
void takefolderfiles(const char* folder) {
  std::vector<std::string> files;
  std::error_code ec;
  const std::string sys = qb::tosyspath(qb::resolvepath(folder));
  for (const auto& entry : std::filesystem::directory_iterator(sys, ec)) {
    if (files.size() >= 40) break;
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    files.push_back(qb::fromsyspath(entry.path().string()));
  }
  std::vector<const char*> list;
  for (const std::string& f : files) list.push_back(f.c_str());
  setwssaveembeds(list.data(), static_cast<int>(list.size()));
}

// The files the design refers to, found as the folder's files are.
void takeexternalfiles(zdoc_tag* doc) {
  std::vector<std::string> names;
  listexternalfiles(doc, kMaxExternalFiles, &names);
  std::vector<std::string> files;
  for (const std::string& n : names) files.push_back(qb::fromsyspath(qb::tosyspath(qb::resolvepath(n))));
  std::vector<const char*> list;
  for (const std::string& f : files) list.push_back(f.c_str());
  setwssaveembeds(list.data(), static_cast<int>(list.size()));
}

// The command's filter keywords and (with `withmove`) its move, turn or
// scale: the section as transformed copies of the items the filter lets
// through (an empty design when it lets none through); none when the
// command states neither.
zitemtree* filteredcopy(zdoc_tag* doc, zitemtree* from, bool withmove) {
  ztransform_tag t = identitytrans;
  if (withmove) getcmdtransform(&t);
  if (!msgok()) return nullptr;
  const bool moved = std::memcmp(&t, &identitytrans, sizeof t) != 0;
  bool filtering = false;
  for (int k = 0; k < kNoKeyword && !filtering; ++k)
    filtering = haskey(k) && inset(kFilterClass, keywordclasssets[k]) != 0;
  if (!moved && !filtering) return nullptr;
  initselfilter(doc, 0);
  zitemtree* tree = nullptr;
  if (msgok() && from != nullptr) {
    zenviron env{};
    initenviron(doc, from, &env);
    zsearch* state = nullptr;
    startsearch(&env, &commandfilter, nullptr, 0, &t, nullptr, 2, &state);
    if (msgok() && state != nullptr) tree = treefromsearch(&state, 3, nullptr, nullptr);
    if (state != nullptr) endsearch(&state);
    if (!msgok() && tree != nullptr) ideletetree_impl(&tree);
    if (msgok() && tree == nullptr) tree = newnamedtreenode("");
  }
  idelseldata_impl(&commandfilter);
  return tree;
}

}  // namespace

bool buildembeddedsave(zdoc_tag* doc, const char* filename, const zitemtree* section, zwsembedsave* record) {
  std::memset(record, 0, sizeof *record);
  std::snprintf(record->targetname, sizeof record->targetname, "%s", filename != nullptr ? filename : "");
  record->current = -1;
  int count = 0;
  for (zdoc_tag* e = doc != nullptr ? doc->docchainnext : nullptr; e != nullptr; e = e->docchainnext) {
    if (e->rootsection == nullptr) continue;
    if (section != nullptr && !treereferencesdoc(section, e)) continue;
    if (count >= kMaxSavedDesigns) {
      // A save holds at most 99 further designs: more would run past the
      // file's directory.
      setmsg("UWSEMX");
      return false;
    }
    record->designs[count++].doc = e;
  }
  record->count = static_cast<int16_t>(count);
  return count > 0;
}

int savedesignwithembedded(zdoc_tag* doc, const char* filename) {
  if (doc == nullptr || filename == nullptr || filename[0] == '\0') {
    setmsg("UFANEX");
    return 0;
  }
  if (!savenamefits(doc, filename)) return 0;
  auto record = std::make_unique<zwsembedsave>();
  const bool embedded = buildembeddedsave(doc, filename, nullptr, record.get());
  if (!msgok()) return 0;
  if (!embedded) return savedesignfile(doc, filename, 0);
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", filename);
  zdoc_tag* prevdoc = getcurdoc();
  setcurdoc(doc);
  record->current = 0;
  record->closeflag = 0;
  saveworkspace(doc, nullptr, 1, kSaveNamed, 0, nullptr, record.get(), nullptr, 0);
  // The included designs go into the same file, the last one closing it:
  // without them the design does not open again.
  for (int k = 0; msgok() && k < record->count; ++k) {
    record->current = static_cast<int16_t>(k + 1);
    record->closeflag = k + 1 == record->count ? 1 : 0;
    saveworkspace(record->designs[k].doc, nullptr, 0, kSaveNamed, 0, nullptr, record.get(), nullptr, 0);
  }
  if (!msgok()) abandonembeddedsave(record.get());
  setcurdoc(prevdoc);
  return msgok() ? 1 : 0;
}

void setoverlaylist(zdoc_tag* doc) {
  if (doc == nullptr) return;
  std::string list;
  // The direct sections of the top section, in number order.
  std::vector<int> numbers;
  auto walk = [&](auto&& self, const zitemtree* n, bool top) -> void {
    if (n == nullptr) return;
    if (!top && (n->header != nullptr || n->kind == TREE_LEAF)) {
      if (n->header != nullptr) numbers.push_back(n->firstnum / 100);
      return;
    }
    if (n->kind == TREE_LEAF) return;
    self(self, n->left, false);
    self(self, n->right, false);
  };
  walk(walk, doc->rootsection, true);
  for (size_t i = 0; i < numbers.size(); ++i) list += (i > 0 ? " " : "") + std::to_string(numbers[i]);
  definevarbyname(doc, "STATE.");
  settextvarbyname(doc, "STATE.OVSON$", list.c_str());
}

int savecommand(const zfileiofns_tag* file, int mode, int savetype, bool keeplog, bool withembedded,
                int levelflag) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return 0;
  }
  const bool exportflag = anykey({KEY_CFF2, KEY_DDES2, KEY_DDES3, KEY_GNC, KEY_VDS1, KEY_EPSF, KEY_DXF, KEY_PDF,
                                  KEY_SVG, KEY_RUXOSVG});
  char keptname[kDocFileNameSize];
  std::memcpy(keptname, doc->docfilename, sizeof keptname);
  zitemtree* keptroot = doc->rootsection;
  const int32_t keptmode = doc->docmode;
  const uint8_t keptoptimised = doc->logoptimised;
  zdoc_tag* saved = doc;
  zitemtree* picture = nullptr;
  // The writers write the whole design unless the command names a section.
  zenviron section;
  initenviron(doc, doc->rootsection, &section);
  bool cmdsection = false;
  bool named = false;
  char savedname[kDocFileNameSize] = {0};
  char target[kChannelNameSize] = {0};
  // With UPDate a save that succeeded leaves the document named as written.
  auto putback = [&](bool update) {
    if (saved != doc && savedname[0] != '\0') std::memcpy(saved->docfilename, savedname, sizeof savedname);
    doc->rootsection = keptroot;
    doc->docmode = keptmode;
    doc->logoptimised = keptoptimised;
    if (update && target[0] != '\0') std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", target);
    else std::memcpy(doc->docfilename, keptname, sizeof keptname);
    if (picture != nullptr) ideletetree_impl(&picture);
    if (cmdsection && section.auxflag != 0) releasedocref(&section);
  };

  // What is saved.
  if (mode == kSaveFoldSubset) {
    if (!dimselectionempty(doc)) return 0;
  } else if (mode == kSavePaste) {
    zitemtree* node = nullptr;
    if (is3ddocument(doc)) {
      node = get3dpastesection();
      if (node == nullptr) {
        int viewmode = 0;
        make3dimagesec(doc, view, 0, &picture, &viewmode);
        node = picture;
      }
    } else {
      node = getpastesection(doc, 0);
    }
    if (node == nullptr) return 0;
    doc->rootsection = node;
    doc->docmode = 1;
  } else {
    if (haskey(KEY_SECTION) || haskey(KEY_FILE)) {
      // The designs a layout's commands changed are saved with the whole
      // layout; a part of it would leave them without their places.
      if (!withembedded && changeddesigncount() > 0) {
        setmsg("UIKCON");
        putback(false);
        return 0;
      }
      getcmdsection(&section, 0);
      cmdsection = true;
      if (!msgok()) {
        putback(false);
        return 0;
      }
      if (section.document != nullptr && section.document != doc) saved = section.document;
      if (section.node == nullptr) {
        setmsg("USNNOT");
        putback(false);
        return 0;
      }
    } else if ((doc->loaded & 0xff) == 0) {
      setmsg("UWSCUR");
      return 0;
    }
  }

  // A paste or fold-subset save writes a part of the document as it stands:
  // neither its log nor its paste buffer is touched.
  if (mode == kSavePaste || mode == kSaveFoldSubset) doc->logoptimised = 1;

  // Where it goes.
  const zkeyslot& free = keyslot(kFreeValuesKey);
  if (mode == kSaveCommand && free.textcount > 0) {
    getkeypath(kFreeValuesKey, target);
    if (!msgok()) {
      putback(false);
      return 0;
    }
    named = target[0] != '\0';
  }
  if (!named) std::snprintf(target, sizeof target, "%s", keptname);
  if (named && !haskey(KEY_GNC) && !haskey(KEY_PDF) && testfileexists(target)) {
    setmsgfilename(target);
    setmsg("UFAEXT");
    putback(false);
    return 0;
  }
  if (file == nullptr && (target[0] == '\0' || !canwritefile(target))) {
    setmsgfilename(target);
    setmsg("UIFWRT");
    putback(false);
    return 0;
  }
  // The extension lines of a drawing pass are no part of the design.
  freedimlines(doc);
  char tuning[kChannelNameSize] = {0};
  if (haskey(KEY_TUNE)) getkeypath(KEY_TUNE, tuning);
  char comment[kCommentMax + 1] = {0};
  if (msgok() && haskey(KEY_COMMENT)) getkeytext(KEY_COMMENT, comment, sizeof comment);
  if (!msgok()) {
    putback(false);
    return 0;
  }
  zenviron saveenv;
  initenviron(saved, section.node != nullptr ? section.node : saved->rootsection, &saveenv);

  std::unique_ptr<zwsembedsave> record;
  bool dxfvalid = false;
  if (haskey(KEY_EPSF) && !is3ddocument(doc) && epsftuningmode(tuning) == 0 && msgok()) {
    const float v = keyslot(KEY_EPSF).valuecount > 0 ? cmdvalue(keyslot(KEY_EPSF).firstvalue) : 3.0f;
    deviceoutput(saved, view, v == 3.0f ? 3 : 8, 0, comment);
  } else if (msgok() && haskey(KEY_DXF) && dxftuningmode(tuning, &dxfvalid) == 2 && msgok()) {
    deviceoutput(saved, view, 0, 0, comment);
  } else if (msgok() && haskey(KEY_ELCEDE)) {
    if (writeelcedefile(saved, &saveenv, target) == -1 && msgok()) setmsg("UIFWRT");
  } else if (msgok() && exportflag) {
    // The command's move, turn and scale place what the writers write.
    ztransform_tag transform = {0, 0, 1, 0, 0, 1};
    getcmdtransform(&transform);
    const bool inch = haskey(KEY_INCH);
    int format = 6;
    char dxfline[kCommentMax + 1] = {0};
    if (haskey(KEY_CFF2)) format = 1;
    else if (haskey(KEY_DDES2)) format = 2;
    else if (haskey(KEY_DDES3)) format = 7;
    else if (haskey(KEY_VDS1)) format = 3;
    else if (haskey(KEY_DXF)) {
      format = 4;
      if (keyslot(KEY_DXF).textcount == 1) getkeytext(KEY_DXF, dxfline, sizeof dxfline);
    } else if (haskey(KEY_EPSF) &&
               (keyslot(KEY_EPSF).valuecount == 0 || cmdvalue(keyslot(KEY_EPSF).firstvalue) == 3.0f)) {
      format = 5;
    } else if (haskey(KEY_GNC)) {
      format = 0;
    }
    if (!msgok()) {
    } else if (haskey(KEY_SVG) || haskey(KEY_RUXOSVG)) {
      if (outputsvgfile(&saveenv, target, haskey(KEY_RUXOSVG), &transform) == -1 && msgok())
        setmsg("UIFWRT");
    } else if (haskey(KEY_PDF)) {
      setmsg("PDFINT");
    } else if (writeexchangefile(&saveenv, target, comment, tuning, format, inch, &transform, dxfline, dxfvalid) ==
                   -1 &&
               msgok()) {
      setmsg("UIFWRT");
    }
  } else if (msgok() && haskey(KEY_OLD)) {
    int size = 240;
    if (keyslot(KEY_OLD).valuecount > 0) {
      const float v = cmdvalue(keyslot(KEY_OLD).firstvalue);
      if (v < 16.0f || v > 1200.0f) setmsg("UIFSIZ");
      else size = static_cast<int>(v);
    }
    if (msgok()) {
      if (saved != doc) std::memcpy(savedname, saved->docfilename, sizeof savedname);
      std::snprintf(saved->docfilename, sizeof saved->docfilename, "%s", target);
      saveoldworkspace(saved, size, file);
    }
  } else if (msgok()) {
    if (haskey(KEY_STRETCH)) {
      setmsg("UIKCON");
    } else if (withembedded) {
      record = std::make_unique<zwsembedsave>();
      const zitemtree* within = haskey(KEY_SECTION) && !haskey(KEY_FILE) ? section.node : nullptr;
      if (!buildembeddedsave(saved, target, within, record.get())) record.reset();
    }
    if (msgok() && haskey(KEY_REEMBED)) {
      char folder[kChannelNameSize];
      getkeypath(KEY_REEMBED, folder);
      if (msgok()) takefolderfiles(folder);
    } else if (msgok() && haskey(KEY_EMBED)) {
      takeexternalfiles(saved);
    }
    if (msgok()) {
      definevarbyname(saved, "TYPES.");
      setrealvarbyname(saved, "TYPES.CODEPG", static_cast<float>(kSystemCodePage));
      int revision = 0;
      if (haskey(KEY_REVERSE))
        revision = keyslot(KEY_REVERSE).valuecount > 0 ? static_cast<int>(cmdvalue(keyslot(KEY_REVERSE).firstvalue)) : 1;
      if (saved != doc) std::memcpy(savedname, saved->docfilename, sizeof savedname);
      std::snprintf(saved->docfilename, sizeof saved->docfilename, "%s", target);
      zitemtree* savedroot = saved->rootsection;
      if (cmdsection && section.node != nullptr) saved->rootsection = section.node;
      zitemtree* filtered = filteredcopy(saved, saved->rootsection, true);
      if (filtered != nullptr) saved->rootsection = filtered;
      if (record != nullptr) {
        record->current = 0;
        record->closeflag = 0;
      }
      // A tuning save keeps only the rule types, for every design it writes.
      struct typesonlyscope {
        explicit typesonlyscope(bool on) { setwssavetypesonly(on); }
        ~typesonlyscope() { setwssavetypesonly(false); }
      } typesonly(haskey(KEY_TUNE));
      char subset[64];
      variablesubset(subset);
      if (msgok())
        saveworkspace(saved, subset, keeplog ? 1 : 0, mode == kSaveFoldSubset ? kSaveFold : savetype,
                      revision, file, record.get(), comment, levelflag);
      saved->rootsection = savedroot;
      if (filtered != nullptr) ideletetree_impl(&filtered);
      // The one-ups go into the same file, the last one closing it.
      for (int k = 0; record != nullptr && msgok() && k < record->count; ++k) {
        zdoc_tag* e = record->designs[k].doc;
        record->current = static_cast<int16_t>(k + 1);
        record->closeflag = k + 1 == record->count ? 1 : 0;
        if (mode != kSaveCommand) setoverlaylist(e);
        // The one-ups pass the same filter; the move is the main design's.
        zitemtree* own = e->rootsection;
        zitemtree* passed = filteredcopy(e, own, false);
        if (passed != nullptr) e->rootsection = passed;
        if (msgok())
          saveworkspace(e, nullptr, 0, file != nullptr ? kSaveThroughCode : savetype, 0, nullptr, record.get(),
                        comment, levelflag);
        e->rootsection = own;
        if (passed != nullptr) ideletetree_impl(&passed);
      }
      if (!msgok() && record != nullptr) abandonembeddedsave(record.get());
      // A layout whose one-ups are not saved with it saves the designs its
      // commands changed into their own files.
      setwssavetypesonly(false);
      if (msgok() && !withembedded && changeddesigncount() > 0) savechangeddesigns();
    }
  }
  // An old-format save that had to leave something out still wrote the
  // file: the warning says so, the save itself stands.
  const bool ok = msgok() || msgis("WOLDOM");
  putback(ok && haskey(KEY_UPDATE));
  return ok ? 1 : 0;
}

void cmdsave() {
  // The window front end that has handed the core its file functions (a
  // document being saved through its own file) takes the whole of it: the
  // log and the one-ups.
  const zfileiofns_tag* file = getguirunning() != 0 ? getfileiofns() : nullptr;
  const bool keep = file != nullptr || haskey(KEY_KEEP);
  bool embedded = false;
  if (file != nullptr || haskey(KEY_LAYOUT)) embedded = true;
  else if (haskey(KEY_KMLAYOUT)) embedded = false;
  else embedded = getcurdoc() != nullptr && getcurdoc()->value4 != 0;
  savecommand(file, kSaveCommand, kSaveNamed, keep, embedded, 0);
}

int isavepaste_impl(const zfileiofns_tag* file, zdoc_tag* doc, zview_tag* view, int mode) {
  pushdocview(doc, view);
  clearcmdstate();
  clearmsg();
  std::vector<int32_t> kept;
  const bool fold = mode == kSaveFoldSubset && is3ddocument(doc);
  // The faces are saved with the outlines they were first built with.
  zoutlinerec outlines{};
  if (fold) {
    keep3dviewstate(doc, &kept);
    iSetOrigFaceOutlines_impl(doc, &outlines);
  }
  const int result = savecommand(file, mode, 0, false, true, 0);
  if (fold) {
    iresetFaceOutlines_impl(doc, &outlines);
    restore3dviewstate(doc, kept);
  }
  clearcmdstate();
  clearmsg();
  popdocview();
  return result;
}
