#pragma once

// A small GIF89a writer: one global colour table (up to 256 entries),
// full-size frames, LZW-compressed, with per-frame delay and a looping
// block. Qt reads GIF but cannot write it, hence this.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace artwork {

class GifWriter {
public:
    using Colour = std::array<std::uint8_t, 3>;

    // loopCount 0 means "repeat forever".
    GifWriter(int width, int height, std::vector<Colour> palette, int loopCount = 0);

    // One palette index per pixel, row by row; delay in hundredths of a second.
    void addFrame(const std::vector<std::uint8_t>& indices, int delayCs);

    // Appends the trailer and returns the finished file.
    std::vector<std::uint8_t> finish();

    static bool saveFile(const std::string& path, const std::vector<std::uint8_t>& data);

private:
    void put8(int v) { out_.push_back(std::uint8_t(v)); }
    void put16(int v)
    {
        put8(v & 0xff);
        put8((v >> 8) & 0xff);
    }
    void writeImageData(const std::vector<std::uint8_t>& indices);

    int width_;
    int height_;
    int tableBits_;  // the table holds 1 << tableBits_ entries
    std::vector<Colour> palette_;
    std::vector<std::uint8_t> out_;
    bool finished_ = false;
};

}  // namespace artwork
