// The texture generator: the document page, the tiling ground and the sky
// box faces, each painted procedurally from a few noise functions.
#include "TextureGenerator.h"

#include "app/SunDirection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#if defined(__i386__) && !defined(__SSE2_MATH__)
#include <fpu_control.h>
#endif

namespace {

// ---------------------------------------------------------------------------
// The same bytes on every processor
//
// The textures ship in one package for every architecture, so the bytes must
// not depend on the processor. Every step here is an IEEE double operation
// that rounds exactly (+, -, *, /, sqrt; the build turns contraction into
// fused multiply-adds off), and the few functions a library would give
// differently from one processor or library build to the next are our own,
// made of those operations.

// The x87 unit of 32-bit x86 keeps 64 significant bits in its registers, so
// a sum would round twice, or not at all until it is stored. Set to round
// every result to a double's 53 bits, it gives what other processors give.
// The range of the exponent stays wider, which never shows here: no value
// comes near overflow, and exponential() below stops short of the
// subnormals.
class DoubleRounding {
public:
#if defined(__i386__) && !defined(__SSE2_MATH__)
    DoubleRounding() {
        _FPU_GETCW(saved);
        fpu_control_t rounding = (saved & ~_FPU_EXTENDED) | _FPU_DOUBLE;
        _FPU_SETCW(rounding);
    }
    ~DoubleRounding() { _FPU_SETCW(saved); }

private:
    fpu_control_t saved;
#else
    // Elsewhere nothing to set; declared so that a guard is no unused variable.
    DoubleRounding() {}
#endif
};

// std::floor is a library call on baseline x86-64; this runs millions of times.
int floorToInt(double v) {
    int i = static_cast<int>(v);
    return v < i ? i - 1 : i;
}

const double ln2High = 6.93147180369123816490e-01;  // ln 2 in its upper 32 bits
const double ln2Low = 1.90821492927058770002e-10;   // and the rest
const double ln2 = ln2High + ln2Low;

// e^x to a few units in the last place. x = k ln 2 + r with |r| <= ln 2 / 2,
// and e^r from its series; scaling by 2^k is exact. Below -700 the value is
// taken as 0, where every use of it here is nothing anyway.
double exponential(double x) {
    if (x < -700.0)
        return 0.0;
    const int k = floorToInt(x / ln2 + 0.5);
    const double r = (x - k * ln2High) - k * ln2Low;
    double sum = 1.0;
    for (int n = 17; n >= 1; --n)
        sum = 1.0 + sum * r / n;
    return std::ldexp(sum, k);
}

// ln x for x > 0: x = m 2^e with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh((m - 1) / (m + 1)) from its series.
double logarithm(double x) {
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double f = (m - 1.0) / (m + 1.0), f2 = f * f;
    double sum = 0.0;
    for (int n = 23; n >= 1; n -= 2)
        sum = 1.0 / n + f2 * sum;
    return e * ln2High + (e * ln2Low + 2.0 * f * sum);
}

// x^p for x >= 0 and p > 0.
double power(double x, double p) { return x > 0.0 ? exponential(p * logarithm(x)) : 0.0; }

// ---------------------------------------------------------------------------
// Small deterministic building blocks

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

double smoothstep(double edge0, double edge1, double v) {
    double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

double mix(double a, double b, double t) { return a + (b - a) * t; }

Colour mix(const Colour& a, const Colour& b, double t) {
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

Colour scale(const Colour& c, double f) { return {c.r * f, c.g * f, c.b * f}; }

Colour add(const Colour& a, const Colour& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

unsigned char toByte(double v) { return static_cast<unsigned char>(clamp01(v) * 255.0 + 0.5); }

void putPixel(std::vector<unsigned char>& pixels, std::size_t index, const Colour& c) {
    pixels[index * bytesPerPixel + 0] = toByte(c.r);
    pixels[index * bytesPerPixel + 1] = toByte(c.g);
    pixels[index * bytesPerPixel + 2] = toByte(c.b);
}

std::uint32_t hashLattice(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x8da6b343u) ^
                      (static_cast<std::uint32_t>(y) * 0xd8163841u) ^
                      (static_cast<std::uint32_t>(z) * 0xcb1ab31fu);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    return h ^ (h >> 15);
}

// Fixed-seed generator for layout decisions; never seeded from outside.
struct Random {
    std::uint64_t state = 0x9e3779b97f4a7c15ull;

    std::uint32_t next() {
        state += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }
    double unit() { return next() / 4294967296.0; }
    int range(int lo, int hi) { return lo + static_cast<int>(unit() * (hi - lo + 1)); }
};

double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// Twelve cube-edge gradients, four repeated so a 4-bit index picks one evenly
// enough.
// clang-format off
const double gradients3[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};

double gradientDot(std::uint32_t h, double x, double y, double z) {
    const double* g = gradients3[h & 15u];
    return g[0] * x + g[1] * y + g[2] * z;
}

// Gradient noise, roughly -1..1.
double noise3(double x, double y, double z, std::uint32_t seed) {
    std::int32_t ix = floorToInt(x), iy = floorToInt(y), iz = floorToInt(z);
    x -= ix;
    y -= iy;
    z -= iz;
    double u = fade(x), v = fade(y), w = fade(z);
    double c000 = gradientDot(hashLattice(ix, iy, iz, seed), x, y, z);
    double c100 = gradientDot(hashLattice(ix + 1, iy, iz, seed), x - 1, y, z);
    double c010 = gradientDot(hashLattice(ix, iy + 1, iz, seed), x, y - 1, z);
    double c110 = gradientDot(hashLattice(ix + 1, iy + 1, iz, seed), x - 1, y - 1, z);
    double c001 = gradientDot(hashLattice(ix, iy, iz + 1, seed), x, y, z - 1);
    double c101 = gradientDot(hashLattice(ix + 1, iy, iz + 1, seed), x - 1, y, z - 1);
    double c011 = gradientDot(hashLattice(ix, iy + 1, iz + 1, seed), x, y - 1, z - 1);
    double c111 = gradientDot(hashLattice(ix + 1, iy + 1, iz + 1, seed), x - 1, y - 1, z - 1);
    double x00 = mix(c000, c100, u), x10 = mix(c010, c110, u);
    double x01 = mix(c001, c101, u), x11 = mix(c011, c111, u);
    return mix(mix(x00, x10, v), mix(x01, x11, v), w);
}

// Octaves are offset from each other so their lattices do not line up.
double fractal3(double x, double y, double z, int octaves, std::uint32_t seed) {
    double sum = 0.0, amplitude = 0.5, norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * noise3(x, y, z, seed + static_cast<std::uint32_t>(i) * 101u);
        norm += amplitude;
        x = x * 2.03 + 17.1;
        y = y * 2.03 + 5.7;
        z = z * 2.03 + 11.3;
        amplitude *= 0.5;
    }
    return sum / norm;
}

const double gradients2[8][2] = {{1, 0},          {-1, 0},         {0, 1},
                                 {0, -1},         {0.707, 0.707},  {-0.707, 0.707},
                                 {0.707, -0.707}, {-0.707, -0.707}};

int wrap(int i, int period) {
    int m = i % period;
    return m < 0 ? m + period : m;
}

// Gradient noise whose lattice repeats every `period` cells, so a texture
// spanning whole periods tiles.
double periodicNoise2(double x, double y, int period, std::uint32_t seed) {
    int ix = floorToInt(x), iy = floorToInt(y);
    x -= ix;
    y -= iy;
    int x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
    int y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
    auto corner = [&](int cx, int cy, double ox, double oy) {
        const double* g = gradients2[hashLattice(cx, cy, 0, seed) & 7u];
        return g[0] * ox + g[1] * oy;
    };
    double u = fade(x), v = fade(y);
    double a = mix(corner(x0, y0, x, y), corner(x1, y0, x - 1, y), u);
    double b = mix(corner(x0, y1, x, y - 1), corner(x1, y1, x - 1, y - 1), u);
    return mix(a, b, v) * 1.4;
}

// (u, v) in 0..1 across the tile; the first octave has basePeriod cells.
double periodicFractal2(double u, double v, int basePeriod, int octaves, std::uint32_t seed) {
    double sum = 0.0, amplitude = 0.5, norm = 0.0;
    int period = basePeriod;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * periodicNoise2(u * period, v * period, period,
                                          seed + static_cast<std::uint32_t>(i) * 131u);
        norm += amplitude;
        period *= 2;
        amplitude *= 0.5;
    }
    return sum / norm;
}

// ---------------------------------------------------------------------------
// Document page

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    Image(int w, int h, const Colour& background)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * bytesPerPixel) {
        fillRect(0, 0, w, h, background);
    }

    // Half-open [x0, x1) x [y0, y1), clipped to the image.
    void fillRect(int x0, int y0, int x1, int y1, const Colour& c) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width);
        y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                putPixel(pixels, static_cast<std::size_t>(y) * width + x, c);
            }
        }
    }
};
// clang-format on

