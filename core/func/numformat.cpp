/*
 * Turns numbers into text as decimals, whole-and-sixteenths or fractions, and packs or unpacks the
 * codes that select these formats. A letter chooses the formatter; the sixteenths and fraction
 * formatters handle only values close enough to their notation and pass the rest to formatreal.
 * That routine splits the magnitude into digit cells, rounds them and drops decimals until the
 * text fits. The finished text goes through placetext, which checks the room before it writes. The
 * twentieths flag in coresettings is shared state that switches the sixteenths formats to
 * decimals.
 */
#include "core/func/numformat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

// Powers of ten from 10^-11 to 10^20: pow10tab[k + 11] = 10^k.
constexpr double pow10tab[32] = {1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4,
                                 1e-3,  1e-2,  1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,
                                 1e5,   1e6,   1e7,  1e8,  1e9,  1e10, 1e11, 1e12,
                                 1e13,  1e14,  1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
// k must lie between -11 and 20; the callers' limits on digits keep it there.
inline double pow10of(int k) { return pow10tab[k + 11]; }

// Sixteenths and fractions are taken when the value lies this close.
float fractiontolerance(double magnitude) { return magnitude < 0.5 ? 1e-4f : 5e-4f; }

int leadingblanks(int width, int length) {
  if (width <= 0) return 0;
  if (width == 1) return 1;
  return width > length ? width - length : 0;
}

// Writes blanks and the text at buffer[start], or sets "UITBUF" and writes
// nothing when it does not fit the buffer.
void placetext(const char* text, int length, int width, char* buffer, int start, int* pos) {
  // A text longer than its width gets no blanks and is written in full, never cut. The start is
  // tested before the subtraction, which therefore cannot go negative.
  const int blanks = leadingblanks(width, length);
  if (start < 0 || start > kNumTextSize || blanks + length > kNumTextSize - start) {
    setmsg("UITBUF");
    *pos = start;
    return;
  }
  std::memset(buffer + start, ' ', static_cast<size_t>(blanks));
  std::memcpy(buffer + start + blanks, text, static_cast<size_t>(length));
  *pos = start + blanks + length;
}

int textlength(const zdigitrec& r, int decimals) {
  return (r.n - r.first) + (r.negative ? 1 : 0) + decimals + (decimals > 0 ? 1 : 0);
}

// Integer parts of more than 20 digits lie beyond the digit record; they are
// written in full without decimals.
void formathuge(int width, char* buffer, int start, int* pos, double value) {
  // Large enough because formatreal limits the magnitude to 1e99, which takes 100 digits and a
  // sign.
  char text[128];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0);
  placetext(text, static_cast<int>(r.ptr - text), width, buffer, start, pos);
}

int appendint(char* text, int at, long long v) {
  const auto r = std::to_chars(text + at, text + at + 24, v);
  return static_cast<int>(r.ptr - text);
}

}  // namespace

void rounddigits(int decimals, zdigitrec* rec) {
  // r is the first cell no longer shown. The first rounding is plain half-up; later ones work on
  // cells already rounded. 2.446 at two decimals becomes 2.45, and at one decimal the 5 with a 6
  // behind it does not round again, giving 2.4. In 2.453 a 3 follows the 5, so it gives 2.5.
  const int r = rec->n + decimals;
  int16_t* c = rec->cells;
  if (r == rec->roundidx) {
    if (c[r] >= 5) ++c[r - 1];
  } else if (c[r] > 5 || (c[r] == 5 && c[r + 1] < 5)) {
    // A 5 followed by 5 or more came from a 4 rounded up before: not again.
    ++c[r - 1];
  }
  // Carries run from right to left. 9.96 at one decimal turns both nines into 0 and puts 1 into
  // the carry cell, which then shows, giving 10.0.
  for (int i = r - 1; i > 0; --i) {
    if (c[i] > 9) {
      c[i] = static_cast<int16_t>(c[i] - 10);
      ++c[i - 1];
    }
  }
  rec->first = (c[0] == 0 && rec->n >= 2) ? 1 : 0;
  // Keeps a value such as -0.004 at two decimals from showing as "-0.00".
  if (rec->negative) {
    bool zero = true;
    for (int i = rec->first; i < r; ++i) {
      if (c[i] != 0) zero = false;
    }
    if (zero) rec->negative = 0;
  }
}

