#include "app/selcommand.h"

#include "core/cmds/pastedistribution.h"
#include "iface/designpreviews.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/docvars.h"
#include "iface/editing.h"
#include "iface/references.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "iface/undo.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace {

// The core's texts of one section are refused beyond this.
constexpr int kSectionTextLimit = 32000;

// Runs fn with the view's document and view current, as the core's
// reference functions work on the current ones.
template <typename F>
auto withcurrent(CCadView* view, F fn) {
  zdoc_tag* olddoc = getcurdoc();
  zview_tag* oldview = getcurview();
  setcurdoc(view->GetZDoc());
  setcurview(view->GetZView());
  auto r = fn();
  setcurdoc(olddoc);
  setcurview(oldview);
  return r;
}

void begwait() {
  if (CKMApp* app = GetKMApp()) app->BeginWaitCursor();
}
void endwait() {
  if (CKMApp* app = GetKMApp()) app->EndWaitCursor();
}

// The text of a selection for a command line: the core's code page bytes
// become the UTF-8 the command path takes.
std::string commandtext(const char* core) { return qb::toutf8(core); }

// The commas of a text, eight bytes at a time: a group of a large
// selection is counted once per chunk it passes through.
int countcommas(const char* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  constexpr uint64_t kComma = kOnes * static_cast<uint8_t>(',');
  int count = 0;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t x = w ^ kComma;  // a zero byte where a comma was
    // Exact zero-byte test: no borrow from one byte reaches the next.
    const uint64_t zero = ~(((x & ~kHigh) + ~kHigh) | x | ~kHigh);
    // One high bit per comma byte: their sum gathered in the top byte.
    count += static_cast<int>((((zero >> 7) * kOnes) >> 56));
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p) count += *p == ',' ? 1 : 0;
  return count;
}

int countcommas(const std::string& text) { return countcommas(text.data(), text.size()); }

// A run of the text in one pass: its length up to the first blank or NUL
// (or n), the commas in it and where the first one stands (npos: none).
size_t scanrun(const char* s, size_t n, int* commas, size_t* firstcomma) {
  int count = 0;
  size_t first = std::string::npos;
  size_t i = 0;
#ifdef __SSE2__
  // The commas are summed in the lanes and gathered at the end (a lane
  // holds at most 255 before it is emptied).
  const __m128i blank = _mm_set1_epi8(' '), comma = _mm_set1_epi8(','), zero = _mm_setzero_si128();
  __m128i lanes = zero;
  int steps = 0;
  auto gather = [&]() {
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    lanes = zero;
    steps = 0;
  };
  auto stops = [&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, zero)); };
  bool ended = false;
  // Sixteen bytes a step until the first comma is found...
  for (; i + 16 <= n && first == std::string::npos; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(stops(v)) != 0) {
      ended = true;
      break;
    }
    const __m128i found = _mm_cmpeq_epi8(v, comma);
    const unsigned f = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (f != 0) first = i + static_cast<size_t>(__builtin_ctz(f));
    lanes = _mm_sub_epi8(lanes, found);
    ++steps;
  }
  // ...then thirty-two while neither half ends the run, then sixteen.
  for (; !ended && i + 32 <= n; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
    if (_mm_movemask_epi8(_mm_or_si128(stops(a), stops(b))) != 0) break;
    lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(a, comma));
    lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(b, comma));
    if ((steps += 2) >= 253) gather();
  }
  for (; !ended && i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(stops(v)) != 0) break;
    const __m128i found = _mm_cmpeq_epi8(v, comma);
    if (first == std::string::npos) {
      const unsigned f = static_cast<unsigned>(_mm_movemask_epi8(found));
      if (f != 0) first = i + static_cast<size_t>(__builtin_ctz(f));
    }
    lanes = _mm_sub_epi8(lanes, found);
    if (++steps >= 254) gather();
  }
  gather();
#endif
  for (; i < n; ++i) {
    const char c = s[i];
    if (c == ' ' || c == '\0') break;
    if (c == ',') {
      if (first == std::string::npos) first = i;
      ++count;
    }
  }
  *commas = count;
  *firstcomma = first;
  return i;
}

bool copymode(CCadView* view) { return (view->GetToolFlag() & 1) != 0; }

