// Maths.cpp - the game's own random generators, degree trigonometry,
// turning and spiral helpers, distances and collision tests.
//
// Notes: both generators are driven by one fixed 256-character text, so
// the same seed and game number always give the same sequence. All
// remainders that pick a text position are taken as true modulo, so the
// position stays in 0..255 even for negative seeds (for the non-negative
// states the usual seeds produce, this is the same as the plain remainder).
//
// Index
//   [SECTION] Random numbers
//   [SECTION] Degree maths
//   [SECTION] Turning and spirals
//   [SECTION] Collision
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "ZOLTCore.h"

namespace {

// The text that drives both generators: 64 distinct symbols, codes 48..112.
const char zRand_Txt[257] =
    "cjLmaao8leW6h;Pf9WF86SPpMlA55>n:TE<N4Q0ChF6?4YodHK:`^dHQjmacG3ma"
    "g?KY4NT;HTkoR3DoC99k;]N_75@17?PN0OQB6Q2ZhFL:X?k=AX]Pi5:MN>9Y[Zp<"
    "ImgCSPcW]T2]a79I[c:J;ifWF?dRK<ddJPcTdD=l?66K@QHIjNkOMmf390WUb^C:"
    "K2_m=gYMhep?PFp6BSGX69TY=IlY34h:dI0C:mP6nU51kNFG@lg]MFIBlA9WY;h[";

// True modulo: the result has the sign of m (m > 0).
long long PosMod(long long a, long long m) {
    long long r = a % m;
    return r < 0 ? r + m : r;
}

// Byte k of the text (k taken modulo 256), as a signed 8-bit value.
int T(long long k) { return (signed char)zRand_Txt[PosMod(k, 256)]; }

constexpr double kDegToRad = 0.0174532925;
constexpr double kAtanDivisor = 0.017453;

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Random numbers
//------------------------------------------------------------------------
void ZOLTCore::SeedRnd() { SeedRnd(Mills()); }

// Restarts the seeded sequence; the same n and game number repeat it.
void ZOLTCore::SeedRnd(int n) {
    zRand_Seed = n;
    zRand_Bit = (int)PosMod(n, 256);
    zRand_Plus = (int)((long long)n / 256 + GameNum);
    zRand_Count = 0;
    zRand_Out = 0;
}

// One draw of the seeded generator: a + (b - a) * r with r in [0, 1).
float ZOLTCore::Rnd(float a, float b) {
    zRand_Count = zRand_Count > INT_MAX - 7 ? 0 : zRand_Count + 7;
    long long count = zRand_Count;
    long long bit = PosMod((long long)zRand_Bit + zRand_Plus, 256);
    long long plus = PosMod(T(bit) + count + zRand_Plus, 13817278);
    bit = PosMod(bit + plus, 256);
    plus = PosMod(T(bit) + plus + zRand_Seed, 15215178);
    bit = PosMod(bit + plus + count, 256);
    long long out = T(bit) + T(count);
    out = PosMod(out * 16 + bit + count, 371716);
    out = PosMod(out * 1024 + plus, 1310725);
    zRand_Bit = (int)bit;
    zRand_Plus = (int)plus;
    zRand_Out = (int)out;
    float r = (float)zRand_Out / 1310725.0f;
    return a + (b - a) * r;
}

float ZOLTCore::Rnd(float x) { return Rnd(0, x); }

// An integer from a to b inclusive (for integer a and b).
int ZOLTCore::Rand(float a, float b) { return (int)std::floor(Rnd(a, b + 0.9999f)); }
int ZOLTCore::Rand(float x) { return (int)std::floor(Rnd(0, x + 0.9999f)); }

// A draw that mixes in the clock; it reads the seeded state but changes
// only its own call counter, so the seeded sequence is never disturbed.
float ZOLTCore::tRnd(float a, float b) {
    long long c = Mills();
    long long m = Mills();
    long long p = zRand_Plus;
    zRand_tSeed = zRand_tSeed == INT_MAX ? 0 : zRand_tSeed + 1;
    long long g = zRand_tSeed;
    long long d = PosMod(c + m + 37171 + 2 * p, 256);
    long long e = PosMod(T(d) + c + p, 13817278);
    d = PosMod(d + e, 256);
    e = PosMod(T(d) + e + g, 15215178);
    d = PosMod(d + e + c, 256);
    long long o = T(d) + g + T(c);
    o = PosMod(o * 16 + d + c, 371716);
    o = PosMod(o * 1024 + e + 7 * g, 1310725);
    return a + (b - a) * ((float)o / 1310725.0f);
}

float ZOLTCore::tRnd(float x) { return tRnd(0, x); }
int ZOLTCore::tRand(float a, float b) { return (int)std::floor(tRnd(a, b + 0.9999f)); }
int ZOLTCore::tRand(float x) { return (int)std::floor(tRnd(0, x + 0.9999f)); }

//------------------------------------------------------------------------
// [SECTION] Degree maths
//------------------------------------------------------------------------
// Sine, cosine and arc tangent are computed here rather than by the C
// library: a round replays from its recorded inputs on every build (g++ on
// the desktop, emscripten in a browser, the score service's verifier), and
// the libraries' functions differ in their last bits. The polynomials run
// in double precision with plain multiplies and adds (the build forbids
// fused multiply-add contraction), so every build computes the same bits;
// their error is far below what the float result can hold.
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kTwoPi = 6.283185307179586;
// pi/2 in three parts of 33 bits each: k * part is exact for |k| < 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;
// Beyond this the three-part reduction loses exactness; such arguments are
// first brought into one turn by the exact floating remainder.
constexpr double kReduceLimit = 1.0e6;

// sin(r) and cos(r) for |r| <= pi/4, by their Taylor series to r^17 and
// r^18 (the first term left out is below 1e-19).
double SinKernel(double r) {
    double z = r * r;
    double p = 1.0 / 355687428096000.0;
    p = p * z - 1.0 / 1307674368000.0;
    p = p * z + 1.0 / 6227020800.0;
    p = p * z - 1.0 / 39916800.0;
    p = p * z + 1.0 / 362880.0;
    p = p * z - 1.0 / 5040.0;
    p = p * z + 1.0 / 120.0;
    p = p * z - 1.0 / 6.0;
    return r + r * (z * p);
}

double CosKernel(double r) {
    double z = r * r;
    double p = -1.0 / 6402373705728000.0;
    p = p * z + 1.0 / 20922789888000.0;
    p = p * z - 1.0 / 87178291200.0;
    p = p * z + 1.0 / 479001600.0;
    p = p * z - 1.0 / 3628800.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    return 1.0 - 0.5 * z + z * (z * p);
}

// sin (cos = false) or cos (cos = true) of x radians.
double SinCos(double x, bool cos) {
    if (!std::isfinite(x)) return x - x;  // NaN, as the library gives
    if (std::fabs(x) > kReduceLimit) x = std::fmod(x, kTwoPi);
    double k = std::floor(x * kTwoOverPi + 0.5);
    double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    long long q = (long long)k + (cos ? 1 : 0);
    switch (((q % 4) + 4) % 4) {
    case 0: return SinKernel(r);
    case 1: return CosKernel(r);
    case 2: return -SinKernel(r);
    default: return -CosKernel(r);
    }
}

// atan(t) for 0 <= t <= 1: above tan(pi/12) through
// atan(t) = pi/6 + atan((t*sqrt(3) - 1) / (t + sqrt(3))), then the series
// to u^29 for |u| <= tan(pi/12) (the first term left out is below 1e-17).
double AtanKernel(double t) {
    constexpr double kTanPi12 = 0.2679491924311227;
    constexpr double kSqrt3 = 1.7320508075688772;
    constexpr double kPi6 = 0.5235987755982989;
    double base = 0;
    if (t > kTanPi12) {
        t = (t * kSqrt3 - 1.0) / (t + kSqrt3);
        base = kPi6;
    }
    double z = t * t;
    double p = 1.0 / 29.0;
    for (int n = 13; n >= 0; n--) p = (n % 2 ? -1.0 : 1.0) / (2 * n + 1) + z * p;
    return base + t * p;
}

// atan2(y, x) in radians, with the C library's results for zeros,
// infinities and NaN.
double Atan2Radians(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    bool negY = std::signbit(y);
    double ay = std::fabs(y), ax = std::fabs(x);
    double a;
    if (ay == 0) {
        a = std::signbit(x) ? kPi : 0;
    } else if (ax == 0) {
        a = kHalfPi;
    } else if (std::isinf(ax) || std::isinf(ay)) {
        if (std::isinf(ax) && std::isinf(ay))
            a = kPi / 4;
        else
            a = std::isinf(ay) ? kHalfPi : 0;
        if (x < 0) a = kPi - a;
    } else {
        a = ay <= ax ? AtanKernel(ay / ax) : kHalfPi - AtanKernel(ax / ay);
        if (x < 0) a = kPi - a;
    }
    return negY ? -a : a;
}

}  // namespace