void formatreal(char letter, int width, int decimals, char* buffer, int start, int* pos,
                double value) {
  // Not-a-number shows as 0 and infinities are cut to 1e99 before any digit is taken.
  if (std::isnan(value)) value = 0.0;
  if (value > 1e99) value = 1e99;
  if (value < -1e99) value = -1e99;
  if (decimals < 0) decimals = 0;
  double m = std::fabs(value);
  if (m >= 1e20) {
    formathuge(width, buffer, start, pos, value);
    return;
  }
  zdigitrec rec{};
  rec.negative = value < 0.0 ? 1 : 0;
  int n = 1;
  if (m >= 1.0) {
    // Counts the integer digits plus the carry cell: 12.5 gives n = 3 with cells 0, 1, 2. Below 1
    // the single cell is the units digit.
    n = 2;
    while (n <= 20 && m >= pow10of(n - 1)) ++n;
  }
  rec.n = static_cast<int16_t>(n);
  // Nine cells before the point leave two decimals, eleven or more leave none. The limit also
  // keeps the smallest power used below at 10^-11, the first in the table.
  if (n + decimals > 11) decimals = n > 11 ? 0 : 11 - n;
  // Takes one digit more than will be shown, since rounddigits decides by it.
  for (int k = 0; k <= n + decimals; ++k) {
    const double p = pow10of(n - 1 - k);
    double d = std::trunc(m / p);
    if (d < 0) d = 0;
    if (d > 9 && k > 0) d = 9;  // a slip of the last bit, never more
    rec.cells[k] = static_cast<int16_t>(d);
    m -= d * p;
    if (m < 0) m = 0;
  }
  rec.roundidx = static_cast<int16_t>(n + decimals);
  rounddigits(decimals, &rec);
  if (width <= 1 && letter == 'D') {
    while (decimals > 0 && rec.cells[n + decimals - 1] == 0) --decimals;
  } else if (width >= 2) {
    // 12.387 with three decimals needs 6 characters, so width 5 makes it 12.39. Integer digits are
    // never dropped, so a large number can still exceed the width.
    while (decimals > 0 && textlength(rec, decimals) > width) {
      --decimals;
      rounddigits(decimals, &rec);
    }
  }
  char text[48];
  int len = 0;
  if (rec.negative) text[len++] = '-';
  for (int i = rec.first; i < n; ++i) text[len++] = static_cast<char>('0' + rec.cells[i]);
  if (decimals > 0) {
    text[len++] = '.';
    for (int i = n; i < n + decimals; ++i) text[len++] = static_cast<char>('0' + rec.cells[i]);
  }
  placetext(text, len, width, buffer, start, pos);
}

float roundtotwentieths(float value) {
  const double m = std::fabs(static_cast<double>(value));
  double w = std::trunc(m);
  const double f = m - w;
  const double b = static_cast<double>(0.005f);
  double bias;
  // The shift sends the eighths, which lie midway between two twentieths, to a fixed side: 0.125
  // gives 0.145 / 0.05, cut to 2, hence 0.10, while 0.375 gives 0.405 / 0.05, cut to 8, hence
  // 0.40.
  if (f < 0.15) bias = -b;
  else if (f < 0.225) bias = b;
  else if (f < 0.275) bias = 0;
  else if (f < 0.35) bias = -b;
  else if (f < 0.475) bias = b;
  else if (f < 0.525) bias = 0;
  else if (f < 0.65) bias = -b;
  else if (f < 0.725) bias = b;
  else if (f < 0.775) bias = 0;
  else if (f < 0.85) bias = -b;
  else if (f < 0.975) bias = b;
  else bias = 0;
  int k = static_cast<int>((f + bias + 0.025) / 0.05);
  // A fraction near 1 reaches 20 twentieths and carries: 0.99 becomes 1.00.
  if (k >= 20) {
    k -= 20;
    w += 1;
  }
  const double r = w + 0.05 * k;
  return static_cast<float>(value < 0 ? -r : r);
}

