#include "ui/param/cmdlogmodel.h"

#include <cstdio>
#include <cstring>

#include "core/func/exprhelpers.h"
#include "core/func/varfns.h"
#include "core/lang/evaluate.h"
#include "core/lang/msgfile.h"
#include "core/model/doc.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdloglayers.h"
#include "iface/cmdlogs.h"
#include "iface/evaluation.h"
#include "iface/exprtexts.h"
#include "iface/items.h"
#include "iface/undo.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

constexpr int kSlot = 4096;
const char* const kBeginMarker = "BEGIN UNDO";
const char* const kEndMarker = "END UNDO";

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

bool ismarker(const std::string& line) {
  return line.rfind(kBeginMarker, 0) == 0 || line.rfind(kEndMarker, 0) == 0;
}

}  // namespace

CCmdLogModel::CCmdLogModel(zdoc_tag* doc, zview_tag* view)
    : doc_(doc), view_(view), snapshot_(new zplaybackstat{}) {
  iInitPlaybackStat(snapshot_.get());
}

CCmdLogModel::~CCmdLogModel() {
  // A snapshot never settled keeps the changes: the editor closed some other way.
  if (snapped_) DropSnapshot(false);
}

void CCmdLogModel::TakeSnapshot() {
  if (snapped_) return;
  iCreatePlaybackStat(doc_, view_, snapshot_.get());
  snapped_ = true;
}

void CCmdLogModel::DropSnapshot(bool restore) {
  if (!snapped_) return;
  iDeletePlaybackStat(doc_, view_, snapshot_.get(), restore ? 1 : 0);
  snapped_ = false;
}

int CCmdLogModel::Fill() {
  lines_.clear();
  zlogscan scan{};
  if (ibeginresizescan(doc_, view_, 0, &scan) == 0) return -1;
  std::vector<char> text(kSlot + 1, '\0');
  int step = -1;
  auto add = [&](const std::string& t, int data) { lines_.push_back(CmdLogLine{t, data, step}); };
  auto scanpart = [&](bool redo) {
    std::vector<std::string> group;
    bool ingroup = false;
    auto close = [&]() {
      if (group.size() >= 2) add(kEndMarker, 0);
      else if (group.size() == 1) add(group[0], 1);
      group.clear();
      ingroup = false;
    };
    for (;;) {
      const int code = redo ? igetnextresizeredocmd(doc_, view_, &scan, text.data())
                            : igetnextresizecmd(doc_, view_, &scan, text.data());
      text[kSlot] = '\0';
      std::string t = qb::toutf8(text.data());
      if (t.size() > static_cast<size_t>(kLogLineSize)) t.resize(qb::wholeutf8(t, kLogLineSize));
      if (code == kLogEnd) break;
      if (code == kLogBlockOnly) {
        if (ingroup) close();
        ++step;
        if (!t.empty()) add(t, 1);
        continue;
      }
      if (code == kLogBlockFirst) {
        if (ingroup) close();
        ++step;
        ingroup = true;
      } else if (!ingroup) {
        continue;
      }
      if (!t.empty()) {
        group.push_back(t);
        if (group.size() == 2) {
          add(kBeginMarker, 0);
          add(group[0], 1);
          add(group[1], 1);
        } else if (group.size() > 2) {
          add(t, 1);
        }
      }
      if (code == kLogBlockLast) close();
    }
    if (ingroup) close();
  };
  scanpart(false);
  int current = static_cast<int>(lines_.size()) - 1;
  scanpart(true);
  return current;
}

bool CCmdLogModel::IsCommand(int line) const {
  return line >= 0 && static_cast<size_t>(line) < lines_.size() && lines_[static_cast<size_t>(line)].data == 1;
}

bool CCmdLogModel::Valid(const std::string& command, std::string* error) const {
  char out[kMsgTextSize + 64] = {};
  const bool ok = ivalidkorvidcmd(doc_, view_, qb::fromutf8(command).c_str(), out) != 0;
  if (!ok && error != nullptr) *error = qb::toutf8(out);
  return ok;
}

