// The texture generator: sizes, repeatability, the sky box faces against the
// quads the renderer draws them on, and seamless edges.
#include "TextureGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<unsigned char>;

// Channels are held as int, so two of them can be subtracted and passed to std::abs without
// wrapping.
struct Rgb {
    int r, g, b;
};

// Rows follow one another from row 0 with no padding, so texel (column, row) starts at (row *
// width + column) * bytesPerPixel. The cast on row makes the whole sum run in size_t. Nothing is
// range-checked: callers must keep column and row inside the picture.
Rgb pixelAt(const Pixels& pixels, int width, int column, int row) {
    std::size_t i = (static_cast<std::size_t>(row) * width + column) * bytesPerPixel;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

// Takes the worst channel instead of a sum: (10, 20, 30) against (12, 15, 30) gives 5.
int largestChannelDifference(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The weights add up to 1, so a grey gives back its own channel value and white at 1.0 gives 1.0.
double luminance(const Colour& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// This order ties the tests together: index f here is also used for skyQuads, faceNames, the
// stored digests and the faces built by SkyBox. Reordering one of them means reordering them all.
const SkyFace allFaces[skyFaceCount] = {SkyFace::PosX, SkyFace::PosY, SkyFace::PosZ,
                                        SkyFace::NegX, SkyFace::NegY, SkyFace::NegZ};
const char* const faceNames[skyFaceCount] = {"posX", "posY", "posZ", "negX", "negY", "negZ"};

// The direction test looks up quad corners by comparing s and t with these two for exact equality,
// so a corner holding any other value counts as missing.
constexpr double lo = skyTexLow;
constexpr double hi = skyTexHigh;

// SHA-256 of the bytes, in hex, as sha256sum prints it for the file.
std::string sha256(const Pixels& bytes) {
    static const std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    // The running state. Each block adds its result to it, and the final eight words are the
    // digest.
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    Pixels message = bytes;
    message.push_back(0x80);
    // Zeros go in until 8 bytes are left in the last block for the length. "abc" grows to 4 bytes
    // with the 0x80, then to 56, and ends as one block of 64; a 56-byte input has no room left and
    // spills into a second block.
    while (message.size() % 64 != 56)
        message.push_back(0);
    // Counts the bits of the input alone, without the padding, and widens before multiplying so
    // that a large size cannot overflow a 32-bit size_t.
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8)
        message.push_back(static_cast<unsigned char>(bits >> shift));
    // Valid for n from 1 to 31; with 0 the left shift would be by 32, which is undefined for a
    // 32-bit value.
    auto rotate = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const unsigned char* b = &message[block + 4 * i];
            // Words are put together from bytes by shifting, most significant first, so the digest
            // is the same on little-endian and big-endian machines.
            w[i] = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                   std::uint32_t(b[2]) << 8 | b[3];
        }
        // Each word needs those 2, 7, 15 and 16 places before it, so the table has to be filled in
        // ascending order.
        for (int i = 16; i < 64; ++i)
            w[i] = w[i - 16] + (rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3)) +
                   w[i - 7] + (rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10));
        std::uint32_t a[8];
        // The rounds work on a copy because the state from before this block is still needed for
        // the addition afterwards.
        std::copy(h, h + 8, a);
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 = a[7] +
                                     (rotate(a[4], 6) ^ rotate(a[4], 11) ^ rotate(a[4], 25)) +
                                     ((a[4] & a[5]) ^ (~a[4] & a[6])) + k[i] + w[i];
            const std::uint32_t t2 = (rotate(a[0], 2) ^ rotate(a[0], 13) ^ rotate(a[0], 22)) +
                                     ((a[0] & a[1]) ^ (a[0] & a[2]) ^ (a[1] & a[2]));
            // Moves every word up one place and drops the old a[7], which t1 has already used. The
            // ranges overlap, so the copy must run from the back. Both t1 and t2 have to be
            // computed before this shift; after it a[4] holds the old a[3], which is what t1 is
            // added to.
            std::copy_backward(a, a + 7, a + 8);
            a[4] += t1;
            a[0] = t1 + t2;
        }
        for (int i = 0; i < 8; ++i)
            h[i] += a[i];
    }
    std::string hex;
    // Eight hex digits and the terminating null. The zero padding in the format keeps leading
    // zeros, so the result is always 64 characters long.
    char digits[9];
    for (std::uint32_t word : h) {
        std::snprintf(digits, sizeof digits, "%08x", word);
        hex += digits;
    }
    return hex;
}