void formatsixteenths(char fallback, int width, int decimals, char* buffer, int start, int* pos,
                      double value) {
  if (coresettings != nullptr && coresettings->twentieths != 0) {
    const float v = roundtotwentieths(static_cast<float>(value));
    // This mode sets two decimals whatever the caller asked for.
    formatreal(fallback, width, 2, buffer, start, pos, v);
    return;
  }
  const double m = std::fabs(value);
  if (m <= 10000.0) {
    long long w = static_cast<long long>(m);
    // 3.5 leaves 0.5 * 16 = 8 sixteenths and is written 3`08. 2.9999 rounds to 16 sixteenths,
    // which carries to 3 below.
    int s = static_cast<int>((m - static_cast<double>(w)) * 16.0 + 0.5);
    if (s == 16) {
      s = 0;
      ++w;
    }
    if (std::fabs(m - static_cast<double>(w) - s / 16.0) <= fractiontolerance(m)) {
      char text[40];
      int len = 0;
      // A value that shows as 0 gets no sign.
      if (value < 0 && (w > 0 || s > 0)) text[len++] = '-';
      len = appendint(text, len, w);
      if (s > 0) {
        text[len++] = '`';
        text[len++] = static_cast<char>('0' + s / 10);
        text[len++] = static_cast<char>('0' + s % 10);
      }
      placetext(text, len, width, buffer, start, pos);
      return;
    }
  }
  formatreal(fallback, width, decimals, buffer, start, pos, value);
}

void nearestfraction(double value, int* whole, int* numerator, int* denominator, double* error) {
  double w = std::trunc(value);
  int den = 64;
  // Starts from the nearest 64th and halves while it can: 3.375 gives 24/64 and ends as 3/8. A
  // numerator of 0 stays even, so the test on den is what ends the loop, at 0/1.
  int num = static_cast<int>(std::floor((value - w) * 64.0 + 0.5));
  if (num == 64) {
    num = 0;
    w += 1;
  }
  while (num % 2 == 0 && den > 1) {
    num /= 2;
    den /= 2;
  }
  *whole = static_cast<int>(w);
  *numerator = num;
  *denominator = den;
  *error = std::fabs(value - w - static_cast<double>(num) / den);
}

void formatfraction(char letter, char fallback, int width, int decimals, char* buffer,
                    int start, int* pos, double value, double finest) {
  const double m = std::fabs(value);
  int w = 0;
  int num = 0;
  int den = 1;
  double err = 0;
  // Tested first, since nearestfraction stores the whole part in an int.
  bool usable = m <= 1000.0;
  if (usable) {
    nearestfraction(m, &w, &num, &den, &err);
    if (err > fractiontolerance(m)) usable = false;
    // A finest step of 10 or more switches this test off. With 0.125, 3/8 passes because 1/8 +
    // 0.005 is not below it, but 3/16 is refused and shown as a decimal.
    if (usable && finest < 10.0 && !(finest >= 0.005 && finest <= 1.0 / den + 0.005)) {
      usable = false;
    }
  }
  if (!usable) {
    formatreal(fallback, width, decimals, buffer, start, pos, value);
    return;
  }
  char text[40];
  int len = 0;
  const bool braces = letter == 'Q' && num > 0;
  if (braces) text[len++] = '{';
  if (value < 0 && (w > 0 || num > 0)) text[len++] = '-';
  if (num > 0) {
    if (w > 0) {
      len = appendint(text, len, w);
      // The sign is repeated so that the parts add up to the value: -3.5 reads -3-1/2.
      text[len++] = value < 0 ? '-' : '+';
    }
    len = appendint(text, len, num);
    text[len++] = '/';
    len = appendint(text, len, den);
  } else {
    len = appendint(text, len, w);
  }
  if (braces) text[len++] = '}';
  // A fraction cannot lose digits to fit as a decimal can, so one that is too long gives way to
  // the fallback.
  if (width >= 2 && len > width) {
    formatreal(fallback, width, decimals, buffer, start, pos, value);
    return;
  }
  placetext(text, len, width, buffer, start, pos);
}