CGeometryMgr* geometry(CCadView* view) {
  CKMView* v = view->GetView();
  return v != nullptr ? v->GetGeometryMgr() : nullptr;
}

// After the last command of an action, before its undo bracket closes.
// The group, move-to-layer and change-over-a-given-selection actions leave
// the current tool's extensions alone.
void endsteps(CCadView* view, CKMPlotHint* hint, bool removeextends, bool tool = true) {
  if (removeextends) view->RemoveExtendItems(hint);
  // A command that brought a new colour in asks for the palette once.
  if (hint->palettechanged) view->RebuildPalette(0);
  // The tool's notice takes away the extensions of its picks as well.
  if (tool) view->ToolCommandDone(hint);
  if (CGeometryMgr* g = geometry(view)) g->AfterCommand(hint);
}

// Runs a logged command; false when it failed.
bool runlogged(CCadView* view, CKMPlotHint* hint, const std::string& text) {
  CGeometryMgr* g = geometry(view);
  if (g == nullptr) return false;
  int failed = 0;
  g->LogCommand(hint, text, &failed);
  return failed == 0;
}

}  // namespace

int ExpandedRefLength(const std::string& group) {
  const size_t first = group.find(',');
  if (first == std::string::npos) return static_cast<int>(group.size());
  int commas = 0;
  for (char c : group) commas += c == ',' ? 1 : 0;
  return commas * (static_cast<int>(first) - 1);
}

int EstimateSelTextSize(CCadView* view, const CViewSelection* selection) {
  if (view == nullptr || selection == nullptr) return 0;
  const zselitemref* refs = const_cast<CViewSelection*>(selection)->Record()->refs;
  if (refs == nullptr) return 0;
  int sum = 0;
  for (const zselitemref* r = refs; r != nullptr; r = r->next) {
    char name[kEnvSecNameSize] = {};
    igetenvsecname(view->GetZDoc(), view->GetZView(), r, name);
    int n = 0;
    for (const zitemrangenode* g = r->ranges; g != nullptr; g = g->next) ++n;
    if (sum > 0) sum += 1;
    sum += static_cast<int>(strnlen(name, sizeof name)) + 15 * n + 3;
  }
  return sum < 4000 ? 4000 : sum;
}

// ---------------------------------------------------------------- CSelCommand

CSelCommand::CSelCommand(CCadView* view) : view_(view) {
  sel_.SetOwner(view);
  text_.reset(new char[kSelCapacity]);
  blockcount_ = 1;
  Reset();
}

CSelCommand::~CSelCommand() { FreeBlocks(); }

void CSelCommand::FreeBlocks() {
  text_.reset();
  blockcount_ = 0;
  block_ = pos_ = 0;
  length_ = 0;
  scannedat_ = std::string::npos;
}

void CSelCommand::Rewind() {
  block_ = pos_ = 0;
  scannedat_ = std::string::npos;
  full_ = false;
  pending_.clear();
  runlength_ = -1;
  pendingwhole_ = -1;
}

void CSelCommand::Reset() {
  Rewind();
  length_ = 0;
}

char CSelCommand::At(int block, int pos) const {
  if (text_ == nullptr || block < 0 || block >= kSelBlockCount) return '\0';
  const size_t at = static_cast<size_t>(block) * kSelBlockSize + static_cast<size_t>(pos);
  return at < length_ ? text_[at] : '\0';
}

bool CSelCommand::Append(const std::string& text) {
  if (text_ == nullptr || full_) return false;
  const bool blank = block_ != 0 || pos_ != 0;
  size_t at = static_cast<size_t>(block_) * kSelBlockSize + static_cast<size_t>(pos_);
  const size_t need = text.size() + (blank ? 1 : 0);
  // One NUL always ends the text, so the last character of the last block
  // is never written: a text that would reach it is not written at all.
  if (at + need > kSelCapacity - 1) {
    full_ = true;
    return false;
  }
  if (blank) text_[at++] = ' ';
  std::memcpy(text_.get() + at, text.data(), text.size());
  at += text.size();
  // The text ends at the cursor; the cursor's block counts as reached.
  length_ = at;
  scannedat_ = std::string::npos;
  text_[at] = '\0';
  block_ = static_cast<int>(at / kSelBlockSize);
  pos_ = static_cast<int>(at % kSelBlockSize);
  if (static_cast<uint32_t>(block_) + 1 > blockcount_) blockcount_ = static_cast<uint32_t>(block_) + 1;
  return true;
}