// Compares position only. One cube vertex has its own s and t on each face that touches it, so
// those must not take part.
bool sameVertex(const SkyCorner& a, const SkyCorner& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Pairs a border texel with the one behind it, so that the step across an edge can be judged
// against the step within the face.
struct EdgeTexel {
    int column, row;
    int inwardColumn, inwardRow;  // its neighbour one texel into the face
};

// Texel k (0..size-1) of the face's border running from corner `from` to
// corner `to`, counted from `from`.
EdgeTexel edgeTexel(const SkyCorner& from, const SkyCorner& to, int k, int size) {
    // Counts upwards when the coordinate grows from the first corner to the second and downwards
    // otherwise: with size 1024, k = 0 gives texel 0 or texel 1023.
    auto along = [&](double start, double end) { return start < end ? k : size - 1 - k; };
    // Equal s means the edge runs along a column, otherwise along a row. The two corners must be
    // neighbours on the quad; a diagonal pair would fall through to the row case and be read as a
    // border it is not.
    if (from.s == to.s) {
        int column = from.s < 0.5 ? 0 : size - 1;
        int row = along(from.t, to.t);
        // The inward neighbour is column 1 or size - 2, so the face must be at least two texels
        // wide.
        return {column, row, column == 0 ? 1 : size - 2, row};
    }
    int row = from.t < 0.5 ? 0 : size - 1;
    int column = along(from.s, to.s);
    return {column, row, column, row == 0 ? 1 : size - 2};
}

// The six faces are slow enough to make that the suite builds them once.
class SkyBox : public ::testing::Test {
protected:
    // Static because GoogleTest makes a new fixture object for each test. The tests share these
    // faces and must only read them.
    static std::vector<Pixels>* faces;

    // Runs once before the first test of the suite, and TearDownTestSuite once after the last.
    // Faces are pushed in the order of allFaces, which is what lets the tests index them by f.
    static void SetUpTestSuite() {
        faces = new std::vector<Pixels>();
        for (SkyFace face : allFaces) {
            faces->push_back(makeSkyFace(face));
        }
    }
    static void TearDownTestSuite() {
        delete faces;
        // Leaves no dangling pointer between runs; a repeated run sets the suite up again and
        // allocates afresh.
        faces = nullptr;
    }
};
std::vector<Pixels>* SkyBox::faces = nullptr;

TEST(Textures, HaveTheirExactSizesAndRepeatByteForByte) {
    // Written out as numbers, not taken from the generator's constants, so that a change to those
    // constants fails here.
    const std::size_t page = std::size_t(512) * 512 * 3;
    Pixels document = makeDocumentTexture();
    Pixels ground = makeGroundTexture();
    EXPECT_EQ(document.size(), page);
    EXPECT_EQ(ground.size(), page);
    EXPECT_EQ(document, makeDocumentTexture());
    EXPECT_EQ(ground, makeGroundTexture());
}

TEST_F(SkyBox, FacesHaveTheirExactSizesAndRepeatByteForByte) {
    for (int f = 0; f < skyFaceCount; ++f) {
        EXPECT_EQ((*faces)[f].size(), std::size_t(1024) * 1024 * 3) << faceNames[f];
    }
    // After all six, so state left over from earlier faces would show.
    EXPECT_EQ((*faces)[2], makeSkyFace(SkyFace::PosZ));
}

// The files ship in one package for every architecture, so every build
// must make them byte for byte: these are the digests of the files as
// sha256sum prints them. A change to the generator that changes a picture
// changes its digest here, on purpose and once.
TEST_F(SkyBox, EveryFileHasItsStoredDigestOnEveryProcessor) {
    // A known answer for the helper itself: if this fails too, the digest code is at fault and the
    // mismatches below say nothing about the pictures.
    EXPECT_EQ(sha256({'a', 'b', 'c'}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256(makeDocumentTexture()),
              "db60b8a1abf29eac4b10963cbaa3df99ac1b6657fb491ae8e981d9f4555d6b43")
        << "doc.raw";
    EXPECT_EQ(sha256(makeGroundTexture()),
              "a9123abefb51adeaed87dc0034235ce0a65845e79a3f0d35e3a2efaa230f8c2f")
        << "ground.raw";
    // In the order of faceNames.
    const char* const faceDigests[skyFaceCount] = {
        "de8e6e8942ecd442b195616cfc6f8215fcf200732536f5066cc36a633484f1b3",
        "a5b4816622be077781b0aa1ebcedd72d090ee9884c93f5431c1c0e7a12e1e903",
        "4e2673bba0a0ee840af1f4b18882faf1ce4b45d07384bc2e5215c64aa8e6817b",
        "bdcdfb8c0d4bf8d26606a8805147576b0168cb7e7888bbc4a7df1606b1862eb9",
        "995e86cde5dcaf7fdfadb4015acc43793f35f28a2a72afb5663e9f1c288b392f",
        "6cb3773e5780405b17c52aa621acc816de09f4a82bdf1200a412c2e25b83f4d9"};
    for (int f = 0; f < skyFaceCount; ++f)
        EXPECT_EQ(sha256((*faces)[f]), faceDigests[f]) << faceNames[f] << ".raw";
}

TEST(SkyFaceDirection, PointsAtTheDrawnQuadWhereItsTextureCoordinateIs) {
    const int size = skyFaceSize;
    // The four corner texels and one point off both diagonals. Swapping s and t would turn (300,
    // 700) into (700, 300), so a transposed or mirrored face is noticed.
    const int samples[][2] = {
        {0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}, {300, 700}};
    for (int f = 0; f < skyFaceCount; ++f) {
        const SkyCorner* quad = skyQuads[f];
        // Finds a corner by its texture coordinate, so the test does not depend on the order in
        // which a quad lists its corners. A missing one is recorded as a failure and corner 0
        // stands in, which lets the remaining checks run.
        auto cornerAt = [&](double s, double t) {
            for (int i = 0; i < 4; ++i) {
                if (quad[i].s == s && quad[i].t == t) {
                    return quad[i];
                }
            }
            ADD_FAILURE() << "no corner at " << s << ", " << t;
            return quad[0];
        };
        const SkyCorner c00 = cornerAt(lo, lo), c10 = cornerAt(hi, lo);
        const SkyCorner c01 = cornerAt(lo, hi), c11 = cornerAt(hi, hi);
        for (const auto& sample : samples) {
            // Interpolate the corners as GL does, extrapolating past lo..hi.
            double a = ((sample[0] + 0.5) / size - lo) / (hi - lo);
            double b = ((sample[1] + 0.5) / size - lo) / (hi - lo);
            // Bilinear blend of one coordinate; the member pointer selects x, y or z. At a = 0, b
            // = 0 it gives c00 exactly.
            auto blend = [&](float SkyCorner::*axis) {
                return (1 - a) * (1 - b) * c00.*axis + a * (1 - b) * c10.*axis +
                       (1 - a) * b * c01.*axis + a * b * c11.*axis;
            };
            double x = blend(&SkyCorner::x), y = blend(&SkyCorner::y), z = blend(&SkyCorner::z);
            // The blended point lies on the flat quad, at a distance that varies with the texel,
            // so it is scaled to length 1 before being compared with the direction.
            double length = std::sqrt(x * x + y * y + z * z);
            Direction d = skyFaceDirection(allFaces[f], sample[0], sample[1], size);
            EXPECT_NEAR(d.x, x / length, 1e-9)
                << faceNames[f] << " texel " << sample[0] << "," << sample[1];
            EXPECT_NEAR(d.y, y / length, 1e-9)
                << faceNames[f] << " texel " << sample[0] << "," << sample[1];
            EXPECT_NEAR(d.z, z / length, 1e-9)
                << faceNames[f] << " texel " << sample[0] << "," << sample[1];
        }
    }
}

// Along every cube edge the two faces that share it, read through the quads
// as drawn, must show the same colours texel for texel. The texels facing
// each other across an edge are closer together than neighbours within a
// face, so they may differ by little more than those neighbours do: that
// allows for sharp detail such as a skyline crossing the edge, while a face
// turned the wrong way shows other clouds altogether.
TEST_F(SkyBox, FacesMatchAlongEverySharedEdge) {
    const int size = skyFaceSize;
    // In channel levels out of 255.
    const int slack = 3;
    int edges = 0;
    for (int a = 0; a < skyFaceCount; ++a) {
        // Starting at a + 1 visits each pair once: 15 pairs, of which the 3 opposite ones share no
        // edge.
        for (int b = a + 1; b < skyFaceCount; ++b) {
            // Corners of a shared with b, as (index in a, index in b).
            int shared[2][2] = {};
            int count = 0;
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j) {
                    // The test on count keeps the writes inside shared, which has room for two
                    // corners.
                    if (sameVertex(skyQuads[a][i], skyQuads[b][j]) && count < 2) {
                        shared[count][0] = i;
                        shared[count][1] = j;
                        ++count;
                    }
                }
            }
            if (count < 2) {
                continue;
            }
            ++edges;
            const Pixels& faceA = (*faces)[a];
            const Pixels& faceB = (*faces)[b];
            // No excess can be lower than -255, the case of equal colours across the edge and the
            // greatest possible step within a face.
            int worstExcess = -255, worstK = 0, worstDifference = 0;
            for (int k = 0; k < size; ++k) {
                // Both calls start at the same cube vertex and end at the same other one, so k
                // names the same place on the edge in both faces, even if it is a rising column in
                // one and a falling row in the other.
                EdgeTexel ea =
                    edgeTexel(skyQuads[a][shared[0][0]], skyQuads[a][shared[1][0]], k, size);
                EdgeTexel eb =
                    edgeTexel(skyQuads[b][shared[0][1]], skyQuads[b][shared[1][1]], k, size);
                Rgb pa = pixelAt(faceA, size, ea.column, ea.row);
                Rgb pb = pixelAt(faceB, size, eb.column, eb.row);
                int across = largestChannelDifference(pa, pb);
                // The larger of the two inward steps sets the allowance. A difference of 9 across
                // the edge passes beside an inward step of 7, an excess of 2, but fails beside one
                // of 2, an excess of 7.
                int within = std::max(largestChannelDifference(
                                          pa, pixelAt(faceA, size, ea.inwardColumn, ea.inwardRow)),
                                      largestChannelDifference(
                                          pb, pixelAt(faceB, size, eb.inwardColumn, eb.inwardRow)));
                if (across - within > worstExcess) {
                    worstExcess = across - within;
                    worstK = k;
                    worstDifference = across;
                }
            }
            EXPECT_LE(worstExcess, slack) << faceNames[a] << "/" << faceNames[b] << " edge, texel "
                                          << worstK << " differs by " << worstDifference;
        }
    }
    // A cube has 12 edges. Without this count, quads whose corners no longer coincide would skip
    // every comparison and the test would pass having checked nothing.
    EXPECT_EQ(edges, 12);
}