void formatnumber(double value, char letter, int width, int decimals, char* buffer, int start,
                  int* pos) {
  constexpr double kAnyStep = 10000.0;
  switch (letter) {
    case '\'':
      formatsixteenths('D', width, decimals, buffer, start, pos, value);
      break;
    case 'F':
    case 'Q':
      formatfraction(letter, 'D', width, decimals, buffer, start, pos, value, kAnyStep);
      break;
    case '`':
      formatsixteenths('.', width, decimals, buffer, start, pos, value);
      break;
    // Lower-case letters share the notation of the upper-case ones and differ in the fallback: '.'
    // keeps trailing zero decimals where 'D' may drop them.
    case 'f':
      formatfraction('F', '.', width, decimals, buffer, start, pos, value, kAnyStep);
      break;
    case 'q':
      formatfraction('Q', '.', width, decimals, buffer, start, pos, value, kAnyStep);
      break;
    default:
      formatreal(letter, width, decimals, buffer, start, pos, value);
      break;
  }
}

void encodenumformat(char letter, int width, int decimals, uint16_t* code) {
  // The parts are added without masking, so width must stay within 0 to 255 and decimals within 0
  // to 15. 'F' with width 6 and 3 decimals gives 4096 + 96 + 3 = 4195.
  int cls = 0;
  switch (letter) {
    case 'F': cls = 1; break;
    case 'Q': cls = 2; break;
    case '.': cls = 3; break;
    case '`': cls = 4; break;
    case 'f': cls = 5; break;
    case 'q': cls = 6; break;
    case '\'': cls = 7; break;
    default: cls = 0; break;
  }
  *code = static_cast<uint16_t>(cls * 4096 + width * 16 + decimals);
}

void decodenumformat(uint16_t code, char* letter, int* width, int* decimals) {
  static const char letters[8] = {'D', 'F', 'Q', '.', '`', 'f', 'q', '\''};
  // Read as signed, a code with the top bit set gives a negative class and so falls to 'D'.
  const int cls = static_cast<int16_t>(code) / 4096;
  *letter = (cls >= 1 && cls <= 7) ? letters[cls] : 'D';
  *width = (code >> 4) & 0xFF;
  *decimals = code & 0xF;
}

int itextformat_impl(int start, int decimals, int width, char letter, double value, int* length,
                     double finest, char* buffer) {
  start = std::abs(start);
  decimals = std::abs(decimals);
  width = std::abs(width);
  int pos = start;
  switch (letter) {
    case 'F':
    case 'Q':
      formatfraction(letter, 'D', width, decimals, buffer, start, &pos, value, finest);
      break;
    case 'f':
      formatfraction('F', '.', width, decimals, buffer, start, &pos, value, finest);
      break;
    case '`':
      formatsixteenths('.', width, decimals, buffer, start, &pos, value);
      break;
    default:
      formatreal(letter, width, decimals, buffer, start, &pos, value);
      break;
  }
  // A text may end exactly at kNumTextSize, which is why the buffer needs one byte more. If the
  // text did not fit, pos is still start and the NUL leaves it empty.
  if (pos <= kNumTextSize) buffer[pos] = '\0';
  *length = pos;
  return 1;
}

void isettwentieths_impl(int flag) { coresettings->twentieths = static_cast<int16_t>(flag); }

int igettwentieths_impl() { return coresettings->twentieths; }