// The characters from a cursor up to the next blank or the end, appended
// to out; how many. The commas read and the first one's place in the run
// are noted for the token made of it.
size_t CSelCommand::ReadRun(int block, int pos, std::string* out) const {
  runcommas_ = 0;
  runfirst_ = std::string::npos;
  const size_t at = static_cast<size_t>(block) * kSelBlockSize + static_cast<size_t>(pos);
  if (text_ == nullptr || block >= kSelBlockCount || at >= length_) return 0;
  const size_t k = scanrun(text_.get() + at, length_ - at, &runcommas_, &runfirst_);
  if (out != nullptr) out->append(text_.get() + at, k);
  return k;
}

void CSelCommand::SkipToken() {
  // The run read last starts at the cursor; otherwise it is measured.
  const size_t n = runlength_ >= 0 ? static_cast<size_t>(runlength_) : ReadRun(block_, pos_, nullptr);
  runlength_ = -1;
  size_t at = static_cast<size_t>(block_) * kSelBlockSize + static_cast<size_t>(pos_) + n;
  // Past the blank that ends the token, never past the last block.
  if (text_ != nullptr && at < length_ && text_[at] == ' ') ++at;
  if (at > kSelCapacity - 1) at = kSelCapacity - 1;
  block_ = static_cast<int>(at / kSelBlockSize);
  pos_ = static_cast<int>(at % kSelBlockSize);
}

int CSelCommand::NextToken(std::string& token) {
  token.clear();
  bool fresh = false;
  if (pending_.empty()) {
    runlength_ = static_cast<int>(ReadRun(block_, pos_, &pending_));
    pendingwhole_ = -1;
    fresh = true;
  }
  if (pending_.empty()) return 0;
  // A whole group pushed back keeps the estimate it was given.
  if (pendingwhole_ >= 0) {
    lastestimate_ = pendingwhole_;
    pendingwhole_ = -1;
    token.swap(pending_);
    pending_.clear();
    return static_cast<int>(token.size());
  }
  // A run just read was counted as it was read.
  const size_t first = fresh ? runfirst_ : pending_.find(',');
  const int commas = fresh ? runcommas_ : countcommas(pending_);
  const int whole = first == std::string::npos ? static_cast<int>(pending_.size()) : commas * (static_cast<int>(first) - 1);
  // Most groups fit whole: no comma needs looking at.
  if (pending_.size() < static_cast<size_t>(kChunkLength) && whole + 1 <= kExpandedLimit) {
    lastestimate_ = whole;
    token.swap(pending_);
    pending_.clear();
    return static_cast<int>(token.size());
  }
  size_t cut = std::string::npos;
  bool stopped = false;
  // The piece before the k-th comma holds k - 1 commas: its estimate is
  // (k - 1) times the path's length, without building the piece.
  int ordinal = 0;
  for (size_t c = first; c != std::string::npos; c = pending_.find(',', c + 1)) {
    ++ordinal;
    const int estimate = ordinal == 1 ? static_cast<int>(c) : (ordinal - 1) * (static_cast<int>(first) - 1);
    if (c > static_cast<size_t>(kPieceLength) || estimate + 1 > kExpandedLimit) {
      stopped = true;
      break;
    }
    cut = c;
  }
  // A group whose every piece passes may still be too long as a whole: it
  // is cut at its last comma too, so that it fits a chunk of its own. The
  // piece before the first comma names no item (it would name the whole
  // section), so a group without a later acceptable comma goes whole.
  const bool wholefits = pending_.size() < static_cast<size_t>(kChunkLength) &&
                         (first == std::string::npos || ordinal * (static_cast<int>(first) - 1) + 1 <= kExpandedLimit);
  if ((!stopped && wholefits) || cut == std::string::npos || cut == first) {
    lastestimate_ = whole;
    token.swap(pending_);
    pending_.clear();
    return static_cast<int>(token.size());
  }
  token.assign(pending_, 0, cut);
  token += ')';
  pending_.erase(first, cut - first);
  lastestimate_ = ExpandedRefLength(token);
  return static_cast<int>(token.size());
}