TEST(SkyColour, ShowsSunLandAndASeamlessHorizon) {
    const Direction sun = sunDirection();
    EXPECT_GT(luminance(skyColour(sun.x, sun.y, sun.z)), 0.95);
    // The second direction has the same height but the opposite azimuth, so the difference comes
    // from the sun's side of the sky and not from brightness changing with height.
    EXPECT_GT(luminance(skyColour(sun.x, sun.y, sun.z)),
              luminance(skyColour(-sun.x, sun.y, -sun.z)) + 0.2);

    // Looking down shows land, neither black nor empty sky.
    EXPECT_GT(luminance(skyColour(0, -1, 0)), 0.25);
    double worstJump = 0.0;
    for (int i = 0; i < 720; ++i) {
        // Half-degree steps: 720 of them make the full circle, and i = 180 is a quarter turn.
        double angle = i * 3.14159265358979 / 360.0;
        double x = std::cos(angle), z = std::sin(angle);
        // About 27 degrees below the horizon. The vector is longer than 1 and is passed as it is.
        Colour below = skyColour(x, -0.5, z);
        EXPECT_GT(luminance(below), 0.2) << "azimuth step " << i;
        // More green than blue tells land from a blue sky that merely continues below the horizon.
        EXPECT_GT(below.g, below.b) << "azimuth step " << i;
        // The two directions are less than a tenth of a degree apart, so a larger change in colour
        // between them is a visible line at the horizon.
        Colour above = skyColour(x, 0.0005, z), under = skyColour(x, -0.0005, z);
        worstJump = std::max({worstJump, std::fabs(above.r - under.r), std::fabs(above.g - under.g),
                              std::fabs(above.b - under.b)});
    }
    EXPECT_LT(worstJump, 0.02);
}

