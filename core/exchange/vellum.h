// The library that reads and writes Vellum drawing files: the file container
// (header, data segment, trailing segments), the compact value encodings,
// the descriptor language that moves a whole record in one call, object
// records with their class table, and the document a file holds.
//
// Everything read from a file lives in the allocation pool of its document
// and is released by freeing that pool. Fatal corruption below a document
// read unwinds to the reader, which returns no document. Alerts are shown
// as message boxes titled "Error Alert" (or handed to a sink); none ends
// the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// --- Allocation pool: a ring of blocks, each with two link words in front.
struct vtlBlock {
  vtlBlock* prev;
  vtlBlock* next;
};
struct vtlPool {
  vtlBlock head;
};
void vtlPoolInit(vtlPool* pool);
vtlPool* vtlCurrentPool();
vtlPool* vtlSetCurrentPool(vtlPool* pool);  // returns the previous one
void* vtlAlloc(size_t bytes);                // zeroed, in the current pool
void vtlFree(void* p);
void vtlFreePtr(void** p);
// The array becomes n elements of the size (a new zeroed block holding the
// old elements that fit); n of 0 frees it and leaves it null. cap is set.
void vtlResize(void** array, int* cap, int n, size_t size);
void vtlFreePool(vtlPool* pool);
char* vtlStrDup(char** old, const char* text, size_t n);
int vtlPoolBlocks(const vtlPool* pool);      // blocks held (tests)

// --- Statuses
constexpr int kVtlStreamError = -1;
constexpr int kVtlBadArg = -100;
constexpr int kVtlCantOpen = -101;
constexpr int kVtlNoHeader = -102;
constexpr int kVtlBadMagic = -103;
constexpr int kVtlBadVersion = -104;
constexpr int kVtlTruncated = -105;
constexpr int kVtlCantWriteHeader = -107;
constexpr int kVtlCorrupt = -108;
constexpr int kVtlPropsFull = -300;

// Open flags.
constexpr int kVtlRead = 1;
constexpr int kVtlWrite = 2;
constexpr int kVtlUnchecked = 8;

// Limits on what a file may claim: counts beyond them are corrupt data.
constexpr int kVtlMaxDepth = 64;          // nested object records
constexpr int kVtlMaxClasses = 2048;
constexpr int kVtlMaxLongRecords = 1 << 20;
constexpr int kVtlMaxSplinePoints = 1 << 20;

struct vtlObj;
struct vtlDocument;

struct vtlClass {
  int32_t type;
  int16_t version;
  char name[28];
};

struct vtlLevel {
  uint8_t* buf;
  size_t fill;
  size_t cap;
  int classindex;
  int32_t longnum;
};

struct io_buf {
  char mode;                 // 'r', 'w' or 0
  bool output;               // writers may run descriptors without bytes
  char* path;
  char* writtenpath;
  int16_t headerversion;
  int16_t formatversion;
  // Reading: the whole file in memory; writing: the open file.
  uint8_t* data;
  size_t size;
  size_t pos;
  bool pastend;              // a read went beyond the end of the file
  FILE* out;
  bool outerror;
  // Class table.
  int classcount;
  int classcap;
  vtlClass* classes;
  // Record levels (writing) and record ends (reading).
  vtlLevel levels[kVtlMaxDepth + 1];
  int depth;
  size_t readends[kVtlMaxDepth + 1];
  int readdepth;
  // Long-record length table (entry 0 reserved).
  int longcount;
  int longcap;
  uint32_t* longlengths;
  bool recovery;             // failures unwind instead of returning
  int flags;
  // Object reference table.
  vtlObj** refs;
  int refcount;
  int refcap;
  int refdepth;
  uint32_t offsets[7];       // segment offsets of the header (0 data)
  uint32_t timestamp;
  int nibble;
  vtlDocument* doc;
  size_t outcount;           // bytes produced so far (writing)
};

// The failure a recovery point receives.
struct vtlFailure {
  int status;
};