void CSelCommand::PushBack(const std::string& token) {
  if (pending_.empty()) {
    pending_ = token;
    // Only a token that fitted a chunk of its own is taken whole again.
    pendingwhole_ = token.size() < static_cast<size_t>(kChunkLength) && lastestimate_ + 1 <= kExpandedLimit
                        ? lastestimate_
                        : -1;
    return;
  }
  pendingwhole_ = -1;
  const size_t first = pending_.find(',');
  pending_ = token.substr(0, token.size() - 1) + (first != std::string::npos ? pending_.substr(first) : ")");
}

bool CSelCommand::WholeRunInBlock(const char** data, size_t* length, int* estimate) const {
  const size_t at = static_cast<size_t>(block_) * kSelBlockSize + static_cast<size_t>(pos_);
  if (text_ == nullptr || block_ >= kSelBlockCount || at >= length_) return false;
  const char* s = text_.get() + at;
  // The group that did not fit the last chunk was measured already.
  if (at == scannedat_) {
    *data = s;
    *length = scannedlength_;
    *estimate = scannedestimate_;
    return true;
  }
  int commas = 0;
  size_t comma = std::string::npos;
  const size_t k = scanrun(s, length_ - at, &commas, &comma);
  if (k == 0 || k >= static_cast<size_t>(kChunkLength)) return false;
  const int whole = comma == std::string::npos ? static_cast<int>(k) : commas * (static_cast<int>(comma) - 1);
  if (whole + 1 > kExpandedLimit) return false;
  *data = s;
  *length = k;
  *estimate = whole;
  return true;
}

bool CSelCommand::NextChunk(std::string& chunk) {
  chunk.clear();
  chunk.reserve(kChunkLength);
  int estimate = 0;
  std::string token;
  for (;;) {
    // A whole group inside one block goes into the chunk without a copy of
    // its own.
    const char* data = nullptr;
    size_t length = 0;
    int own = 0;
    if (pending_.empty() && WholeRunInBlock(&data, &length, &own)) {
      estimate += own;
      const bool fits = chunk.size() + 1 + length <= static_cast<size_t>(kChunkLength) && estimate + 1 <= kExpandedLimit;
      if (!fits && !chunk.empty()) {
        // It starts the next chunk, from where it stands.
        scannedat_ = static_cast<size_t>(data - text_.get());
        scannedlength_ = length;
        scannedestimate_ = own;
        break;
      }
      scannedat_ = std::string::npos;
      if (!chunk.empty()) chunk += ' ';
      chunk.append(data, length);
      runlength_ = static_cast<int>(length);
      SkipToken();
      if (!fits) break;
      continue;
    }
    if (NextToken(token) == 0) break;
    estimate += lastestimate_;
    const bool fits = static_cast<int>(chunk.size()) + 1 + static_cast<int>(token.size()) <= kChunkLength &&
                      estimate + 1 <= kExpandedLimit;
    // A token too long for any chunk goes alone rather than being lost.
    if (!fits && !chunk.empty()) {
      PushBack(token);
      break;
    }
    if (!chunk.empty()) chunk += ' ';
    chunk += token;
    if (pending_.empty()) SkipToken();
    if (!fits) break;
  }
  return !chunk.empty();
}

bool CSelCommand::HasSecondChunk() {
  std::string chunk;
  return NextChunk(chunk) && NextChunk(chunk);
}

void CSelCommand::ApplyTo(CViewSelection* target) {
  if (target == nullptr) return;
  begwait();
  target->Clear(false);
  Rewind();
  std::string chunk;
  while (NextChunk(chunk)) target->AddFromText(chunk, nullptr);
  target->AddFromText(std::string(), nullptr);
  endwait();
}

std::string CSelCommand::GetSelText(int* overflow) {
  if (overflow != nullptr) *overflow = 0;
  const int size = EstimateSelTextSize(view_, &sel_);
  if (size == 0 || view_ == nullptr) {
    if (overflow != nullptr) *overflow = size == 0 && !sel_.IsEmpty() ? 1 : 0;
    return std::string();
  }
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  const int r = igetseltext3(view_->GetZDoc(), view_->GetZView(), sel_.Record(), buffer.data(), size);
  const size_t n = strnlen(buffer.data(), buffer.size());
  if (r == 4 || n > static_cast<size_t>(kSectionTextLimit)) {
    if (overflow != nullptr) *overflow = 1;
    return std::string();
  }
  return std::string(buffer.data(), n);
}