int CCmdLogModel::ChangeCommand(int line, const std::string& text, std::string* error) {
  if (!IsCommand(line)) return kChangeNoLine;
  if (text == lines_[static_cast<size_t>(line)].text) return kChangeSame;
  if (trim(text).empty()) return kChangeEmpty;
  if (text.size() > static_cast<size_t>(kLogLineSize) || !Valid(text, error)) return kChangeInvalid;
  ReplaceCommand(line, text);
  return kChangeDone;
}

bool CCmdLogModel::ReplaceCommand(int line, const std::string& text) {
  if (!IsCommand(line)) return false;
  const int step = lines_[static_cast<size_t>(line)].step;
  if (step < 0) return false;
  // The core replaces whole steps: the step of the line goes in again with
  // all its listed commands, the changed one in its place.
  std::vector<std::string> commands;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].step != step || lines_[i].data != 1) continue;
    commands.push_back(static_cast<int>(i) == line ? text : lines_[i].text);
  }
  std::vector<char> slots(commands.size() * kSlot, '\0');
  for (size_t i = 0; i < commands.size(); ++i) {
    const std::string core = qb::fromutf8(commands[i]);
    std::memcpy(slots.data() + i * kSlot, core.data(), std::min(core.size(), static_cast<size_t>(kSlot - 1)));
  }
  isetundoredocmdlist(doc_, view_, step, slots.data(), static_cast<int>(commands.size()));
  lines_[static_cast<size_t>(line)].text = text;
  return true;
}

std::string CCmdLogModel::FreeFormText() const {
  std::string s;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) s += "\r\n";
    s += lines_[i].text;
  }
  return s;
}

bool CCmdLogModel::ApplyFreeForm(const std::string& text, int* badline, std::string* error) {
  std::vector<std::string> lines;
  size_t at = 0;
  int index = -1;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++index;
    line = trim(line);
    if (line.empty()) continue;
    // A line longer than a command holds is refused whole, never cut.
    const bool toolong = line.size() > static_cast<size_t>(kLogLineSize);
    if (toolong && error != nullptr) error->clear();
    if (toolong || (!ismarker(line) && !Valid(line, error))) {
      if (badline != nullptr) *badline = index;
      return false;
    }
    lines.push_back(line);
  }
  bool same = lines.size() == lines_.size();
  for (size_t i = 0; same && i < lines.size(); ++i) same = lines[i] == lines_[i].text;
  if (same) return true;
  iclearredo(doc_, view_, 1);
  int kind = 3;
  std::string pending;
  bool haspending = false;
  auto flush = [&]() {
    if (!haspending) return;
    iaddundocmd(doc_, view_, kind, qb::fromutf8(pending).c_str());
    haspending = false;
    kind = kind == 1 || kind == 4 ? 4 : 3;
  };
  for (const std::string& line : lines) {
    if (line.rfind(kEndMarker, 0) == 0) {
      // A stray end closes nothing: only a group's command takes it. A
      // group of one command is a step of its own: closing it would add
      // that command to the step before.
      if (haspending && kind == 4) kind = 2;
      else if (haspending && kind == 1) kind = 3;
      continue;
    }
    flush();
    if (line.rfind(kBeginMarker, 0) == 0) {
      kind = 1;
    } else {
      pending = line;
      haspending = true;
    }
  }
  flush();
  // No step is left open and nothing records into one; the step count is
  // what the added steps made it.
  doc_->undo.stepopen = 0;
  doc_->undo.recording = 0;
  return true;
}

int CCmdLogModel::Save(const std::string& path) {
  return isavecmdlogfile(doc_, view_, qb::fromutf8(path).c_str());
}