// --- Messages: alerts (first letter the severity) and diagnostics.
void vtlAlert(const char* message, const char* argument);
void vtlDebug(const char* format, ...);
// Alerts raised since the last clear, one a line without severity letters
// of information; "F" alerts count as errors.
const std::string& vtlAlertLog();
// Also restarts the budget of object-read warnings (ten, see the reader).
void vtlClearAlerts();
int vtlErrorAlerts();        // alerts of an error severity since the clear
// The reader warns of the first ten failed object bodies only; this starts
// the count again.
void vtlRestartReadFailures();
// Where alerts go instead of a message box (the text without its severity
// letter); none: information, warnings and errors are shown as boxes.
using vtlAlertSink = void (*)(char severity, const char* text);
vtlAlertSink vtlSetAlertSink(vtlAlertSink sink);
const char* vtlLastDebug();

// --- Files
int ioOpen(io_buf** out, const char* path, int pathlen, int flags, int headerversion, bool recovery,
           vtlDocument* doc);
int ioClose(io_buf* io);
void ioFree(io_buf* io);
int ioFail(io_buf* io, int status, const char* message);
void ioPhase(io_buf* io, int phase);
int vtlFormat(io_buf* io, const char* descriptor, ...);

void putlong(io_buf* io, int32_t v);
int32_t getlong(io_buf* io);
void putdouble(io_buf* io, double v);
double getdouble(io_buf* io);
void putbyte(io_buf* io, uint8_t b);
void putbytes(io_buf* io, const void* p, size_t n);
int getbyte(io_buf* io);
size_t vtlBytesLeft(const io_buf* io);   // to the end of the record being read
size_t vtlTell(const io_buf* io);
bool vtlSeek(io_buf* io, size_t pos);

void vtlBeginRecord(io_buf* io, int classindex);
void vtlEndRecord(io_buf* io, bool final);
uint32_t vtlRecordLength(io_buf* io, uint32_t stored);

// Compact encodings into plain bytes (the same as the stream forms).
int vtlEncodeLong(int32_t v, uint8_t out[5]);
int vtlEncodeDouble(double v, uint8_t out[9]);
// Decoders over a byte range; past the end reads FF.
int32_t vtlDecodeLong(const uint8_t* p, size_t n, size_t* used);
double vtlDecodeDouble(const uint8_t* p, size_t n, size_t* used);

// --- Type ids
enum vtlType : int16_t {
  VT_LINE = 1, VT_POINT = 2, VT_ELLIPSE = 3, VT_SPLINE = 4, VT_CLUMP = 5, VT_HATCH = 6, VT_FILL = 7,
  VT_WALL = 8, VT_INSTANC2 = 9, VT_ARC = 10, VT_ARCTAN = 11, VT_ARCCTR = 12, VT_ARC3PT = 13,
  VT_DIMEN = 14, VT_ADIMEN = 15, VT_LDIMEN = 16, VT_ARCLENDI = 17, VT_RDIMEN = 18, VT_RADDIMEN = 19,
  VT_DIADIMEN = 20, VT_WPLANE = 21, VT_BITMAP = 22, VT_META = 23, VT_STYLE = 24, VT_SYMBMAST = 25,
  VT_TEXTED = 26, VT_BALLOON = 27, VT_GDT = 28, VT_LABEL = 29, VT_COLORTAB = 30, VT_FILE = 31,
  VT_GOBJECT = 32, VT_LAYRTBL = 33, VT_BEZIER = 34, VT_PATH = 35, VT_CLONE = 36, VT_BRLINE = 37,
  VT_BRARC = 38, VT_BRSPLINE = 39, VT_BRELLIPS = 40, VT_PANEL = 41, VT_REGDATA = 42, VT_VOLUME = 43,
  VT_NURBSURF = 44,
};

// --- Objects: the common header, then each type's fields.
struct vtlProps {
  int16_t count, cap, used, textcap;
  struct entry {
    uint8_t namelen;
    uint16_t valuelen;
  }* entries;
  char* text;
};

struct vtlObj {
  int16_t type;
  vtlObj* next;
  int16_t style;
  int16_t width;
  uint8_t color;
  uint8_t flagbyte;
  int16_t layer;
  int32_t attrint;
  int32_t attrlong;
  vtlProps* props;
};

struct vtlLine : vtlObj {
  double p1[4], p2[4];
  int8_t stylebytes[2];
  uint8_t startmark, endmark;
  uint8_t markkind;
  float marksize;
  double markdir[4];
};

struct vtlArc : vtlObj {
  double centre[4], start[4], end[4], axis2[4], third[4];
  uint8_t closed;
  uint8_t marks;             // 1 start, 2 end, 0x40 travelled reversed
  uint8_t markkind;
  float marksize;
  double markdir[4];
};