std::string GetSelItemText(CCadView* view, CViewSelection* selection, int* overflow) {
  if (overflow != nullptr) *overflow = 0;
  const int size = EstimateSelTextSize(view, selection);
  if (size == 0 || view == nullptr) {
    if (overflow != nullptr) *overflow = 1;
    return std::string();
  }
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  const int r = igetselitemtext(view->GetZDoc(), view->GetZView(), selection->Record(), 0, 0, size, buffer.data(), 1);
  clearmsg();
  const size_t n = strnlen(buffer.data(), buffer.size());
  if (r == 4 || n > static_cast<size_t>(kSectionTextLimit)) {
    if (overflow != nullptr) *overflow = 1;
    return std::string();
  }
  return std::string(buffer.data(), n);
}

std::string CSelCommand::GetSelItemText(int* overflow) { return ::GetSelItemText(view_, &sel_, overflow); }

std::string CSelCommand::GetSelKindText(int kind, int filter, int* overflow, bool flag) {
  if (overflow != nullptr) *overflow = 0;
  const int size = EstimateSelTextSize(view_, &sel_);
  if (size == 0 || view_ == nullptr) return std::string();
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  igetselitemtext(view_->GetZDoc(), view_->GetZView(), sel_.Record(), kind, filter, size, buffer.data(), flag ? 1 : 0);
  const size_t n = strnlen(buffer.data(), buffer.size());
  if (n > static_cast<size_t>(kSectionTextLimit)) {
    if (overflow != nullptr) *overflow = 1;
    return std::string();
  }
  return std::string(buffer.data(), n);
}

int CSelCommand::Collect(CViewSelection* source, int sectionmode, int unused, int kind, bool showmessage,
                         bool distribute) {
  (void)unused;
  if (text_ == nullptr) {
    text_.reset(new char[kSelCapacity]);
    blockcount_ = 1;
  }
  if (source == nullptr || view_ == nullptr) {
    Reset();
    return 0;
  }
  zdoc_tag* doc = view_->GetZDoc();
  const int mode = source->Kind();
  sel_.SetKind(mode);
  zselection copy{mode, nullptr};
  const zselitemref* from = source->Record()->refs;
  // Spread over the layers first: the items of the layers' cut-and-crease
  // parts stay out of the list.
  zseldistribution spread{};
  if (distribute) {
    iDistributeSelection(nullptr, 0, 0, from, &spread);
    if (spread.sameplace != nullptr) from = spread.sameplace;
  }
  icopyselitemlst(&copy.refs, from, 0, 0);
  if (distribute) freeseldistribution(&spread);
  if ((sectionmode > 0 && mode != kLayoutSelectionKind && mode < kItemSelectionKinds) || mode > 56) {
    isortselsecs(doc, &copy);
    zselitemref* merged = nullptr;
    ioptfullsecs(doc, &copy, sectionmode, &merged);
    idelselitemlst(&copy.refs);
    copy.refs = merged;
  }
  Reset();
  int result = 0;
  for (int i = 0;; ++i) {
    zselitemref** items = &sel_.Record()->refs;
    idelselitemlst(items);
    if (icopyselitemlst(items, copy.refs, 1, i) <= 0 || *items == nullptr) break;
    int overflow = 0;
    const std::string text = kind != 0 ? GetSelKindText(kind, 0, &overflow, true) : GetSelText(&overflow);
    if (overflow == 0 && !text.empty() && !Append(text)) overflow = 1;
    idelselitemlst(items);
    if (overflow != 0) {
      if (showmessage) {
        const std::string message =
            std::string(qb::res::string(24656)) + " " + std::string(qb::res::string(24711));
        ShowAppMessageBox(message, 0, view_->GetHwnd());
      }
      FreeBlocks();
      result = -1;
      break;
    }
  }
  if (result == 0) Rewind();
  idelselitemlst(&copy.refs);
  return result;
}

// ---------------------------------------------------------------- builders

CSelCommand* CSelCommandBuilder::Make(CCadView* view) {
  cmd_ = std::make_unique<CSelCommand>(view);
  return cmd_.get();
}

