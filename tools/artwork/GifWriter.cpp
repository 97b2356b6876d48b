#include "tools/artwork/GifWriter.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

namespace artwork {
namespace {

constexpr int kMaxCodes = 4096;  // 12-bit codes

// Packs variable-width codes least significant bit first and cuts the
// stream into sub-blocks of at most 255 bytes.
class CodeStream {
public:
    void put(int code, int bits)
    {
        acc_ |= std::uint32_t(code) << nbits_;
        nbits_ += bits;
        while (nbits_ >= 8) {
            bytes_.push_back(std::uint8_t(acc_ & 0xff));
            acc_ >>= 8;
            nbits_ -= 8;
        }
    }

    void flushTo(std::vector<std::uint8_t>& out)
    {
        if (nbits_ > 0) {
            bytes_.push_back(std::uint8_t(acc_ & 0xff));
            acc_ = 0;
            nbits_ = 0;
        }
        for (std::size_t pos = 0; pos < bytes_.size(); pos += 255) {
            const std::size_t n = std::min<std::size_t>(255, bytes_.size() - pos);
            out.push_back(std::uint8_t(n));
            out.insert(out.end(), bytes_.begin() + std::ptrdiff_t(pos), bytes_.begin() + std::ptrdiff_t(pos + n));
        }
        out.push_back(0);  // block terminator
    }

private:
    std::uint32_t acc_ = 0;
    int nbits_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

GifWriter::GifWriter(int width, int height, std::vector<Colour> palette, int loopCount)
    : width_(width), height_(height), palette_(std::move(palette))
{
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff)
        throw std::invalid_argument("GifWriter: bad size");
    if (palette_.empty() || palette_.size() > 256)
        throw std::invalid_argument("GifWriter: palette must hold 1..256 colours");

    tableBits_ = 1;
    while ((std::size_t(1) << tableBits_) < palette_.size())
        ++tableBits_;

    for (char c : std::string("GIF89a"))
        put8(c);
    // Logical screen: global table present, 8-bit colour resolution.
    put16(width_);
    put16(height_);
    put8(0x80 | (7 << 4) | (tableBits_ - 1));
    put8(0);  // background colour index
    put8(0);  // square pixels
    for (int i = 0; i < (1 << tableBits_); ++i) {
        const Colour c = i < int(palette_.size()) ? palette_[std::size_t(i)] : Colour{0, 0, 0};
        put8(c[0]);
        put8(c[1]);
        put8(c[2]);
    }

    // Looping block understood by every browser and by Qt.
    put8(0x21);
    put8(0xff);
    put8(11);
    for (char c : std::string("NETSCAPE2.0"))
        put8(c);
    put8(3);
    put8(1);
    put16(loopCount);
    put8(0);
}

void GifWriter::addFrame(const std::vector<std::uint8_t>& indices, int delayCs)
{
    if (finished_)
        throw std::logic_error("GifWriter: frame added after finish()");
    if (indices.size() != std::size_t(width_) * std::size_t(height_))
        throw std::invalid_argument("GifWriter: frame size mismatch");
    for (std::uint8_t i : indices)
        if (i >= palette_.size())
            throw std::invalid_argument("GifWriter: index outside the palette");

    // Graphic control: every frame is a full picture, so leave it in place
    // (disposal 1) and use no transparency.
    put8(0x21);
    put8(0xf9);
    put8(4);
    put8(1 << 2);
    put16(delayCs);
    put8(0);
    put8(0);

    // Image descriptor covering the whole screen, no local table.
    put8(0x2c);
    put16(0);
    put16(0);
    put16(width_);
    put16(height_);
    put8(0);

    writeImageData(indices);
}

void GifWriter::writeImageData(const std::vector<std::uint8_t>& indices)
{
    const int minCodeSize = std::max(2, tableBits_);
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;

    put8(minCodeSize);

    CodeStream stream;
    std::unordered_map<std::uint32_t, int> table;  // (prefix << 8 | byte) -> code
    int codeSize = minCodeSize + 1;
    int next = endCode + 1;

    auto reset = [&] {
        table.clear();
        codeSize = minCodeSize + 1;
        next = endCode + 1;
    };

    stream.put(clearCode, codeSize);
    int prefix = indices.front();
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int k = indices[i];
        const std::uint32_t key = (std::uint32_t(prefix) << 8) | std::uint32_t(k);
        const auto hit = table.find(key);
        if (hit != table.end()) {
            prefix = hit->second;
            continue;
        }
        stream.put(prefix, codeSize);
        table.emplace(key, next);
        // The decoder adds its entries one code later than we do, so we
        // widen once the code just assigned no longer fits.
        if (next == (1 << codeSize) && codeSize < 12)
            ++codeSize;
        ++next;
        if (next == kMaxCodes) {
            // Table full: tell the decoder to start over.
            stream.put(clearCode, codeSize);
            reset();
        }
        prefix = k;
    }
    stream.put(prefix, codeSize);
    // The decoder has already counted one more entry by the time it reads
    // the end code, so it may be reading one bit wider than our last code.
    if (next == (1 << codeSize) && codeSize < 12)
        ++codeSize;
    stream.put(endCode, codeSize);
    stream.flushTo(out_);
}

std::vector<std::uint8_t> GifWriter::finish()
{
    if (!finished_) {
        put8(0x3b);
        finished_ = true;
    }
    return out_;
}

bool GifWriter::saveFile(const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace artwork