struct WordStyle {
    int height = 0;
    int minLength = 0;
    int maxLength = 0;
    int gap = 0;
    Colour colour;
};

// Words go on until the next one would pass xLimit, which leaves the right
// edge ragged. Returns where the line ended.
int drawWords(Image& image, Random& random, int x, int xLimit, int y, const WordStyle& style) {
    int end = x;
    for (;;) {
        // Short words are the common ones.
        double u = random.unit();
        int length =
            style.minLength + static_cast<int>(power(u, 1.6) * (style.maxLength - style.minLength));
        if (x + length > xLimit) {
            break;
        }
        image.fillRect(x, y, x + length, y + style.height, style.colour);
        end = x + length;
        x = end + style.gap;
    }
    return end;
}

const Colour paper{0.975, 0.970, 0.950};
const Colour pageEdge{0.78, 0.78, 0.76};
const Colour titleBlue{0.14, 0.31, 0.60};
const Colour accentOrange{0.95, 0.58, 0.14};
const Colour white{1.0, 1.0, 1.0};
const Colour ink{0.13, 0.13, 0.16};
const Colour bodyInk{0.20, 0.20, 0.23};
const Colour softInk{0.50, 0.50, 0.53};
const Colour ruleGrey{0.70, 0.70, 0.70};

struct Box {
    int x0, y0, x1, y1;
};