struct vtlPointObj : vtlObj {
  double pos[4];
};

struct vtlEllipse : vtlObj {
  double axis1[4], axis2[4], centre[4];
  double t0, t1;
  int16_t v1, v2;
};

struct vtlSpline : vtlObj {
  int16_t order, dim;
  int32_t count, cap;
  int16_t value, flags;
  int32_t mark;
  double* points;            // cap points of dim + 1 coordinates
  double* knots;             // order + cap
  vtlSpline* companion;
};

struct vtlBezier : vtlObj {
  double p[4][4];
};

struct vtlGroup : vtlObj {   // clump, panel, #path (members first to last)
  vtlObj* members;
  vtlObj* last;
  double xf[16];
};

struct vtlStyle : vtlObj {
  uint8_t kind;              // 17 font, 18, 19 paragraph, 20 hatch pattern
  int16_t datalen;
  char* data;                // text, or bytes for kind 20
  float size, real2;
  int16_t bits, value;
  int16_t namelen;
  char* name;
  uint8_t raw;
  double reals[5];
  int16_t align;
  int32_t families;
  float freals[4];
  float* familydata;         // 19 values a family
};

struct vtlHatch : vtlObj {
  double real1, real2;
  double u[4], v[4];
  vtlObj* pattern;           // a style, or none
  vtlObj* boundary;
};

struct vtlTextRun {
  vtlTextRun* next;
  vtlObj* para;
  int32_t i1, i2;
  int32_t formats;
  int16_t length;
  vtlObj** fonts;            // format styles
  int32_t* fontpos;
  char* text;
};

struct vtlText : vtlObj {
  double xf[16];             // as the file holds it
  double boxwidth, real2;
  int16_t value;
  double origin[4];
  int32_t align;
  int32_t runcount;
  vtlObj* base;
  vtlTextRun* runs;
};

struct vtlWplane : vtlObj {
  char* name;
  int16_t value;
  double origin[4], axis1[3], axis2[3];
};

struct vtlSymbRef {
  int32_t master;            // index into the document's symbol masters
  int32_t count;
  char** names;
  double* values;
};

struct vtlInstance : vtlObj {
  vtlSymbRef ref;
  double xf[16];
  char* t1;
  char* t2;
};

struct vtlRegData : vtlObj {
  char* t1;
  char* t2;
  char* t3;
  int32_t value;
  char* t4;
};

struct vtlWall : vtlObj {
  double start[4], end[4];
  double thickness;
  int16_t side;
  uint8_t flag;
  vtlObj* members;
};

// Pictures (bitmap, meta): the bytes as a bitmap file image.
struct vtlPicture : vtlObj {
  double xf[16];
  double dir[4], three[3];
  int16_t dims[5];
  int32_t ints[4];
  int32_t count;
  uint8_t* bytes;
};

struct vtlClone : vtlObj {
  double xf[16];
  char* name;
  double reals[6];
  vtlDocument* doc;          // the document the clone was read into
};

// The tolerance frame of gdt and label objects.
struct vtlFrame {
  int32_t cells;
  double size;
  double pos[4];
  double xf1[16], xf2[16];
  struct cell {
    int16_t value;
    int32_t count;
    int8_t* codes;
  }* cellv;
};

struct vtlGdt : vtlObj {
  vtlFrame frame;
};

struct vtlLabel : vtlObj {
  double p[3][4];
  int32_t value1, value2;
  vtlFrame frame;
  double reals[3];
};

struct vtlBalloon : vtlObj {
  double p[3][4];
  double reals[3];           // the second is the balloon size
  uint8_t shape, byte2;
  char* t1;
  char* t2;
  double xf[16];
  double ext1, ext2, margin;
  vtlObj* content;
  vtlObj* content2;
};

// Every dimension type starts with this body (dimen is this alone).
struct vtlDim : vtlObj {
  char* text;                // the text override
  float f1, f2;
  uint8_t b[4];              // the third is the arrowhead style
  int32_t textflag;
  vtlText* textobj;
  // The format group and its texts.
  uint8_t fb[4];
  float height, freal;
  uint8_t fb7;
  float fsreal;
  char* prefix;
  char* suffix;
  // Type fields: points and vectors, reals, small values.
  double p[8][4];
  float r[8];
  int16_t kind;              // ldimen K
  uint8_t c, byte1, byte2;
  int16_t s1;
  float six[6];
};