bool CSelCommandBuilder::NextItemRef(CCadView* view, int layer, std::string& ref, int flag) {
  if (view == nullptr) return false;
  char buffer[4096] = {};
  int found = withcurrent(view, [&] { return igetnextitemref(getcurdoc(), getcurview(), layer, flag, buffer); });
  // A design without sections for its layers makes its items in the
  // working section.
  if (found == 0 || buffer[0] == '\0') {
    clearmsg();
    buffer[0] = '\0';
    found = withcurrent(view, [&] { return igetnextitemref(getcurdoc(), getcurview(), -1, flag, buffer); });
  }
  if (found == 0 || buffer[0] == '\0') {
    clearmsg();
    return false;
  }
  ref = commandtext(buffer);
  return true;
}

int CSelCommandBuilder::RunTransformChunks(CCadView* view, CKMPlotHint* hint, CSelCommand* cmd, CSelCommand* copies,
                                           const std::string& suffix, bool copy, int reflayer, int refflag,
                                           std::string* outtext, std::string* outchunks, bool removeextends,
                                           bool beginundo, bool endundo, bool recordundoselection) {
  CGeometryMgr* g = geometry(view);
  if (g == nullptr) return 0;
  zdoc_tag* doc = view->GetZDoc();
  if (beginundo) g->BeginUndo(hint);
  if (outtext != nullptr) outtext->clear();
  int count = 0;
  std::string chunk;
  while (cmd->NextChunk(chunk)) {
    if (recordundoselection) isetUndoSelection1(doc, chunk.c_str());
    if (!copy) {
      runlogged(view, hint, "trans " + commandtext(chunk.c_str()) + " " + suffix);
    } else {
      std::string ref;
      if (reflayer < 0) {
        ref = g->LogItemCommand(hint, "dup " + commandtext(chunk.c_str()) + " " + suffix, 0);
      } else if (NextItemRef(view, reflayer, ref, refflag == 1 ? 1 : 0)) {
        if (!runlogged(view, hint, "dup " + commandtext(chunk.c_str()) + " " + suffix + " ITEMREF " + ref)) ref.clear();
      }
      if (!ref.empty()) {
        if (copies != nullptr) copies->Append(qb::fromutf8(ref));
        if (outtext != nullptr) *outtext += (outtext->empty() ? "" : " ") + ref;
      }
      if (outchunks != nullptr) *outchunks += commandtext(chunk.c_str()) + " ";
    }
    ++count;
  }
  endsteps(view, hint, removeextends);
  if (endundo) g->EndUndo(hint);
  else view->UpdateAllViews(hint);
  return count;
}

int CSelCommandBuilder::RunTransform(CCadView* view, const std::string& suffix, CViewSelection* selection,
                                     int sectionmode, int reflayer, int refflag, std::string* outtext,
                                     bool selectcopies, bool removeextends, bool beginundo, bool endundo,
                                     std::string* outchunks, bool recordundoselection) {
  if (view == nullptr) return 0;
  CViewSelection* current = view->GetViewSelection();
  if (selection == nullptr) selection = current;
  const bool copy = copymode(view);
  CSelCommand* cmd = Make(view);
  if (cmd->Collect(selection, sectionmode, 0, 0, true, false) == -1) return -1;
  CSelCommand copies(view);
  CKMPlotHint hint(view);
  ideleteSelectedExtends(view->GetZDoc(), view->GetZView(), selection->Record(), hint.GetHintRecord());
  current->Clear(copy && selectcopies);
  const int count = RunTransformChunks(view, &hint, cmd, &copies, suffix, copy, reflayer, refflag, outtext,
                                       outchunks, removeextends, beginundo, endundo, recordundoselection);
  hint.ClearHints();
  if (copy && selectcopies) {
    copies.Rewind();
    copies.ApplyTo(current);
    view->SetToolFlag(0);
  } else {
    cmd->ApplyTo(current);
  }
  return count;
}