void drawFigure(Image& image, Random& random, const Box& box) {
    image.fillRect(box.x0, box.y0, box.x1, box.y1, softInk);
    image.fillRect(box.x0 + 1, box.y0 + 1, box.x1 - 1, box.y1 - 1, Colour{0.91, 0.94, 0.98});
    // A small bar chart: baseline, then bars in two alternating tones.
    const int baseY = box.y1 - 14;
    const int left = box.x0 + 14, right = box.x1 - 14;
    image.fillRect(left, box.y0 + 12, left + 1, baseY + 1, softInk);
    image.fillRect(left, baseY, right, baseY + 1, softInk);
    const Colour barColours[2] = {Colour{0.30, 0.52, 0.82}, accentOrange};
    const int bars = 6;
    const int slot = (right - left - 8) / bars;
    for (int i = 0; i < bars; ++i) {
        int top = baseY - random.range(18, baseY - box.y0 - 22);
        int x0 = left + 8 + i * slot;
        image.fillRect(x0, top, x0 + slot - 8, baseY, barColours[i % 2]);
    }
}

}  // namespace

std::vector<unsigned char> makeDocumentTexture() {
    const DoubleRounding rounding;
    const int size = documentSize;
    Image page(size, size, paper);
    Random random;

    // A thin frame so the page reads as a sheet against a light background.
    page.fillRect(0, 0, size, 2, pageEdge);
    page.fillRect(0, size - 2, size, size, pageEdge);
    page.fillRect(0, 0, 2, size, pageEdge);
    page.fillRect(size - 2, 0, size, size, pageEdge);

    const int left = 40;
    const int right = size - 40;

    // Title bar with a title and a small logo block.
    page.fillRect(left, 28, right, 72, titleBlue);
    drawWords(page, random, left + 14, left + 280, 43, WordStyle{14, 28, 70, 10, white});
    page.fillRect(right - 46, 36, right - 14, 64, accentOrange);

    // Heading, a byline and a rule under them.
    drawWords(page, random, left, left + 250, 88, WordStyle{9, 30, 72, 9, ink});
    drawWords(page, random, left, left + 150, 105, WordStyle{4, 14, 34, 6, softInk});
    page.fillRect(left, 118, right, 119, ruleGrey);

    // A figure on the right; the text beside it wraps short of it.
    const Box figure{304, 176, right, 292};
    drawFigure(page, random, figure);
    drawWords(page, random, figure.x0, figure.x1, figure.y1 + 8, WordStyle{4, 10, 30, 5, softInk});
    drawWords(page, random, figure.x0, figure.x1 - 70, figure.y1 + 17,
              WordStyle{4, 10, 30, 5, softInk});
    const int besideFigureTop = figure.y0 - 8;
    const int besideFigureBottom = figure.y1 + 24;

    const WordStyle body{5, 10, 46, 5, bodyInk};
    const int pitch = 12;
    const int bottom = size - 44;
    const int subheadingY = 350;
    bool subheadingDone = false;
    int y = 132;
    while (y + pitch <= bottom) {
        if (!subheadingDone && y >= subheadingY - 20) {
            drawWords(page, random, left, left + 170, y + 4, WordStyle{7, 24, 56, 8, ink});
            y += 22;
            subheadingDone = true;
            continue;
        }
        int lines = random.range(3, 6);
        for (int i = 0; i < lines && y + pitch <= bottom; ++i) {
            bool besideFigure = y + body.height > besideFigureTop && y < besideFigureBottom;
            int limit = besideFigure ? figure.x0 - 14 : right;
            // A paragraph's last line stops well short of the margin.
            if (i == lines - 1) {
                limit = left + static_cast<int>((limit - left) * (0.3 + 0.45 * random.unit()));
            }
            drawWords(page, random, left, limit, y, body);
            y += pitch;
        }
        y += 8;
    }

    // Footer rule and page number.
    page.fillRect(left, size - 30, right, size - 29, ruleGrey);
    page.fillRect(size / 2 - 6, size - 22, size / 2 + 6, size - 17, softInk);
    return page.pixels;
}

