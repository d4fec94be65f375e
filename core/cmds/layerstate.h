// Layers of a document by name: the standard layers of designs and
// manufacturing layouts, and the overlays named in the document's variables.
#pragma once

struct zdoc_tag;

constexpr int kMaxLayerName = 255;

// Layer states.
enum : int {
  kLayerNone = 0,      // no such layer
  kLayerEmpty = 1,     // it exists and holds nothing
  kLayerFilled = 2,    // it exists and holds items
  kLayerFlagged = 3,   // it exists and the document's flag for it is set
};

// The state of the layer of that name: a standard layer name, or an overlay
// name ("OLAY.SHT1.O<n>.NAME$" of layouts, "O<n>N$" of other documents) that
// stands for its section "L1O<n>" or "O<n>". A name that is neither (or is
// longer than kMaxLayerName characters) gives kLayerNone; so does a layer
// whose section is missing (no code is left). With create, a name that is
// neither stands for the section of that name. A layer the document has
// locked gives kLayerFlagged whatever it holds.
int layerstate(zdoc_tag* doc, const char* name, bool create, int value);
