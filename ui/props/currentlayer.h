// The current layer of a design view and the line types it takes: making
// a layer current switches the line type to one the layer takes, and
// drawing or recolouring with a line type a layer does not take asks the
// user first.
#pragma once

#include <string>

class CKMView;
struct zdoc_tag;
struct zview_tag;
struct zoverlayuse;

// Makes the layer current (the core's "CUROL" and the document's number);
// with adjust, a design view's current line type becomes one the layer
// takes.
void SetCurrentLayer(CKMView* view, int layer, int adjust);
// The name the line type shows for the current layer (a special rule's
// remembered name above 300); empty for codes without a name.
std::string GetLineTypeDisplayName(CKMView* view, int linetype);
// True when the caller may go on drawing with the line type on the current
// layer: it takes the line type, holds such lines already, or the user
// chose a way on. With allowchange the user is offered the layer's own line
// type.
bool CheckCurrentLayerForLineType(CKMView* view, int linetype, int allowchange);
// True when the drawing tool of the command may start.
bool CheckLayerForToolCommand(CKMView* view, int id);
// True when every layer holding selected items takes the line type.
bool SelectionLayersAcceptLineType(CKMView* view, int linetype);
// The line type the application draws with in the view.
int CurrentLineType(CKMView* view);
void SetCurrentLineType(CKMView* view, int linetype);
// The view's display filter built again over the layers the record shows
// (no record: over what the filter reaches), keeping the kinds it shows.
void RebuildDisplayFilter(zdoc_tag* doc, zview_tag* view, const zoverlayuse* layers);