std::vector<unsigned char> makeGroundTexture() {
    const DoubleRounding rounding;
    const int size = groundSize;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * bytesPerPixel);
    const Colour lushGrass{0.31, 0.42, 0.19};
    const Colour dryGrass{0.44, 0.47, 0.25};
    const Colour earth{0.44, 0.37, 0.25};
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            double u = (column + 0.5) / size;
            double v = (row + 0.5) / size;
            double meadow = periodicFractal2(u, v, 4, 5, 11u);
            double patches = periodicFractal2(u, v, 6, 4, 23u);
            double grain = periodicNoise2(u * 96, v * 96, 96, 37u) * 0.5 +
                           periodicNoise2(u * 224, v * 224, 224, 41u) * 0.5;
            Colour c = mix(lushGrass, dryGrass, smoothstep(-0.4, 0.5, meadow));
            c = mix(c, earth, 0.8 * smoothstep(0.12, 0.38, patches));
            c = scale(c, 1.0 + 0.06 * grain + 0.05 * meadow);
            putPixel(pixels, static_cast<std::size_t>(row) * size + column, c);
        }
    }
    return pixels;
}

// ---------------------------------------------------------------------------
// Sky

namespace {

// position(s, t) = origin + s * alongS + t * alongT over the face's plane.
struct FaceMapping {
    Direction origin;
    Direction alongS;
    Direction alongT;
};

// Solves the affine map through three of the corners; the fourth lies on the
// same plane for any rectangle, so it adds nothing.
FaceMapping faceMapping(SkyFace face) {
    // In double precision: the table's float differences would round.
    struct Corner {
        double s, t, x, y, z;
    } c[3];
    for (int i = 0; i < 3; ++i) {
        const SkyCorner& k = skyQuads[static_cast<int>(face)][i];
        c[i] = {k.s, k.t, k.x, k.y, k.z};
    }
    // Rows (s_i, t_i, 1) for i = 0..2; Cramer's rule per coordinate.
    double det = c[0].s * (c[1].t - c[2].t) - c[0].t * (c[1].s - c[2].s) +
                 (c[1].s * c[2].t - c[2].s * c[1].t);
    auto solve = [&](double p0, double p1, double p2, double& a, double& b, double& k) {
        a = (p0 * (c[1].t - c[2].t) - c[0].t * (p1 - p2) + (p1 * c[2].t - p2 * c[1].t)) / det;
        b = (c[0].s * (p1 - p2) - p0 * (c[1].s - c[2].s) + (c[1].s * p2 - c[2].s * p1)) / det;
        k = (c[0].s * (c[1].t * p2 - c[2].t * p1) - c[0].t * (c[1].s * p2 - c[2].s * p1) +
             p0 * (c[1].s * c[2].t - c[2].s * c[1].t)) /
            det;
    };
    FaceMapping m;
    solve(c[0].x, c[1].x, c[2].x, m.alongS.x, m.alongT.x, m.origin.x);
    solve(c[0].y, c[1].y, c[2].y, m.alongS.y, m.alongT.y, m.origin.y);
    solve(c[0].z, c[1].z, c[2].z, m.alongS.z, m.alongT.z, m.origin.z);
    return m;
}

Direction mappedDirection(const FaceMapping& m, int column, int row, int size) {
    double s = (column + 0.5) / size;
    double t = (row + 0.5) / size;
    double x = m.origin.x + s * m.alongS.x + t * m.alongT.x;
    double y = m.origin.y + s * m.alongS.y + t * m.alongT.y;
    double z = m.origin.z + s * m.alongS.z + t * m.alongT.z;
    double length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

const Colour zenithBlue{0.17, 0.36, 0.71};
const Colour horizonBlue{0.72, 0.82, 0.93};
const Colour sunWarm{1.0, 0.86, 0.62};
const Colour sunDisc{1.0, 1.0, 0.97};
const Colour cloudLit{0.99, 0.99, 0.99};
const Colour cloudShade{0.70, 0.74, 0.80};
const Colour hillTone{0.34, 0.42, 0.42};
const double hillFootHaze = 0.38;
const Colour fieldGreen{0.39, 0.44, 0.35};
const Colour fieldDry{0.49, 0.48, 0.41};

// How much the sun brightens the sky at an angle whose cosine is sunCos: a
// broad glow, a tighter halo and the bright rim of the disc. exp(-n (1 - c))
// stands in for c^n, which it matches near the sun and costs less.
double sunGlow(double sunCos) {
    double toward = std::max(sunCos, 0.0);
    double t2 = toward * toward;
    double away = 1.0 - toward;
    return 0.16 * t2 * t2 * t2 + 0.30 * exponential(-90.0 * away) +
           0.45 * exponential(-1200.0 * away);
}

// Sky without clouds at an elevation (sine, clamped to the upper half) with
// the sun's glow added. At elevation 0 this is the haze the land fades into.
Colour clearSky(double elevation, double glow) {
    Colour c = mix(horizonBlue, zenithBlue, power(std::max(elevation, 0.0), 0.55));
    return add(c, scale(sunWarm, glow));
}

// Two ranges of distant hills: a low near one, which always rises a little so
// that the fields below the horizon meet land, and a taller far one behind it.
struct Skyline {
    double nearTop = 0.0;
    double farTop = 0.0;
};

// Highest a skyline can reach; above it no texel needs the land at all.
const double skylineCeiling = 0.1;

Skyline skylineAt(const Direction& d) {
    double horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    if (horizontal < 1e-6) {
        return {};
    }
    double hx = d.x / horizontal, hz = d.z / horizontal;
    double nearRidge = fractal3(hx * 4.0, 0.0, hz * 4.0, 5, 301u);
    double farRidge = fractal3(hx * 2.2, 1.7, hz * 2.2, 5, 307u);
    Skyline s;
    s.nearTop = 0.006 + 0.028 * smoothstep(-0.25, 0.45, nearRidge);
    s.farTop = 0.012 + 0.07 * smoothstep(-0.2, 0.6, farRidge) + 0.006 * nearRidge;
    return s;
}

// Distant hills over the sky colour `sky`, for directions at or above the
// horizon; the further away the land, the more it takes on the haze.
Colour hills(const Direction& d, const Colour& haze, const Colour& sky) {
    const Skyline skyline = skylineAt(d);
    // Half a texel of softening at the skylines so they survive filtering.
    const double edge = 0.0015;
    Colour colour = sky;
    if (d.y < skyline.farTop + edge) {
        double up = clamp01(d.y / skyline.farTop);
        Colour far = mix(hillTone, haze, 0.58 + 0.17 * up);
        colour = mix(far, colour, smoothstep(skyline.farTop - edge, skyline.farTop + edge, d.y));
    }
    if (d.y < skyline.nearTop + edge) {
        double up = clamp01(d.y / skyline.nearTop);
        Colour near = mix(hillTone, haze, hillFootHaze + 0.15 * up);
        colour = mix(near, colour, smoothstep(skyline.nearTop - edge, skyline.nearTop + edge, d.y));
    }
    return colour;
}

// Fields on the ground plane below the horizon: their pattern shrinks with
// distance and fades into the foot of the near hills, which is the colour
// hills() gives at the horizon, so the two meet without a line.
Colour fields(const Direction& d, const Colour& haze) {
    double depth = -d.y + 0.06;
    double fx = d.x / depth * 1.5, fz = d.z / depth * 1.5;
    double pattern = fractal3(fx, fz, 0.5, 3, 331u);
    Colour ground = mix(fieldGreen, fieldDry, smoothstep(-0.3, 0.35, pattern));
    ground = scale(ground, 0.95 + 0.1 * noise3(fx * 6.0, fz * 6.0, 2.5, 337u));
    Colour foot = mix(hillTone, haze, hillFootHaze);
    return mix(ground, foot, exponential(std::min(d.y, 0.0) * 7.0));
}

// Cloud cover 0..1 and how dense the cloud is there, from a cloud layer
// projected onto a plane above the eye.
void cloudLayer(const Direction& d, double& cover, double& density) {
    double lift = d.y + 0.12;
    double px = d.x / lift * 1.8, pz = d.z / lift * 1.8;
    double n = fractal3(px, pz, d.y * 2.0, 5, 401u);
    double low = noise3(px * 0.35, pz * 0.35, 7.5, 409u);
    double threshold = 0.02 - 0.25 * low;
    cover = smoothstep(threshold, threshold + 0.32, n);
    density = smoothstep(threshold + 0.1, threshold + 0.5, n);
}

}  // namespace

Direction sunDirection() {
    const DoubleRounding rounding;
    const double x = sunDirectionX, y = sunDirectionY, z = sunDirectionZ;
    double length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

Colour skyColour(double dx, double dy, double dz) {
    const DoubleRounding rounding;
    double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > 0.0)) {
        return horizonBlue;
    }
    const Direction d{dx / length, dy / length, dz / length};
    const Direction sun = sunDirection();
    double sunCos = d.x * sun.x + d.y * sun.y + d.z * sun.z;

