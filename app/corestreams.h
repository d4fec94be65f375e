// The byte stores the core's workspace files are read from and written to
// by the front end: an open file of a document, or a growable memory block
// (the clipboard copy of a selection). One stream is in use at a time.
//
// A clipboard block is a workspace file whose first seven bytes carry the
// copying process and document instead of the file tag; a second clipboard
// format carries this run's identifier, since process ids repeat across
// runs (in containers every run has the same one).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct zdoc_tag;
struct zview_tag;
struct zfileiofns_tag;

// A growable block; its size is a multiple of 65,536 bytes and usually
// larger than the file in it.
struct CoreBlock {
  std::vector<uint8_t> bytes;
  size_t size() const { return bytes.size(); }
};

constexpr int32_t kCoreBlockStep = 65536;

// The callback table over a file descriptor the caller keeps open.
const zfileiofns_tag* UseFileStream(int fd);
// The callback table over the block (kept by the caller until it is taken
// back); the position is not changed.
const zfileiofns_tag* UseMemoryStream(CoreBlock* block);
void ClearCoreStreams();
// The current block, no longer current.
CoreBlock* TakeMemoryBlock();
// The current read and write position (tests).
int32_t CoreStreamPosition();

// The clipboard formats of a 2D copy.
extern const char* const kClipboardWorkspace;        // "PlenorCAD Workspace"
extern const char* const kClipboardWorkspaceOrigin;  // this run's identifier

// What isavepaste saves, with the process and the document in its first
// seven bytes; null when the core saved nothing.
std::unique_ptr<CoreBlock> MakeClipboardBlock(zdoc_tag* doc, zview_tag* view, int flag);
// Restores a block into the document at the position: 1 without reading
// anything when it was copied from this very 2D document in this run
// (origin: the identifier that came with it, empty when none), otherwise
// the core's answer; count receives the items pasted.
int PasteClipboardBlock(zdoc_tag* doc, zview_tag* view, float x, float y, CoreBlock* block,
                        const std::string& origin, int* count);
// This run's identifier as the second clipboard format carries it.
std::string ClipboardOrigin();