// Records this library moves without keeping their contents (annotation
// and picture types the import does not convert): their bodies are
// skipped by length; the object keeps its header only.
struct vtlOpaque : vtlObj {};

struct vtlTypeInfo {
  const char* name;
  size_t size;
  int (*io)(vtlObj* obj, io_buf* io);
  void (*setup)(vtlObj* obj);
  void (*release)(vtlObj* obj);  // what the object owns besides itself
};
const vtlTypeInfo* vtlTypeInfoOf(int type);

// --- Class table, objects, references, groups, properties
int vtlClassIndex(io_buf* io, int type);
int16_t vtlClassVersion(io_buf* io, int type, int highest);
int vtlTypeByName(const char* name);
vtlObj* vtlNewObject(int type);
vtlObj* vtlNewObjectForClass(io_buf* io, int classindex, char name[12]);
// Releases one object with what it owns; a document is released through
// its pool instead.
void vtlFreeObject(vtlObj* obj);
vtlObj* vtlReadObject(io_buf* io, int* end);
void vtlWriteObject(io_buf* io, vtlObj* obj);
vtlObj* vtlReadRef(io_buf* io);
void vtlWriteRef(io_buf* io, vtlObj* obj);
void vtlOpenScope(io_buf* io);
void vtlCloseScope(io_buf* io);
void vtlGroupIO(io_buf* io, vtlObj** head);
int vtlHeaderIO(vtlObj* obj, io_buf* io);
void vtlPropsIO(vtlProps** props, io_buf* io);
int vtlDeriveFormatVersion(io_buf* io);
// Segment handlers (phase 2 reads, 3 writes, 4 and 5 release).
void vtlClassSegment(io_buf* io, int phase);
void vtlLongSegment(io_buf* io, int phase);
void vtlLayerSegment(io_buf* io, int phase);
void vtlSymbolSegment(io_buf* io, int phase);
void vtlVarSegment(io_buf* io, int phase);
void vtlFrameSegment(io_buf* io, int phase);
void vtlNameIO(char** name, io_buf* io);

const char* vtlPropGet(const vtlProps* props, const char* name, char* buffer, int size);
int vtlPropSet(vtlProps** props, const char* name, const char* value);
int vtlPropSetLinetype(vtlProps** props, const char* value);
bool vtlPropHas(const vtlObj* obj, const char* name);
void vtlPropText(const vtlObj* obj, const char* name, char* buffer, int size);
int vtlPropLinetype(const vtlObj* obj);
double vtlPropReal(const vtlObj* obj, const char* name);

// --- Geometry helpers
bool vtlPointsMeet(const double* a, const double* b, double tolerance);
double vtlDist2(const double* a, const double* b);
double vtlAngleDeg(double x, double y);
double vtlArcRadius(const vtlArc* arc);
void vtlArcFrame(const vtlArc* arc, double m[16]);
double vtlArcSweep(const vtlArc* arc);
// Vectors have four components and matrices are 16 reals, row after row.
// The status results are 0, -4 for a zero divisor or an all-zero row, -1 for
// a zero pivot and -3 when working space cannot be had.
int vtlVecDiv(int n, const double* v, double divisor, double* out);
int vtlVecNormalize(const double* v, double* out);
int vtlVecEqual(const double* a, const double* b);
void vtlVecTimesMatrix(const double* v, const double* m, double* out);  // out may be v
void vtlTranspose(const double* m, double* out);                          // out may be m
void vtlSetVec(int n, double* v, ...);                                    // n ints
int vtlLuDecompose(double* m, int* perm);
int vtlLuSolve(const double* lu, const int* perm, const double* rhs, double* x);
// Solves (m transposed) x = rhs for an n by n matrix.
int vtlSolve(int n, const double* rhs, const double* m, double* x);
vtlObj* vtlSplineToBeziers(const vtlSpline* spline);
vtlSpline* vtlBezierToSpline(const vtlBezier* b);
void vtlJoinOutlines(vtlObj** head);

// --- Document
struct vtlModel {
  vtlModel* next;
  char* name;
  vtlObj* objects;
  vtlObj* planes;
  int32_t planeindex;
};