// Adds the three channel differences of each row and averages over the rows, so the result can
// reach 765. The tests use it only in ratios, where that scale cancels out.
double meanColumnDifference(const Pixels& pixels, int size, int a, int b) {
    double sum = 0.0;
    for (int row = 0; row < size; ++row) {
        Rgb p = pixelAt(pixels, size, a, row), q = pixelAt(pixels, size, b, row);
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
    return sum / size;
}

double meanRowDifference(const Pixels& pixels, int size, int a, int b) {
    double sum = 0.0;
    for (int column = 0; column < size; ++column) {
        Rgb p = pixelAt(pixels, size, column, a), q = pixelAt(pixels, size, column, b);
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
    return sum / size;
}

TEST(GroundTexture, TilesWithoutASeam) {
    const int size = groundSize;
    const Pixels ground = makeGroundTexture();
    double neighbourColumns = 0.0, neighbourRows = 0.0;
    // There are size - 1 neighbouring pairs, which is why the sums are divided by size - 1. The
    // pair that wraps around is left out, as it is the one under test.
    for (int i = 0; i + 1 < size; ++i) {
        neighbourColumns += meanColumnDifference(ground, size, i, i + 1);
        neighbourRows += meanRowDifference(ground, size, i, i + 1);
    }
    neighbourColumns /= size - 1;
    neighbourRows /= size - 1;
    // When the texture repeats, the last column lies beside column 0, so that step may be at most
    // half as large again as an ordinary one.
    EXPECT_LE(meanColumnDifference(ground, size, size - 1, 0), 1.5 * neighbourColumns);
    EXPECT_LE(meanRowDifference(ground, size, size - 1, 0), 1.5 * neighbourRows);
    // Only a texture that changes gradually makes the comparison above mean
    // anything: far-apart columns must differ much more than neighbours.
    EXPECT_GT(meanColumnDifference(ground, size, 0, size / 2), 3.0 * neighbourColumns);
    EXPECT_GT(meanRowDifference(ground, size, 0, size / 2), 3.0 * neighbourRows);
}

TEST(DocumentTexture, HasItsTitleBarAtTheTopRows) {
    const int size = documentSize;
    const Pixels page = makeDocumentTexture();
    int barRows = 0, lowestBarRow = -1;
    for (int row = 0; row < size; ++row) {
        int coloured = 0;
        for (int column = 0; column < size; ++column) {
            Rgb p = pixelAt(page, size, column, row);
            // The spread between the strongest and weakest channel measures colour: (30, 60, 140)
            // gives 110 and counts, while any grey gives 0. The comparison adds 1 or 0.
            coloured += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 80;
        }
        // A row belongs to the bar when at least half of its pixels are coloured, so small
        // coloured marks do not count.
        if (coloured * 2 >= size) {
            ++barRows;
            // Rows are visited downwards, so this ends as the last bar row. A single such row
            // further down the page is enough to fail the limit below, as is a page stored upside
            // down.
            lowestBarRow = row;
        }
    }
    EXPECT_GE(barRows, 10);
    EXPECT_LT(lowestBarRow, size / 5);
}

// Lines of text start at one left margin and end raggedly: a page mirrored
// left to right would have it the other way round.
TEST(DocumentTexture, TextLinesShareTheLeftMarginAndEndRaggedly) {
    const int size = documentSize;
    const Pixels page = makeDocumentTexture();
    std::vector<int> lefts, rights;
    for (int row = 0; row < size; ++row) {
        int left = -1, right = -1;
        for (int column = 0; column < size; ++column) {
            Rgb p = pixelAt(page, size, column, row);
            // Dark means that even the brightest channel is below 90, so a strong colour with one
            // bright channel is not taken for text.
            if (std::max({p.r, p.g, p.b}) < 90) {
                // The first dark column is kept, while right is overwritten until the last one.
                left = left < 0 ? column : left;
                right = column;
            }
        }
        // Rows without dark pixels add nothing, so the gaps between lines do not disturb the
        // margins.
        if (left >= 0) {
            lefts.push_back(left);
            rights.push_back(right);
        }
    }
    // Counts pixel rows, not lines of text. It has to be an ASSERT: with empty vectors the code
    // below would dereference the end iterator.
    ASSERT_GE(lefts.size(), 100u);
    // Smallest equal to largest means every row starts at the same column; one stray dark pixel to
    // the left would fail it.
    EXPECT_EQ(*std::min_element(lefts.begin(), lefts.end()),
              *std::max_element(lefts.begin(), lefts.end()));
    EXPECT_GE(*std::max_element(rights.begin(), rights.end()) -
                  *std::min_element(rights.begin(), rights.end()),
              40);
}

TEST(WriteRawFile, WritesTheBytesOrReportsFailure) {
    // Includes zero and values above 127, which would expose writing that stops at a null or
    // alters high bytes.
    const Pixels bytes = {0, 1, 2, 253, 254, 255};
    // Under the build tree, where a failed run leaves it.
    const std::string path = VARNHOLT_TEST_TMP_DIR "/texgen_write_test.raw";
    ASSERT_TRUE(writeRawFile(path, bytes));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    Pixels back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, bytes);
    std::remove(path.c_str());

    // The folder does not exist, so the writer must return false; creating the folder or throwing
    // would fail the test.
    EXPECT_FALSE(writeRawFile(VARNHOLT_TEST_TMP_DIR "/no-such-folder/x.raw", bytes));
}

}  // namespace