    double glow = sunGlow(sunCos);
    Colour haze = clearSky(0.0, glow);
    Colour colour = clearSky(d.y, glow);
    // The sun disc, with an edge soft enough to survive filtering.
    colour = mix(colour, sunDisc, smoothstep(0.99955, 0.99975, sunCos));

    if (d.y > 0.0) {
        double cover = 0.0, density = 0.0;
        cloudLayer(d, cover, density);
        // Clouds near the sun are lit through; elsewhere their cores go grey.
        double toward = std::max(sunCos, 0.0);
        double toward4 = toward * toward * toward * toward;
        Colour cloud = mix(cloudLit, cloudShade, density * (1.0 - 0.6 * toward4));
        cloud = add(cloud, scale(sunWarm, 0.12 * toward4 * toward4 * toward4));
        // Far clouds thin into the haze.
        cloud = mix(cloud, haze, smoothstep(0.25, 0.0, d.y) * 0.7);
        colour = mix(colour, cloud, cover * 0.9 * smoothstep(0.0, 0.08, d.y));
    }

    if (d.y < 0.0) {
        colour = fields(d, haze);
    } else if (d.y < skylineCeiling) {
        colour = hills(d, haze, colour);
    }
    return colour;
}

Direction skyFaceDirection(SkyFace face, int column, int row, int size) {
    const DoubleRounding rounding;
    return mappedDirection(faceMapping(face), column, row, size);
}

std::vector<unsigned char> makeSkyFace(SkyFace face, int size) {
    const DoubleRounding rounding;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * bytesPerPixel);
    const FaceMapping mapping = faceMapping(face);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            Direction d = mappedDirection(mapping, column, row, size);
            putPixel(pixels, static_cast<std::size_t>(row) * size + column,
                     skyColour(d.x, d.y, d.z));
        }
    }
    return pixels;
}

bool writeRawFile(const std::string& path, const std::vector<unsigned char>& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    // A failed close can mean the data never reached the disk.
    bool closed = std::fclose(file) == 0;
    return written && closed;
}
