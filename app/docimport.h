// Foreign drawings brought in as new documents: an exchange file (EPSF,
// DXF, DWG, DDES, DDES3, CFF2, ELCEDE, HPGL, PDF, the older family text
// format) goes through the import dialog with its tuning, units and scale
// into a design or a manufacturing layout of its own.
#pragma once

#include <memory>
#include <string>

class CKMDoc;
class CKMView;
struct zdoc_tag;

// The workspace type of the file's first 1,500 bytes; 0 when the file
// cannot be read (or no path is given).
int GetWorkspaceFileType(const std::string& path);
// Whether the workspace type is one ImportFile takes.
bool IsImportedWorkspaceType(int type);

// The file type code of a file that is imported rather than opened, else
// 0; a file that cannot be read counts as not imported.
int ExchangeFileType(const std::string& path);

// What the view of an imported document still has to do once it is shown.
struct ImportedFileSetup {
  int kind = 0;              // the workspace type
  bool layout = false;       // a manufacturing layout
  float designunits = 1.0f;  // the design-unit factor
  float scale = 1.0f;        // the dialog's scale
  bool fitsheet = false;     // the sheet is fitted around the one-ups
  int epsfmode = -1;         // the PostScript options' mode, also when the file was left to the caller
};

// The new document of the imported file, or null: for a file that is not
// an exchange file (mode unchanged), when the EPSF options keep the file as
// graphics (the mode as they left it), or when the import was cancelled or
// failed (mode 9; the reason was shown, nothing is left behind). The error
// code is set to 0 first. inwindow: the document is to be shown in a window
// (setup then tells what its view does once it is).
std::unique_ptr<CKMDoc> ImportFile(const std::string& path, int* epsfmode, int* error, bool inwindow,
                                   ImportedFileSetup* setup = nullptr);
// The view's part of an import once the document is shown in it.
void FinishImportedView(CKMView* view, const ImportedFileSetup& setup);

// The document of an exchange file through ImportFile. Null with result 0
// when the file is not imported here (the caller opens it), null with a
// nonzero result when the import was refused or cancelled. The import
// dialog always says why it refused a file, whatever prompting asks.
// inwindow false: the document is only read (a layout's one-up), and the
// dialog's design units follow the active view.
std::unique_ptr<CKMDoc> ImportExchangeFile(const std::string& path, int* type, int* result, bool prompting,
                                           ImportedFileSetup* setup = nullptr, bool inwindow = true);

// The layout's one-ups moved so that the bottom centre of their extent
// lies at (width / 2, bottom margin), and sheet 1 sized to the extent and
// the margins; view null: a core view of its own for the while.
void FitSheetToLayout(zdoc_tag* core, CKMDoc* doc, float left, float right, float bottom, float top, CKMView* view);
// The imported layers marked as used ones; true when the view needs a
// redraw.
bool CheckOneUpOverlays(CKMView* view, bool mfg);

// Whether the file is a 3D model to import, with its format code.
bool Is3DImportFile(const std::string& path, int* type);