int CSelCommandBuilder::RunTransformOnSelection(CCadView* view, const std::string& suffix, CViewSelection* selection,
                                                int sectionmode, int unused, bool removeextends, bool beginundo,
                                                bool endundo) {
  (void)unused;
  if (view == nullptr || selection == nullptr) return 0;
  CSelCommand* cmd = Make(view);
  if (cmd->Collect(selection, sectionmode, 0, 0, true, false) == -1) return -1;
  CKMPlotHint hint(view);
  const int count = RunTransformChunks(view, &hint, cmd, nullptr, suffix, copymode(view), -1, 0, nullptr, nullptr,
                                       removeextends, beginundo, endundo, true);
  hint.ClearHints();
  return count;
}

bool CSelCommandBuilder::IsTooLong(CCadView* view, const std::string& text, int sectionmode) {
  (void)text;
  if (view == nullptr) return false;
  CSelCommand* cmd = Make(view);
  if (cmd->Collect(view->GetViewSelection(), sectionmode, 0, 0, false, false) == -1) return true;
  return cmd->HasSecondChunk();
}

bool CSelCommandBuilder::RunOnSelection(CCadView* view, CViewSelection* selection, const std::string& text) {
  if (view == nullptr || text.empty() || selection == nullptr) return false;
  CGeometryMgr* g = geometry(view);
  if (g == nullptr) return false;
  CSelCommand* cmd = Make(view);
  begwait();
  CKMPlotHint hint(view);
  ideleteSelectedExtends(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record(),
                         hint.GetHintRecord());
  if (cmd->Collect(selection, 1, 0, 1, true, false) == -1) {
    endwait();
    return false;
  }
  bool ok = true;
  std::string chunk;
  while (ok && cmd->NextChunk(chunk)) ok = g->LogCommandChecked(&hint, "cha " + commandtext(chunk.c_str()) + " " + text);
  endsteps(view, &hint, false, false);
  g->EndUndo(&hint);
  endwait();
  return ok;
}

int CSelCommandBuilder::RunOnCurrentSelection(CCadView* view, const std::string& text, int sectionmode,
                                              const std::string& precommand, bool finish, bool endundo,
                                              bool beginundo) {
  if (view == nullptr || text.empty()) return 0;
  CGeometryMgr* g = geometry(view);
  if (g == nullptr) return 0;
  CSelCommand* cmd = Make(view);
  begwait();
  CKMPlotHint hint(view);
  CViewSelection* current = view->GetViewSelection();
  ideleteSelectedExtends(view->GetZDoc(), view->GetZView(), current->Record(), hint.GetHintRecord());
  if (cmd->Collect(current, sectionmode, 0, 1, true, false) == -1) {
    endwait();
    return 0;
  }
  if (beginundo) g->BeginUndo(&hint);
  bool ok = true;
  bool recorded = false;
  std::string chunk;
  zdoc_tag* doc = view->GetZDoc();
  while (ok && cmd->NextChunk(chunk)) {
    if (!precommand.empty()) runlogged(view, &hint, precommand);
    ok = g->LogCommandChecked(&hint, "cha " + commandtext(chunk.c_str()) + " " + text);
    if (!ok) break;
    // The step's opening kept the whole selection already; what it selects
    // again after an undo is what was changed, each line once.
    if (!recorded && doc != nullptr && doc->undo.stepopen != 0) idelundoseltext(doc);
    recorded = true;
    isetUndoSelection1(doc, chunk.c_str());
  }
  if (finish) endsteps(view, &hint, false);
  if (endundo) g->EndUndo(&hint);
  cmd->ApplyTo(current);
  endwait();
  return ok ? 1 : 0;
}

int CSelCommandBuilder::DeleteSelection(CCadView* view) {
  if (view == nullptr) return 0;
  CGeometryMgr* g = geometry(view);
  if (g == nullptr) return 0;
  CSelCommand* cmd = Make(view);
  CViewSelection* current = view->GetViewSelection();
  if (cmd->Collect(current, 1, 0, 0, true, false) == -1) return -1;
  CKMPlotHint hint(view);
  ideleteSelectedExtends(view->GetZDoc(), view->GetZView(), current->Record(), hint.GetHintRecord());
  current->Clear(false);
  g->BeginUndo(&hint);
  std::string chunk;
  while (cmd->NextChunk(chunk)) {
    isetUndoSelection1(view->GetZDoc(), chunk.c_str());
    runlogged(view, &hint, "del " + commandtext(chunk.c_str()) + " group");
  }
  endsteps(view, &hint, false);
  g->EndUndo(&hint);
  return 0;
}