float ZOLTCore::Sin(float d) { return (float)SinCos(d * kDegToRad, false); }
float ZOLTCore::Cos(float d) { return (float)SinCos(d * kDegToRad, true); }

// atan2 in degrees.
float ZOLTCore::Atan2(float a, float b) { return (float)(Atan2Radians(a, b) / kAtanDivisor); }
float ZOLTCore::aTan2(float a, float b) { return Atan2(a, b); }

// Direction from point 1 to point 2: 0 up, 90 right, clockwise on screen.
float ZOLTCore::Atan2(float x1, float y1, float x2, float y2) { return Atan2(x2 - x1, y1 - y2); }
float ZOLTCore::aTan2(float x1, float y1, float x2, float y2) { return Atan2(x2 - x1, y1 - y2); }

// Floating remainder of a / b, with the sign of a.
float ZOLTCore::Mod(float a, float b) { return std::fmod(a, b); }
float ZOLTCore::Abs(float v) { return std::fabs(v); }
int ZOLTCore::Abs(int v) { return v < 0 ? (v == INT_MIN ? INT_MAX : -v) : v; }

float ZOLTCore::Dist(float x1, float y1, float x2, float y2) {
    double dx = (double)x1 - x2, dy = (double)y1 - y2;
    return (float)std::sqrt(dx * dx + dy * dy);
}

