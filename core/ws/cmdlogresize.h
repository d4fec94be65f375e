// The frame around a design resize by replay of its command log: the log
// is taken from the document and its layers emptied into the caller's scan
// record, the caller replays the old log command by command, and the end
// accepts the replay (the old log dropped, or its unreplayed rest made the
// redo list) or cancels it (everything put back as it was).
//
// A replay runs command text that came with the design file: while a resize
// is open the replay state that refuses DO is on.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zlogscan;

// Ends of a resize.
constexpr int kResizeAccept = 0;    // keep the replay, drop the old log
constexpr int kResizeCancel = 1;    // put everything back
constexpr int kResizeRedo = 2;      // keep the replay, the old log's rest becomes the redo list

// 1 open; 0 when the log is empty and goon is 0 (nothing stays open); 2
// when a layer is missing (the message code says which; close with cancel)
// or the design has more overlays than the scan record holds ("UOLMAX",
// nothing changed).
int ibeginresizedesign(zdoc_tag* doc, zview_tag* view, zlogscan* scan, int goon);
int ibeginresizedesign_impl(zdoc_tag* doc, zview_tag* view, zlogscan* scan, int goon);
void iendresizedesign(zdoc_tag* doc, zview_tag* view, int mode, zlogscan* scan);
void iendresizedesign_impl(zdoc_tag* doc, zview_tag* view, int mode, zlogscan* scan);
// Exchanges the current and the saved contents of every layer; twice is
// no change.
void itmpswitchresovls(zdoc_tag* doc, zview_tag* view, zlogscan* scan);
// Empties ":S:U", the overlays, ":S:D" and ":S:ZTDIM"; 1, or 2 when a layer
// is missing.
int iclearoverlays(zdoc_tag* doc);
int iclearoverlays_impl(zdoc_tag* doc);
void restorefontcodes(zdoc_tag* doc, zlogscan* scan);
