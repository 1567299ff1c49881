// varnholt-icongen [output-folder]: writes the desktop icon into the folder
// (default: the current one): varnholt-world.svg and the raster sizes
// varnholt-world-64.png and varnholt-world-256.png. Silent on success.
//
// The icon is the world's own look: rows of pale pages standing on the ground
// in perspective under a sky gradient, one of them selected in red. One scene
// description feeds both the SVG and the PNG rasteriser, so the sizes agree.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Layout in icon units: (0, 0) top left, (1, 1) bottom right.
const double cornerRadius = 0.16;
const double horizonY = 0.42;
const double focalLength = 1.0;    // icon units per scene unit at distance 1
const double eyeHeight = 1.5;      // above the ground, scene units
const double pageSize = 0.6;       // edge of a page, scene units
const double pageLift = 0.1;       // gap between page and ground
const double headerShare = 0.2;    // the page's blue title band, part of its height
const double rimShare = 0.03;      // grey page edge, part of the page's edge
const double minimumRim = 0.003;   // about a pixel at 256
const double shadowDepth = 0.1;    // shadow on the ground, either side of the foot
const double shadowOpacity = 0.35;
const double columnSpacing = 2.0;
const int columnReach = 12;        // columns either side of the centre one
const double nearestRow = 3.6;     // distance of the front row
const double rowSpacing = 2.0;
const int rowCount = 14;
const int selectedRow = 1;         // counted from the front
const int selectedColumn = -1;     // counted from the centre, left negative

const int svgSize = 256;
const int pngSizes[] = {64, 256};
const int samplesPerAxis = 4;      // supersampling for smooth raster edges

struct Colour {
    double r, g, b;
};

const Colour skyTop = {0.16, 0.36, 0.70};
const Colour skyHorizon = {0.72, 0.82, 0.93};
const Colour groundHorizon = {0.52, 0.60, 0.40};
const Colour groundBottom = {0.24, 0.40, 0.16};
const Colour pageColour = {0.95, 0.96, 0.98};
const Colour headerColour = {0.20, 0.36, 0.68};
const Colour selectionRed = {1.0, 0.0, 0.0};
const Colour rimColour = {0.55, 0.58, 0.62};
const Colour shadowColour = {0.08, 0.14, 0.04};

struct Box {
    double x0, y0, x1, y1;
    Colour colour;
    double opacity;
};

Colour mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Kept inside the square and above the rounded bottom corners, so the SVG
// needs no clip path (some icon renderers ignore one).
void addBox(std::vector<Box>& boxes, double x0, double y0, double x1, double y1,
            const Colour& colour, double opacity) {
    boxes.push_back({std::max(0.0, x0), y0, std::min(1.0, x1),
                     std::min(y1, 1.0 - cornerRadius), colour, opacity});
}

// The pages as boxes in drawing order, farthest first. A selected page is
// drawn half-way between its colour and red, as the world draws a selection.
std::vector<Box> sceneBoxes() {
    std::vector<Box> boxes;
    for (int row = rowCount - 1; row >= 0; --row) {
        const double depth = nearestRow + row * rowSpacing;
        const double scale = focalLength / depth;
        const double contact = horizonY + eyeHeight * scale;
        const double bottom = horizonY + (eyeHeight - pageLift) * scale;
        const double edge = pageSize * scale;
        const double top = bottom - edge;
        const double header = top + edge * headerShare;
        const double rim = std::max(minimumRim, edge * rimShare);
        // Odd rows sit half a column over, so the rows do not line up in lanes.
        const double shift = (row % 2) * columnSpacing * 0.5;
        for (int column = -columnReach; column <= columnReach; ++column) {
            const double centre = 0.5 + (column * columnSpacing + shift) * scale;
            const double half = edge * 0.5;
            if (centre + half < 0.0 || centre - half > 1.0) {
                continue;
            }
            const bool selected = row == selectedRow && column == selectedColumn;
            const double tint = selected ? 0.5 : 0.0;
            addBox(boxes, centre - half * 1.2, contact - edge * shadowDepth,
                   centre + half * 1.2, contact + edge * shadowDepth, shadowColour, shadowOpacity);
            addBox(boxes, centre - half - rim, top - rim, centre + half + rim, bottom + rim,
                   rimColour, 1.0);
            addBox(boxes, centre - half, top, centre + half, bottom,
                   mix(pageColour, selectionRed, tint), 1.0);
            addBox(boxes, centre - half, top, centre + half, header,
                   mix(headerColour, selectionRed, tint), 1.0);
        }
    }
    return boxes;
}