int CCmdLogModel::Restore(const std::string& path, int* line) {
  int l = 0;
  const int r = irestorecmdlogfile(doc_, view_, qb::fromutf8(path).c_str(), &l);
  if (line != nullptr) *line = l;
  return r;
}

int CCmdLogModel::FindParameters(const std::string& command, char letter, znumexpr* records) const {
  std::vector<char> buf(kSlot, '\0');
  const std::string core = qb::fromutf8(command);
  std::memcpy(buf.data(), core.data(), std::min(core.size(), static_cast<size_t>(kSlot - 1)));
  int n = ifindnumexprs(doc_, buf.data(), letter, records);
  n = n < 0 ? 0 : n > kMaxNumExprs ? kMaxNumExprs : n;
  // The copies of referenced lines are the caller's to free; the editor
  // never reads them, and a replacement finds its parameter again itself.
  for (int i = 0; i < n; ++i)
    if (records[i].item != nullptr) ideleteitem(&records[i].item);
  return n;
}

bool CCmdLogModel::ReplaceParameter(const std::string& command, const znumexpr& record, const std::string& text,
                                    std::string* out) const {
  std::vector<char> buf(kSlot, '\0');
  const std::string core = qb::fromutf8(command);
  std::memcpy(buf.data(), core.data(), std::min(core.size(), static_cast<size_t>(kSlot - 1)));
  if (ireplacenumexpr(doc_, &record, 0, qb::fromutf8(text).c_str(), buf.data()) != 1) return false;
  buf[kSlot - 1] = '\0';
  *out = qb::toutf8(buf.data());
  return true;
}

std::vector<std::string> CCmdLogModel::UndefinedNames(const std::string& text) const {
  std::vector<char> names(static_cast<size_t>(kVarNameSlot) * kVarsUsedSlots, '\0');
  int n = igetundefvars(doc_, qb::fromutf8(text).c_str(), names.data());
  if (n > 50) n = 50;
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    char* slot = names.data() + static_cast<size_t>(i) * kVarNameSlot;
    slot[kVarNameSlot - 1] = '\0';
    out.push_back(qb::toutf8(slot));
  }
  return out;
}

bool CCmdLogModel::Evaluate(const std::string& text, std::string* error) const {
  float value = 0;
  char err[kEvalMsgSize + 8] = {};
  const bool ok = ievalrealexperr(doc_, view_, qb::fromutf8(text).c_str(), &value, err) != 0;
  if (!ok && error != nullptr) *error = qb::toutf8(err);
  return ok;
}

std::string ParameterLabel(uint32_t code) {
  uint32_t id = 0;
  switch (code) {
    case 1: id = 23968; break;
    case 6: case 23: case 220: id = 21467; break;
    case 10: id = 23849; break;
    case 24: case 150: id = 21468; break;
    case 25: case 269: id = 21469; break;
    case 26: case 270: id = 21470; break;
    case 30: id = 21969; break;
    case 31: id = 21970; break;
    case 106: id = 23965; break;
    case 111: id = 23355; break;
    case 119: id = 23964; break;
    case 167: id = 21959; break;
    case 179: case 180: id = 21955; break;
    case 204: case 264: id = 23959; break;
    case 209: id = 21496; break;
    case 223: id = 21525; break;
    case 228: id = 23378; break;
    case 242: id = 21526; break;
    case 249: id = 23967; break;
    case 252: id = 23966; break;
    case 253: id = 21527; break;
    case 263: id = 1771; break;
    case 266: id = 23960; break;
    default: {
      const std::string f(qb::res::string(23850));
      char buf[128];
      std::snprintf(buf, sizeof buf, f.c_str(), static_cast<int>(code));
      return buf;
    }
  }
  std::string s(qb::res::string(id));
  if (s.empty() || s.back() != ':') s += ":";
  return s;
}

std::string QuotedNames(const std::vector<std::string>& names) {
  std::string s;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += ",";
    s += "'" + names[i] + "'";
  }
  return s;
}