int CSelCommandBuilder::Group(CKMView* view) {
  if (view == nullptr) return 0;
  CGeometryMgr* g = view->GetGeometryMgr();
  CKMDoc* kmdoc = view->GetDocument();
  int layer = kmdoc != nullptr ? kmdoc->GetCurrentLayer() : 0;
  CViewSelection* current = view->GetViewSelection();
  // A manufacturing view groups into its current layer without asking.
  if (!view->IsManufacturingView()) {
    uint8_t layers[kLayerFlags] = {};
    iGetOverlaysInSel(view->GetZDoc(), view->GetZView(), current->Record(), layers);
    float count = 0.0f;
    if (igetirealvar(view->GetZDoc(), "ZNOL", &count) == 0) {
      clearmsg();
      count = 0.0f;
    }
    const int n = static_cast<int>(count);
    int marked = 0, which = -1;
    for (int l = 0; l <= n && l < kLayerFlags; ++l)
      if (layers[l] != 0) ++marked, which = l;
    if (marked == 1) {
      layer = which;
    } else if (ShowAppMessageBox(std::string(qb::res::string(18916)), qb::kBoxYesNo, view->GetHwnd()) !=
               qb::kAnswerYes) {
      return 1;
    }
  }
  CSelCommand* cmd = Make(view);
  if (cmd->Collect(current, 1, 0, 0, true, false) == -1) return -1;
  CKMPlotHint hint(view);
  ideleteSelectedExtends(view->GetZDoc(), view->GetZView(), current->Record(), hint.GetHintRecord());
  current->Clear(true);
  g->BeginUndo(&hint);
  std::string chunk, list, ref;
  while (cmd->NextChunk(chunk)) {
    if (!NextItemRef(view, layer, ref, 0)) continue;
    isetUndoSelection1(view->GetZDoc(), chunk.c_str());
    runlogged(view, &hint, "group " + commandtext(chunk.c_str()) + " sname SG class 0" + " ITEMREF " + ref);
    list += ref + " ";
  }
  if (!list.empty() && NextItemRef(view, layer, ref, 0)) runlogged(view, &hint, "group " + list + " sname G ITEMREF " + ref);
  endsteps(view, &hint, false, false);
  g->EndUndo(&hint);
  return 0;
}

int CSelCommandBuilder::MoveToLayer(CCadView* view, int layer, std::string* outref) {
  if (view == nullptr) return 0;
  CGeometryMgr* g = geometry(view);
  if (g == nullptr) return 0;
  CViewSelection* current = view->GetViewSelection();
  CSelCommand* cmd = Make(view);
  if (cmd->Collect(current, 0, 0, 0, true, true) == -1) return -1;
  // The construction lines and circles move on their own; a text of them
  // that cannot be built stops the move before anything runs.
  CSelCommand kinds(view);
  if (kinds.Collect(current, 0, 0, 9, false, false) == -1) return -1;
  std::string text;
  {
    std::string chunk;
    while (kinds.NextChunk(chunk)) text += (text.empty() ? "" : " ") + chunk;
  }
  CKMPlotHint hint(view);
  ideleteSelectedExtends(view->GetZDoc(), view->GetZView(), current->Record(), hint.GetHintRecord());
  current->Clear(false);
  g->BeginUndo(&hint);
  std::string ref;
  if (!text.empty() && NextItemRef(view, layer, ref, 1)) {
    isetUndoSelection1(view->GetZDoc(), text.c_str());
    runlogged(view, &hint, "movelayer " + commandtext(text.c_str()) + " " + "ITEMREF " + ref);
    if (outref != nullptr) *outref = ref;
  }
  std::string chunk, list;
  while (cmd->NextChunk(chunk)) {
    if (!NextItemRef(view, layer, ref, 0)) continue;
    isetUndoSelection1(view->GetZDoc(), chunk.c_str());
    runlogged(view, &hint, "group " + commandtext(chunk.c_str()) + " sname SG class 0 ONEUP ITEMREF " + ref);
    list += ref + " ";
  }
  if (!list.empty() && NextItemRef(view, layer, ref, 0)) runlogged(view, &hint, "movelayer " + list + "ITEMREF " + ref);
  endsteps(view, &hint, false, false);
  g->EndUndo(&hint);
  return 0;
}