Colour backgroundAt(double y) {
    if (y < horizonY) {
        return mix(skyTop, skyHorizon, y / horizonY);
    }
    return mix(groundHorizon, groundBottom, (y - horizonY) / (1.0 - horizonY));
}

bool insideRoundedSquare(double x, double y) {
    const double cx = std::min(std::max(x, cornerRadius), 1.0 - cornerRadius);
    const double cy = std::min(std::max(y, cornerRadius), 1.0 - cornerRadius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= cornerRadius * cornerRadius;
}

unsigned char toByte(double v) {
    return static_cast<unsigned char>(std::min(1.0, std::max(0.0, v)) * 255.0 + 0.5);
}

// ---------------------------------------------------------------------------
// SVG

std::string svgColour(const Colour& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", toByte(c.r), toByte(c.g), toByte(c.b));
    return text;
}

std::string svgNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v * svgSize);
    return text;
}

std::string makeSvg(const std::vector<Box>& boxes) {
    const std::string size = std::to_string(svgSize);
    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size +
           "\" viewBox=\"0 0 " + size + " " + size + "\">\n";
    svg += "  <title>Varnholt World</title>\n";
    svg += "  <defs>\n";
    // Gradients in user space: object bounding box units on paths are where
    // simple renderers go wrong.
    svg += "    <linearGradient id=\"sky\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"" +
           svgNumber(horizonY) + "\">\n";
    svg += "      <stop offset=\"0\" stop-color=\"" + svgColour(skyTop) + "\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"" + svgColour(skyHorizon) + "\"/>\n";
    svg += "    </linearGradient>\n";
    svg += "    <linearGradient id=\"ground\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" +
           svgNumber(horizonY) + "\" x2=\"0\" y2=\"" + size + "\">\n";
    svg += "      <stop offset=\"0\" stop-color=\"" + svgColour(groundHorizon) + "\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"" + svgColour(groundBottom) + "\"/>\n";
    svg += "    </linearGradient>\n";
    svg += "  </defs>\n";
    // The rounded frame is built into the two background shapes rather than
    // a clip path, which some icon renderers ignore.
    const std::string r = svgNumber(cornerRadius);
    const std::string h = svgNumber(horizonY);
    const std::string far = svgNumber(1.0 - cornerRadius);
    svg += "  <path fill=\"url(#sky)\" d=\"M0," + r + " A" + r + "," + r + " 0 0 1 " + r +
           ",0 H" + far + " A" + r + "," + r + " 0 0 1 " + size + "," + r + " V" + h +
           " H0 Z\"/>\n";
    svg += "  <path fill=\"url(#ground)\" d=\"M0," + h + " H" + size + " V" + far + " A" + r +
           "," + r + " 0 0 1 " + far + "," + size + " H" + r + " A" + r + "," + r + " 0 0 1 0," +
           far + " Z\"/>\n";
    for (const Box& box : boxes) {
        svg += "  <rect x=\"" + svgNumber(box.x0) + "\" y=\"" + svgNumber(box.y0) +
               "\" width=\"" + svgNumber(box.x1 - box.x0) + "\" height=\"" +
               svgNumber(box.y1 - box.y0) + "\" fill=\"" + svgColour(box.colour) + "\"";
        if (box.opacity < 1.0) {
            char opacity[32];
            std::snprintf(opacity, sizeof opacity, " fill-opacity=\"%.2f\"", box.opacity);
            svg += opacity;
        }
        svg += "/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// ---------------------------------------------------------------------------
// PNG: RGBA, one zlib stream of stored (uncompressed) deflate blocks.

void putBigEndian32(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

std::uint32_t crc32(const unsigned char* data, std::size_t length, std::uint32_t crc) {
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::uint32_t adler32(const std::vector<unsigned char>& data) {
    const std::uint32_t modulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % modulus;
        b = (b + a) % modulus;
    }
    return (b << 16) | a;
}

void putChunk(std::vector<unsigned char>& png, const char* type,
              const std::vector<unsigned char>& data) {
    putBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBigEndian32(png, crc32(&png[typeAt], 4 + data.size(), 0));
}

std::vector<unsigned char> zlibStored(const std::vector<unsigned char>& raw) {
    const std::size_t maxBlock = 65535;
    std::vector<unsigned char> out = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(maxBlock, raw.size() - at);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<unsigned char>(length & 0xff));
        out.push_back(static_cast<unsigned char>(length >> 8));
        out.push_back(static_cast<unsigned char>(~length & 0xff));
        out.push_back(static_cast<unsigned char>((~length >> 8) & 0xff));
        out.insert(out.end(), raw.begin() + at, raw.begin() + at + length);
        at += length;
    } while (at < raw.size());
    putBigEndian32(out, adler32(raw));
    return out;
}

std::vector<unsigned char> makePng(const std::vector<Box>& boxes, int size) {
    // Each row starts with filter type 0 (none).
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<std::size_t>(size) * (size * 4 + 1));
    const int samples = samplesPerAxis * samplesPerAxis;
    for (int py = 0; py < size; ++py) {
        raw.push_back(0);
        for (int px = 0; px < size; ++px) {
            double r = 0.0, g = 0.0, b = 0.0;
            int covered = 0;
            for (int sy = 0; sy < samplesPerAxis; ++sy) {
                for (int sx = 0; sx < samplesPerAxis; ++sx) {
                    const double x = (px + (sx + 0.5) / samplesPerAxis) / size;
                    const double y = (py + (sy + 0.5) / samplesPerAxis) / size;
                    if (!insideRoundedSquare(x, y)) {
                        continue;
                    }
                    Colour c = backgroundAt(y);
                    for (const Box& box : boxes) {
                        if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) {
                            c = mix(c, box.colour, box.opacity);
                        }
                    }
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++covered;
                }
            }
            // Colour averaged over the covered samples, coverage as alpha, so
            // the rounded corners fade out instead of darkening.
            const double share = covered > 0 ? 1.0 / covered : 0.0;
            raw.push_back(toByte(r * share));
            raw.push_back(toByte(g * share));
            raw.push_back(toByte(b * share));
            raw.push_back(toByte(static_cast<double>(covered) / samples));
        }
    }

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    putBigEndian32(header, static_cast<std::uint32_t>(size));
    putBigEndian32(header, static_cast<std::uint32_t>(size));
    header.push_back(8);  // bits per channel
    header.push_back(6);  // RGBA
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibStored(raw));
    putChunk(png, "IEND", {});
    return png;
}

bool writeFile(const std::string& path, const void* data, std::size_t length) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "varnholt-icongen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(data, 1, length, file) == length;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "varnholt-icongen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: varnholt-icongen [output-folder]\n");
        return 2;
    }
    const std::string folder = argc == 2 ? argv[1] : ".";
    const std::vector<Box> boxes = sceneBoxes();

    const std::string svg = makeSvg(boxes);
    if (!writeFile(folder + "/varnholt-world.svg", svg.data(), svg.size())) {
        return 1;
    }
    for (int size : pngSizes) {
        const std::vector<unsigned char> png = makePng(boxes, size);
        const std::string path = folder + "/varnholt-world-" + std::to_string(size) + ".png";
        if (!writeFile(path, png.data(), png.size())) {
            return 1;
        }
    }
    return 0;
}
