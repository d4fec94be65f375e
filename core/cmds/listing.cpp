// LISt: the contents of a design on the command output, one line per item
// under a column heading per kind, in the type layout or (COOrd) the
// coordinate layout; OUTput and APPend send it to a file.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/func/numformat.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/filechannels.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "core/geom/transform.h"

namespace {

// Runs a search over the chosen section and prints what it returns, with a section heading when
// the place changes and a column heading when the item kind changes. cmdlist checks for a current
// design, lets runlisting read the keywords and drive the search, then closes and releases what
// was opened. One zliststate passes through the whole run: runlisting sets units, layout and level
// in it, and the heading and item functions read them. The keywords must be read before the search
// starts, since the filter, the transform and the output target come from them.
constexpr double kDegPerRad = 57.29577951308232;
constexpr int kPathSize = 4096;   // section paths
constexpr int kFileSize = 260;    // file names

// Lives for one command. lastenv, headed and lastkind remember what was printed last, so that a
// heading appears on a change; level follows each item, and the other members are settled before
// the search starts. The pointers are borrowed: filename points to a local array of runlisting and
// is valid only while that function runs.
struct zliststate {
  zenviron lastenv{};
  bool headed = false;
  // -1 stands for no column heading printed yet, so the first listed item gets one.
  int lastkind = -1;
  bool coord = false;
  int level = 1;
  // Lengths are divided by this before printing: with a unit of 25.4 a stored 50.8 shows as 2.
  float unit = 1.0f;
  char letter = 'D';
  int decimals = 3;
  zdoc_tag* doc = nullptr;
  const char* filename = nullptr;   // FILe
  const char* sectiontext = nullptr;
  zenviron top{};                   // the section paths are relative to
};

void blanks(int n) {
  for (int i = 0; i < n; ++i) outchar(' ');
}

void outnum(double value, int width, int decimals) { outnumber(value, width, decimals); }

// A length in document units in the listing's number format.
void outlen(const zliststate& s, float value, int width) {
  char buffer[kNumTextSize];
  int pos = 0;
  formatnumber(static_cast<double>(value / s.unit), s.letter, width, s.decimals, buffer, 0, &pos);
  // formatnumber reports through pos where its text ends, and outtext needs the terminator there.
  buffer[pos] = '\0';
  outtext(buffer);
}

void outpoint(const zliststate& s, int width, zcoord_tag p) {
  outlen(s, p.x, width);
  outchar(' ');
  outlen(s, p.y, width);
}

char listdirchar(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  if (std::fabs(dy) * 0.38f > std::fabs(dx)) return dy > 0.0f ? '^' : 'V';
  if (std::fabs(dy) < std::fabs(dx) * 0.38f) return dx > 0.0f ? '>' : '<';
  return dx * dy > 0.0f ? '/' : '\\';
}

void outdirchar(float x1, float y1, float x2, float y2) { outchar(static_cast<uint8_t>(listdirchar(x1, y1, x2, y2))); }

void outdegrees(float radians, int width, int decimals) { outnum(radians * kDegPerRad, width, decimals); }

// Item numbers are stored in hundredths, so 1250 prints as 12.50.
void outitemnum(const zitem* item) { outnum(static_cast<const zitemhdr*>(item)->itemnum / 100.0, 6, 2); }

// Prints nothing while the items stay in the section headed last. The node is compared besides the
// environment, and both must match. The path is taken relative to s->top, which runlisting must
// have set before the first call.
void listsectionheading(zliststate* s, const zenviron* env) {
  if (s->headed && sameenviron(&s->lastenv, env) && s->lastenv.node == env->node) return;
  outtext("Contents of ");
  char path[kPathSize] = {};
  getrelativepath(env, &s->top, path, sizeof path);
  if (s->filename != nullptr) {
    if (s->sectiontext != nullptr && s->sectiontext[0] != '\0') {
      // Supplies the colon when the given text lacks one, so DIE and :DIE both print as :DIE.
      if (s->sectiontext[0] != ':') outchar(':');
      outtext(s->sectiontext);
    }
    outtext(path);
    outtext(" in file ");
    outtext(s->filename);
  } else {
    outtext(path);
    outtext(" in file ");
    outtext(s->doc != nullptr ? s->doc->docfilename : "");
  }
  outline(" :-");
  // Kept for the comparison at the top of this function; nothing else reads it.
  s->lastenv = *env;
  s->headed = true;
}

// Level 1 starts at the margin and each further level adds two blanks, so level must be at least
// 1.
void indent(const zliststate& s) { blanks(2 * (s.level - 1)); }

// The strings are laid out by hand to stand over the fields of the matching list function, so a
// changed width there needs a changed string here. The heading is indented like the rows below it.
// Construction lines, masks, curves and images have the same columns in both layouts, so they
// don't look at c.
void listheading(int kind, const zliststate& s) {
  const bool c = s.coord;
  indent(s);
  switch (kind) {
    case ITEM_LINE:
      outline(c ? "LINE         Start              End         Length       Center         Radius"
                : "LINE   TP PT  BR  Width  Length   Angle      Center      Radius");
      break;
    case ITEM_SECTION:
      outline(c ? "SECTION   Name           Origin      File name" : "SECTION   Name   Class Scale   Angle    File name");
      break;
    case ITEM_TEXT:
      outline(c ? "TEXT      Position   Js  Text" : "TEXT   TP  Size  Ori  Slt  Text");
      break;
    case ITEM_ARROW:
      outline(c ? "ARROW      Start          End       Size     Width Radius Head"
                : "ARROW  TP  Size   Length     Width Radius Head");
      break;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: {
      if (c)
        outline("DIMENSION     Position      Start       End");
      else
        outline("DIMEN  TP  Size  Ori  Slt  Width Head       Unit/Pos   Value  Text");
      break;
    }
    case ITEM_CONLINE:
      outline("CON    TP    Pos/Cen      AT    Radius");
      break;
    case ITEM_MASK:
      outline("MASK   TP    Position    Width  Length   AT");
      break;
    case ITEM_BEZIER:
      outline("BEZIER TP PT      Start         Control1       Control2         End");
      break;
    case ITEM_IMAGE:
      outline("IMAGE  TP     Position  Scale Depth Resol Nrows Ncols");
      break;
    case ITEM_FILEWIN:
      outline(c ? "FILEWIN     Start          End       Scale Margin" : "FILEWIN T Filetype Filenum Sideup Orient Layers");
      break;
    default:
      break;
  }
}

// Direction of a line or arc at its end, radians.
float enddirection(const zgeomline& g) {
  // A negative radius marks a straight line, whose direction is the same from start to end.
  if (g.radius < 0.0f) return std::atan2(g.endy - g.starty, g.endx - g.startx);
  // The tangent of an arc stands at a right angle to the radius through its end, to the left for a
  // positive sweep and to the right for a negative one. With the end straight left of the centre,
  // a is 180 degrees; a positive sweep makes 270, which the wrap below turns into -90.
  const float a = std::atan2(g.endy - g.centrey, g.endx - g.centrex);
  const float turn = g.sweep >= 0.0f ? 1.5707963f : -1.5707963f;
  float d = a + turn;
  if (d > 3.14159265f) d -= 6.2831853f;
  if (d <= -3.14159265f) d += 6.2831853f;
  return d;
}

void listline(const zliststate& s, const zitem* item) {
  const zlineitem* line = asline(item);
  const zgeomline& g = line->geom;
  zbridgedata rec{};
  // Unpacks the bridge data into rec, so the code below need not know in which form the line holds
  // it.
  copybridgedata(line->bridgekind, line->bridge, &rec);
  const int count = line->bridgekind > 0 || line->bridge != nullptr ? rec.count : 0;
  // Flags a line whose bridges take up at least 80 percent of its length: 5 bridges of width 2 on
  // a length of 10 give 10 against 8, so a '?' is printed.
  const char marker = count > 0 && count * rec.width >= 0.8f * g.length ? '?' : ' ';
  const bool straight = g.radius < 0.0f;
  // The sign of the printed radius tells the turn: an arc with a negative sweep shows its radius
  // as negative.
  const float radius = g.sweep < 0.0f ? -g.radius : g.radius;
  outitemnum(item);
  if (s.coord) {
    outchar(' ');
    outpoint(s, 8, zcoord_tag{g.startx, g.starty});
    outchar(' ');
    outpoint(s, 8, zcoord_tag{g.endx, g.endy});
    outchar(' ');
    outchar(static_cast<uint8_t>(marker));
    outlen(s, g.length, 7);
    outchar(' ');
    if (g.radius == -1.0f) {
      outdirchar(g.startx, g.starty, g.endx, g.endy);
    } else {
      outpoint(s, 8, zcoord_tag{g.centrex, g.centrey});
      outchar(' ');
      outlen(s, radius, 8);
    }
    newline();
    return;
  }
  outnum(line->typecode, 3, 0);
  // 255 is a code, not a thickness: it stands for one and a half points. The text has three
  // characters, like the number field in the other branch.
  if (line->pointage == 255)
    outtext("1.5");
  else
    outnum(line->pointage, 3, 0);
  // An arc whose bridge count is negative rounds a corner.
  const bool corner = !straight && line->bridge != nullptr && rec.count < 0;
  if (corner) {
    outtext(" Corner  ");
  } else if (count > 0) {
    outtext(rec.kind == 2 ? " I" : rec.kind == 3 ? " P" : "  ");
    outnum(count, 2, 0);
    outchar(static_cast<uint8_t>(marker));
    outchar(' ');
    outlen(s, rec.width, 5);
  } else {
    // Fills the same 11 columns as the bridge fields above: 2 for the kind, 2 for the count, the
    // marker, a blank and 5 for the width.
    outtext("   0       ");
  }
  outchar(' ');
  outlen(s, g.length, 7);
  outchar(' ');
  // Arcs print a blank in place of the direction sign, so the angle stays in its column.
  if (straight)
    outdirchar(g.startx, g.starty, g.endx, g.endy);
  else
    outchar(' ');
  outdegrees(enddirection(g), 6, 1);
  if (!straight) {
    outchar(' ');
    outpoint(s, 7, zcoord_tag{g.centrex, g.centrey});
    outchar(' ');
    outlen(s, radius, 7);
  }
  newline();
}

// A section that is not an include ends after its name and class; only an include has a placement
// and a file name to show.
void listsection(const zliststate& s, const zitem* item) {
  const zsectionitem* sec = assection(item);
  outitemnum(item);
  outchar(' ');
  outname10all(sec->name);
  if (!s.coord) {
    outnum(sec->typecode, 4, 0);
    blanks(2);
  }
  if (sec->include != 0) {
    const ztransform_tag& t = sec->placement;
    if (s.coord) {
      blanks(4);
      outpoint(s, 6, zcoord_tag{t.tx, t.ty});
      blanks(2);
    } else {
      // The length of the transformed x axis. It equals the scale under any turn or mirroring, as
      // long as both axes are scaled alike.
      const float scale = std::sqrt(t.m11 * t.m11 + t.m21 * t.m21);
      // A negative determinant means that the placement reverses the sense of rotation.
      const bool mirrored = t.m11 * t.m22 - t.m12 * t.m21 < 0.0f;
      float angle = static_cast<float>(std::atan2(t.m21, t.m11) * kDegPerRad);
      while (angle > 180.0f) angle -= 360.0f;
      while (angle < -180.0f) angle += 360.0f;
      // Expresses the mirrored placement as a turn plus the -X flag. A plain mirroring with m11 =
      // -1 and m22 = 1 gives atan2 = 180, and 180 - 180 prints A=0 -X.
      if (mirrored) angle = 180.0f - angle;
      outtext("S=");
      outnum(scale, 0, 2);
      outtext(" A=");
      outnum(angle, 0, 0);
      outtext(mirrored ? " -X " : "    ");
    }
    outtext(sec->u.filename);
  }
  newline();
}

void listtext(const zliststate& s, const zitem* item) {
  const ztextitem* t = static_cast<const ztextitem*>(static_cast<const zitemhdr*>(item));
  static const char* const kJust[9] = {"TL", " T", "TR", " L", " C", " R", "BL", " B", "BR"};
  outitemnum(item);
  if (s.coord) {
    outchar(' ');
    outpoint(s, 6, zcoord_tag{t->cell.anchorx, t->cell.anchory});
    outchar(' ');
    // justify runs row by row through the table: 0 to 2 top, 3 to 5 middle, 6 to 8 bottom. A value
    // outside it prints two blanks, which keeps the text in its column.
    outtext(t->justify >= 0 && t->justify <= 8 ? kJust[t->justify] : "  ");
  } else {
    outnum(t->typecode, 3, 0);
    outnum(t->cell.size / s.unit, 6, s.decimals);
    outdegrees(t->cell.angle, 5, 0);
    outdegrees(t->cell.slant, 5, 0);
  }
  blanks(2);
  if (t->text != nullptr) {
    // The text may be of any length, so it is copied into a buffer of its own size and written by
    // byte count; an empty one writes nothing.
    std::string text(static_cast<size_t>(longstrlen(t->text)), '\0');
    const int n = copylongtext(t->text, text.data(), static_cast<int>(text.size()));
    if (n > 0) outbytes(text.data(), n);
  }
  newline();
}

void listarrow(const zliststate& s, const zitem* item) {
  const zarrowitem* a = static_cast<const zarrowitem*>(static_cast<const zitemhdr*>(item));
  outitemnum(item);
  if (s.coord) {
    outpoint(s, 6, a->start);
    outchar(' ');
    outpoint(s, 6, a->end);
    outlen(s, a->headsize, 6);
  } else {
    outnum(a->typecode, 2, 0);
    outlen(s, a->headsize, 6);
    const float dx = std::fabs(a->end.x - a->start.x);
    const float dy = std::fabs(a->end.y - a->start.y);
    float length;
    // When one component is negligible beside the other, the larger one is taken as the length and
    // no root is needed.
    if (dy < (dx + 0.005f) * 1e-6f)
      length = dx;
    else if (dx < (dy + 0.005f) * 1e-6f)
      length = dy;
    else
      length = std::sqrt(dx * dx + dy * dy);
    outlen(s, length, 9);
  }
  blanks(2);
  outdirchar(a->start.x, a->start.y, a->end.x, a->end.y);
  outlen(s, a->width, 7);
  // Treats a tiny sweep as straight. The radius formula divides by the sine of half the sweep,
  // which goes to zero here; seven blanks keep the head flags in their column.
  if (std::fabs(a->sweep) < 1e-5f) {
    blanks(7);
  } else {
    // The radius of the arc through both ends with that sweep.
    const float dx = a->end.x - a->start.x;
    const float dy = a->end.y - a->start.y;
    const float chord = std::sqrt(dx * dx + dy * dy);
    // Half the chord is the radius times the sine of half the sweep. A chord of 10 with a sweep of
    // 60 degrees gives 10 / (2 * 0.5) = 10.
    outlen(s, chord / (2.0f * std::fabs(std::sin(a->sweep / 2.0f))), 7);
  }
  outnum(a->headflags, 5, 0);
  newline();
}

void listdimension(const zliststate& s, const zitem* item) {
  const zdimitem* d = asdim(const_cast<zitem*>(item));
  static const char* const kLabel[4] = {"Dist", "Ang ", "Rad ", "Diam"};
  // Relies on the four dimension types having consecutive codes in the order of kLabel; the mask
  // keeps the index within the table.
  const char* label = kLabel[(item->type - ITEM_DIM1) & 3];
  outitemnum(item);
  if (s.coord) {
    outtext(label);
    outpoint(s, 5, d->pts.g);
    outpoint(s, 5, d->pts.a);
    outpoint(s, 5, d->pts.b);
  } else {
    outnum(d->typecode, 2, 0);
    outlen(s, d->cell.size, 6);
    outdegrees(d->cell.angle, 5, 0);
    outdegrees(d->cell.slant, 5, 0);
    outlen(s, d->cell.width, 7);
    outnum(d->vals[0], 4, 0);
    outchar(' ');
    outtext(label);
    outdirchar(d->pts.a.x, d->pts.a.y, d->pts.b.x, d->pts.b.y);
    for (int i = 0; i < 3; ++i) {
      const float v = static_cast<float>(d->vals[1 + i]);
      // Values this large cannot fit four columns, so a word stands in for them.
      if (v >= 1e10f)
        outtext(" BIG");
      else
        outnum(v, 4, 0);
    }
    const bool angle = item->type == ITEM_DIM2;
    // The value as the dimension itself shows it: its own letter and
    // decimals, fractions of the inch-and-fraction letter written plainly.
    char letter = 'D';
    int width = 0, digits = 0;
    decodenumformat(static_cast<uint16_t>(d->format), &letter, &width, &digits);
    if (letter == 'Q') letter = 'F';
    char buffer[kNumTextSize];
    int pos = 0;
    // Angles are kept in radians and print as degrees; the other kinds are lengths and are divided
    // by the document unit.
    formatnumber(angle ? d->value * kDegPerRad : d->value / s.unit, letter, 10, digits, buffer, 0, &pos);
    buffer[pos] = '\0';
    outtext(buffer);
    if (d->textlen > 0) {
      blanks(2);
      // The text is written by count, and the count is capped at the size of the array so that the
      // write cannot run past it.
      outbytes(d->text, d->textlen < kDimTextSize ? d->textlen : kDimTextSize);
    }
  }
  newline();
}

void listcon(const zliststate& s, const zitem* item) {
  const zconitem* c = ascon(const_cast<zitem*>(item));
  outitemnum(item);
  outnum(c->typecode, 2, 0);
  outpoint(s, 6, c->point);
  outchar(' ');
  float a = std::atan2(c->vector.y, c->vector.x);
  // For kinds 1 and 2 the printed angle is square to the stored vector, on opposite sides of it:
  // the vector (1, 0) prints 90.00 for kind 1 and -90.00 for kind 2. Kind 0 prints the vector's
  // own direction and adds the sign for it.
  if (c->kind == 1) a += 1.5707963f;
  if (c->kind == 2) a -= 1.5707963f;
  outdegrees(a, 6, 2);
  if (c->kind == 0) outdirchar(0.0f, 0.0f, c->vector.x, c->vector.y);
  newline();
}

void listmask(const zliststate& s, const zitem* item) {
  const zmaskitem* m = asmask(const_cast<zitem*>(item));
  outitemnum(item);
  outnum(m->typecode, 2, 0);
  outpoint(s, 6, m->pos);
  outchar(' ');
  outlen(s, m->width, 6);
  outlen(s, m->length, 6);
  outchar(' ');
  outdegrees(std::atan2(m->dir.y, m->dir.x), 5, 2);
  newline();
}

void listbezier(const zliststate& s, const zitem* item) {
  const zbezieritem* b = asbezier(item);
  outitemnum(item);
  outchar(' ');
  outnum(b->typecode, 2, 0);
  outnum(b->pointage, 3, 0);
  for (int i = 0; i < 4; ++i) {
    blanks(2);
    outpoint(s, 6, b->p[i]);
  }
  newline();
}

void listimage(const zliststate& s, const zitem* item) {
  const zimageitem* im = asimage(const_cast<zitem*>(item));
  const ztransform_tag& t = im->trans;
  outitemnum(item);
  outchar(' ');
  outnum(im->typecode, 2, 0);
  outpoint(s, 6, zcoord_tag{t.tx, t.ty});
  // The root of the area factor serves as scale, so a turn or mirroring doesn't change it: factors
  // of 2 on both axes give a determinant of 4 and print 2.000.
  outnum(std::sqrt(std::fabs(t.m11 * t.m22 - t.m12 * t.m21)), 7, 3);
  outnum(im->bits, 6, 0);
  outnum(im->xres, 6, 0);
  // Height comes before width because the heading names rows before columns.
  outnum(im->height, 6, 0);
  outnum(im->width, 6, 0);
  newline();
}

void listfilewin(const zliststate& s, const zitem* item) {
  const zfilewinitem* f = asfilewin(const_cast<zitem*>(item));
  outitemnum(item);
  if (s.coord) {
    outpoint(s, 6, f->corner1);
    outpoint(s, 6, f->corner2);
    outnum(f->scale, 8, 4);
    outchar(' ');
    outlen(s, f->margin, 6);
  } else {
    outnum(f->typecode, 2, 0);
    switch (f->filetype) {
      case 1: outtext(" prtitem  "); break;
      case 2: outtext("  design  "); break;
      case 3: outtext("      3D  "); break;
      case 4: outtext(" manufact "); break;
      // A file type without a name prints its number across the same ten columns as the words.
      default: outnum(f->filetype, 10, 0); break;
    }
    outnum(f->filenum, 7, 0);
    outnum(f->sideup, 7, 0);
    outnum(f->rotation, 7, 0);
    outnum(f->ivals[0], 7, 0);
  }
  newline();
}

void listitem(const zliststate& s, const zitem* item) {
  switch (item->type) {
    case ITEM_LINE: listline(s, item); break;
    case ITEM_SECTION: listsection(s, item); break;
    case ITEM_TEXT: listtext(s, item); break;
    case ITEM_ARROW: listarrow(s, item); break;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: listdimension(s, item); break;
    case ITEM_CONLINE: listcon(s, item); break;
    case ITEM_MASK: listmask(s, item); break;
    case ITEM_BEZIER: listbezier(s, item); break;
    case ITEM_IMAGE: listimage(s, item); break;
    case ITEM_FILEWIN: listfilewin(s, item); break;
    default: break;
  }
}

// Maps the four dimension types to one, because they share a column heading. Without it a distance
// followed by a radius would print that heading again.
int headingkind(int type) { return type >= ITEM_DIM1 && type <= ITEM_DIM4 ? ITEM_DIM1 : type; }

// Fills *s, walks the section and prints. It returns early with the message set when a keyword
// cannot be read. The caller cleans up in each case, using *redirected and *env to know what was
// opened.
void runlisting(zdoc_tag* doc, zliststate* s, bool* redirected, zenviron* env) {
  zwork_tag* w = gwork;
  char filename[kFileSize] = {};
  if (haskey(KEY_FILE)) {
    getkeypath(KEY_FILE, filename);
    if (!msgok()) return;
    s->filename = filename;
  }
  s->coord = haskey(KEY_COORD);
  initselfilter(doc, 1);
  if (!msgok()) return;
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  // *redirected is set after the open has succeeded, so cmdlist doesn't close a file that was not
  // opened.
  if (haskey(KEY_OUTPUT) || haskey(KEY_APPEND)) {
    openoutputfile();
    if (!msgok()) return;
    *redirected = true;
  }
  s->unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  if (coresettings != nullptr) {
    // The size of the unit picks the settings: a scale of 25.4 takes the inch pair, a scale of 1
    // the metric pair.
    if (s->unit >= 10.0f) {
      s->letter = coresettings->inchformat;
      s->decimals = coresettings->inchdecimals;
    } else {
      s->letter = coresettings->metricformat;
      s->decimals = coresettings->metricdecimals;
      if (s->letter != 'D') s->decimals = 3;
    }
    if (s->letter == '\0') s->letter = 'D';
  }
  // Fractions do not fit the fixed columns: the listing writes decimals.
  if (s->letter != 'D') s->letter = 'D';
  newline();
  getcmdsection(env, 0);
  if (!msgok()) return;
  s->top = *env;
  // Without FILe the paths count from the root of the current design; with it they count from the
  // section that getcmdsection found.
  if (s->filename == nullptr) initenviron(doc, doc->rootsection, &s->top);
  static char sectext[kFileSize];
  sectext[0] = '\0';
  if (haskey(KEY_SECTION)) {
    getkeypath(KEY_SECTION, sectext);
    // sectext serves just the heading, so a failure to read it is dropped and the listing goes on.
    clearmsg();
    s->sectiontext = sectext;
    if (s->filename != nullptr) initenviron(env->document, env->document != nullptr ? env->document->rootsection : nullptr, &s->top);
  }
  zsearch* search = nullptr;
  startcmdsearch(env, &commandfilter, 0, &t, nullptr, 2, &search);
  bool first = true;
  while (msgok() && search != nullptr) {
    if (stoprequested(w)) {
      // The break is taken here: the next statement runs normally.
      w->stopflag = 0;
      setmsg("ZZSTOP");
      break;
    }
    zitem* item = nullptr;
    // nextsearchitem may end the search and null the pointer while still returning an item, so the
    // environment is copied beforehand for use in that case.
    const zenviron before = search->environment;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    zenviron here = search != nullptr ? search->environment : before;
    int depth = search != nullptr ? search->sectionlevel : 0;
    if (first && item->type == ITEM_SECTION) {
      // The listed section's own item stands for its contents: they are
      // headed even when nothing follows.
      first = false;
      ideleteitem_impl(&item);
      listsectionheading(s, &here);
      continue;
    }
    first = false;
    if (item->type >= ITEM_LINE && item->type <= ITEM_FILEWIN) {
      // Deep nesting stops indenting at level 7, which is 12 blanks; depth 0 counts as level 1.
      s->level = depth > 7 ? 7 : depth;
      if (s->level < 1) s->level = 1;
      listsectionheading(s, &here);
      if (msgok() && headingkind(item->type) != s->lastkind) {
        listheading(item->type, *s);
        s->lastkind = headingkind(item->type);
      }
      indent(*s);
      listitem(*s, item);
    }
    // The items handed out here belong to this loop, so each path through it that got one deletes
    // it.
    ideleteitem_impl(&item);
  }
  // Reached with a live search after a stop or an error; a search that ran to its end has already
  // nulled the pointer.
  if (search != nullptr) endsearch(&search);
}

}  // namespace

void cmdlist() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zliststate s;
  s.doc = doc;
  bool redirected = false;
  // Starts zeroed because runlisting can return before filling it, and releasedocref is called all
  // the same.
  zenviron env{};
  runlisting(doc, &s, &redirected, &env);
  // Must come before the output file is closed, so that a line still pending goes to that file.
  flushoutline();
  {
    // The inner block makes keep go out of scope before the message is tested below.
    zkeepmsg keep;
    if (redirected) closeoutputfile();
    idelseldata_impl(&commandfilter);
    releasedocref(&env);
  }
  // ZZSTOP serves to leave the loop; a listing broken off by the user is not reported as an error.
  if (msgis("ZZSTOP")) clearmsg();
}