// Sheets and their views keep every field the file holds, so that a
// document written again holds them too.
struct vtlSheetView {
  vtlSheetView* next;
  char* name;
  double r[4];
  int32_t model;             // 0-based position of the shown model
  int32_t second;
  int16_t s1, s2, s3;        // file version 12 and later
  double p1[4], p2[4];
  double d1, d2;
  double x, two[2];
  double q[3][4];
  double xf[4][16];
};

struct vtlSheet {
  vtlSheet* next;
  char* name;
  vtlSheetView* views;
  double scale;
  uint8_t raw;
  int16_t values[4];
  double point[4];
  int32_t l1, l2;
  double xf1[16], xf2[16];
  double r4[4], r1;          // file version 3 and later
  uint8_t ccc[3];            // file version 11 and later
};

struct vtlNamedFrame {
  vtlNamedFrame* next;
  int16_t value;
  char* name;
  double a[4], b[4], c[4];
};

struct vtlColourEntry {
  int32_t a, b;
  int16_t rgb[3];
  uint8_t name[16];
};

struct vtlLayer {
  char* name;
  uint8_t a, b, c, d;
  int16_t inuse;
  int16_t v[3];
  double real;
};

struct vtlSymbol {
  char* name;
  vtlObj* objects;
  int32_t value;
  int16_t flags;
  double base[4];
};

struct vtlVar {
  vtlVar* next;
  char name[257];
  uint8_t* bytes;
  int32_t count;
  int32_t pos;
};

struct vtlParam {
  vtlParam* next;
  char* name;
  char* value;
};

struct vtlDocument {
  char* name;
  uint32_t timestamp;
  int16_t fileversion;
  int16_t values[4];
  vtlSheet* sheets;
  vtlModel* models;
  vtlVar* vars;
  vtlParam* params;
  int32_t blockcount;
  struct block {
    int32_t length;
    uint8_t* bytes;
  }* blocks;
  bool metric;
  int32_t layercount;
  vtlLayer* layers;
  vtlObj* chstyle;
  int32_t symbolcap, symbolcount;
  vtlSymbol* symbols;
  vtlObj* planes;
  vtlNamedFrame* frames;
  int16_t formatversion;
  // The colour table object (file version 12 and later).
  bool hascolourtab;
  int32_t colourtabcount;
  vtlColourEntry* colourtab;
  int16_t colours[16][3];
  int32_t pencount;
  double pens[16];
  vtlPool pool;
  vtlObj* lead[2];
  int32_t value13;
  int16_t headerversion;
  int32_t param1, param2;
  bool truncated;            // the model list ended early
  // Writing: the file's class versions to use (0: the known table's).
  int16_t filever;
};

vtlDocument* vtlNewDocument();
// The document, or none when the file cannot be read (status out).
vtlDocument* vtlReadDocument(const char* path, int* status = nullptr);
int vtlDocumentIO(vtlDocument* doc, const char* path, io_buf* writeio = nullptr);
// Writing: a document built in memory (its own pool current) to a file of
// the header version; the format version chooses the class versions.
int vtlWriteDocument(vtlDocument* doc, const char* path, int headerversion);
void vtlReleaseDocument(vtlDocument* doc);

vtlModel* vtlFindModel(vtlDocument* doc, const char* name);
int vtlFindLayer(vtlDocument* doc, const char* name);
vtlVar* vtlFindVar(vtlDocument* doc, const char* name);
int vtlDocVarInt(vtlDocument* doc, const char* name);
// A variable's typed values, read at its position and advancing it.
struct vtlDocValue {
  int type = 8;              // 0 and 6 none, 1 boolean, 2 integer, 3 real, 4 and 5 text, 7 list, 8 unknown
  bool b = false;
  int32_t i = 0;
  double r = 0;
  std::string t;
};
bool vtlReadDocVarBool(vtlVar* v);
int32_t vtlReadDocVarInt(vtlVar* v);
double vtlReadDocVarReal(vtlVar* v);
std::string vtlReadDocVarShortText(vtlVar* v);
std::string vtlReadDocVarText(vtlVar* v);
vtlDocValue vtlReadDocVarValue(vtlVar* v, int headerversion);
void vtlSkipDocVarList(vtlVar* v, int headerversion);
bool vtlDrawingInfo(vtlDocument* doc, const char* key, std::string* value);
int vtlDesignView(vtlDocument* doc);
int vtlCorrugationDirection(vtlDocument* doc);
int vtlSymbFormatIO(io_buf* io, void* first, int count);