float ZOLTCore::Pyth(float a, float b) { return (float)std::sqrt((double)a * a + (double)b * b); }

//------------------------------------------------------------------------
// [SECTION] Turning and spirals
//------------------------------------------------------------------------
float ZOLTCore::WhichWayDoIGo(float a, float b) { return WhichWayDoIGo(a, b, 0, 359); }

// Signed turn from a to b on the circular scale lo..hi: positive turns
// up to half the scale, negative beyond it.
// NOTE: the negative branch subtracts hi - lo (not the scale size), so
// 10 -> 350 on 0..359 gives -19, not -20.
float ZOLTCore::WhichWayDoIGo(float a, float b, float lo, float hi) {
    float n = hi - lo + 1;
    float a1 = Mod(a, n);
    if (a1 < 0) a1 += n;
    float b1 = Mod(b, n);
    if (b1 < 0) b1 += n;
    float d = Mod(b1 - a1, n);
    if (d < 0) d += n;
    float o = lo + d;
    if (o > lo + (hi - lo) / 2) return o - (hi - lo);
    return o;
}

namespace {

// Position in the endless spiral of the cell at offset (dx, dy) from the
// centre, off the centre. Ring k (the cells k steps away) holds positions
// (2k - 1)^2 + 1 .. (2k + 1)^2 and is walked right along its top row, down
// its right column, left along its bottom row and up its left column.
long long SpiralIndex(long long dx, long long dy) {
    long long k = std::max(std::llabs(dx), std::llabs(dy));
    long long s = (2 * k - 1) * (2 * k - 1) + 1;
    if (dy == -k && dx > -k) return s + (dx + k - 1);
    if (dx == k) return s + 2 * k + (dy + k - 1);
    if (dy == k) return s + 4 * k + (k - 1 - dx);
    return s + 6 * k + (k - 1 - dy);
}

// Position of the walk's first step outside a w x h grid (w, h >= 1). The
// centre leans up and left on even sizes, so the first ring that does not
// fit is one more than the room above or to the left of the centre.
long long FirstStepOutside(long long w, long long h) {
    long long cx = (w + 1) / 2, cy = (h + 1) / 2;
    long long left = cx - 1, top = cy - 1, right = w - cx, bottom = h - cy;
    long long k = std::min(left, top) + 1;
    long long s = (2 * k - 1) * (2 * k - 1) + 1;
    if (top < k) return s;                          // the top row is outside
    if (right < k) return s + k + right;            // off the right edge
    if (bottom < k) return s + 3 * k + bottom;      // off the bottom edge
    return s + 5 * k + left;                        // off the left edge
}

}  // namespace

// Position of cell (x, y) (from 1) in a clockwise spiral walk that starts
// at the centre and first steps up; 0 for cells the walk never reaches
// before it first leaves the grid.
// NOTE: positions are bounded by INT_MAX: on grids above 46340 x 46340 the
// walk is cut after cell INT_MAX and the cells beyond it yield 0 too. The
// position is computed directly, so the cost does not grow with the grid.
int ZOLTCore::SpiralAt(int x, int y, int w, int h) {
    long long cx = ((long long)w + 1) / 2, cy = ((long long)h + 1) / 2;
    if (x == cx && y == cy) return 1;   // the walk's start, whatever the grid
    if (w < 1 || h < 1 || x < 1 || x > w || y < 1 || y > h) return 0;
    long long index = SpiralIndex(x - cx, y - cy);
    if (index >= FirstStepOutside(w, h) || index > INT_MAX) return 0;
    return (int)index;
}

//------------------------------------------------------------------------
// [SECTION] Collision
//------------------------------------------------------------------------
namespace {

// Clears the contact point to "none".
void NoContact(ZOLTCore* core) {
    core->LastColPointX = -3717;
    core->LastColPointY = -3717;
}

// True when v lies in [lo, hi].
bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

// The edge counts as inside.
int ZOLTCore::Collide_Point_Circle(float px, float py, float cx, float cy, float r) {
    NoContact(this);
    double dx = (double)px - cx, dy = (double)py - cy;
    return (double)r * r >= dx * dx + dy * dy ? 1 : 0;
}

// Touching circles collide.
int ZOLTCore::Collide_Circle_Circle(float x1, float y1, float r1, float x2, float y2, float r2) {
    NoContact(this);
    double dx = (double)x1 - x2, dy = (double)y1 - y2, rr = (double)r1 + r2;
    return rr * rr >= dx * dx + dy * dy ? 1 : 0;
}

// Segment intersection; on a hit the contact point is the crossing.
// Parallel and collinear segments never collide, nor do segments with a
// non-finite end.
int ZOLTCore::Collide_Line_Line(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    NoContact(this);
    // NaN slips through every range test below, and infinities turn into
    // NaN on the way: a segment with a non-finite end never hits.
    const float ends[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    for (float v : ends)
        if (!std::isfinite(v)) return 0;
    double d = ((double)y4 - y3) * ((double)x2 - x1) - ((double)x4 - x3) * ((double)y2 - y1);
    if (d == 0) return 0;
    double ua = (((double)x4 - x3) * ((double)y1 - y3) - ((double)y4 - y3) * ((double)x1 - x3)) / d;
    if (ua < 0 || ua > 1) return 0;
    double ub = (((double)x2 - x1) * ((double)y1 - y3) - ((double)y2 - y1) * ((double)x1 - x3)) / d;
    if (ub < 0 || ub > 1) return 0;
    LastColPointX = (float)(x1 + ua * ((double)x2 - x1));
    LastColPointY = (float)(y1 + ua * ((double)y2 - y1));
    return 1;
}

// Rectangles by centre and size; touching edges count. The contact point
// is left as it was.
int ZOLTCore::Collide_Rect_Rect(float x1, float y1, float w1, float h1, float x2, float y2, float w2, float h2) {
    double l1 = x1 - w1 / 2.0, l2 = x2 - w2 / 2.0, t1 = y1 - h1 / 2.0, t2 = y2 - h2 / 2.0;
    return (l2 + w2 >= l1 && l2 <= l1 + w1 && t2 + h2 >= t1 && t2 <= t1 + h1) ? 1 : 0;
}

// Edge containment: one rectangle has an x edge and a y edge inside the
// other. A cross-shaped overlap (x edges of one inside, y edges of the
// other inside) counts as no collision. The contact point is left as it was.
int ZOLTCore::Collide_Rect_Rect_Complex(float x1, float y1, float w1, float h1, float x2, float y2, float w2, float h2) {
    double l1 = x1 - w1 / 2.0, l2 = x2 - w2 / 2.0, t1 = y1 - h1 / 2.0, t2 = y2 - h2 / 2.0;
    double r1 = l1 + w1, r2 = l2 + w2, b1 = t1 + h1, b2 = t2 + h2;
    bool x2in = Within(l2, l1, r1) || Within(r2, l1, r1);
    bool y2in = Within(t2, t1, b1) || Within(b2, t1, b1);
    if (x2in && y2in) return 1;
    bool x1in = Within(l1, l2, r2) || Within(r1, l2, r2);
    bool y1in = Within(t1, t2, b2) || Within(b1, t2, b2);
    return (x1in && y1in) ? 1 : 0;
}
