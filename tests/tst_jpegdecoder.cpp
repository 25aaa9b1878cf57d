// The JPEG decoder, libjpeg on Linux and WIC on Windows, against one table:
// good pictures decode to RGB, every kind of bad data is an error value (or,
// where a decoder is known to patch it over, a picture of the declared size)
// and nothing ends the process.
#include "picture/JpegDecoder.h"
#include "picture/JpegStructure.h"
#include "tests/support/EmbeddedFile.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace varnelo;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Embedded(const std::string &name)
{
    const auto bytes = test::EmbeddedFile(name);
    REQUIRE_MESSAGE(!bytes.empty(), name, " is not embedded");
    return {bytes.begin(), bytes.end()};
}

Bytes AboutPicture()
{
    return Embedded("about.jpg");
}

Bytes Left(const Bytes &bytes, std::size_t count)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes &part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes From(const Bytes &bytes, std::size_t at)
{
    return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end()};
}

// Where the two-byte marker first occurs; the pictures here all have theirs.
std::size_t MarkerAt(const Bytes &jpeg, std::uint8_t marker)
{
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    FAIL("marker not found");
    return 0;
}

constexpr std::uint8_t kStartOfFrame = 0xC0;
constexpr std::uint8_t kProgressiveFrame = 0xC2;
constexpr std::uint8_t kStartOfScan = 0xDA;

// std::mt19937's outputs are fixed by the standard, unlike the distributions',
// so both systems see the same noise.
void AppendNoise(Bytes &bytes, std::uint32_t seed, std::size_t count)
{
    std::mt19937 noise(seed);
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(noise()));
}

// A picture with its frame header's declared size replaced.
Bytes WithDeclaredSize(Bytes jpeg, std::uint8_t frameMarker, std::uint16_t width,
                       std::uint16_t height)
{
    const std::size_t frame = MarkerAt(jpeg, frameMarker);
    jpeg[frame + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[frame + 6] = static_cast<std::uint8_t>(height & 0xFF);
    jpeg[frame + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[frame + 8] = static_cast<std::uint8_t>(width & 0xFF);
    return jpeg;
}

Bytes WithDeclaredSize(const Bytes &baseline, std::uint16_t width, std::uint16_t height)
{
    return WithDeclaredSize(baseline, kStartOfFrame, width, height);
}

// Everything up to the first scan's header, then noise instead of the scan.
Bytes HeaderThenGarbage()
{
    const Bytes jpeg = AboutPicture();
    Bytes result = Left(jpeg, MarkerAt(jpeg, kStartOfScan) + 14);
    AppendNoise(result, 17, 4000);
    return result;
}

// The same, but shaped as a scan should be: every 0xFF stuffed, an end marker
// after it. Nothing short of decoding it shows that it is noise.
Bytes HeaderThenWellFormedGarbage()
{
    const Bytes jpeg = AboutPicture();
    Bytes noise;
    AppendNoise(noise, 17, 4000);
    Bytes result = Left(jpeg, MarkerAt(jpeg, kStartOfScan) + 14);
    for (const std::uint8_t byte : noise) {
        result.push_back(byte);
        if (byte == 0xFF)
            result.push_back(0x00);
    }
    result.insert(result.end(), {0xFF, 0xD9});
    return result;
}

Bytes RandomBytes()
{
    Bytes bytes;
    AppendNoise(bytes, 4, 5000);
    return bytes;
}

// A 2x2 24-bit BMP: a picture, but not a JPEG.
Bytes BmpPicture()
{
    const Bytes fileHeader = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    const Bytes infoHeader = {40,   0,    0, 0, 2, 0, 0,  0, 2, 0, 0,    0,    1, 0,
                              24,   0,    0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0,
                              0x13, 0x0B, 0, 0, 0, 0, 0,  0, 0, 0, 0,    0};
    const Bytes row = {0, 0, 0, 255, 255, 255, 0, 0}; // black, white, padding to four bytes
    return Joined({fileHeader, infoHeader, row, row});
}

std::string Describe(const std::variant<RgbImage, JpegError> &result)
{
    if (const auto *error = std::get_if<JpegError>(&result))
        return "error: " + error->message;
    const auto &image = std::get<RgbImage>(result);
    return "picture " + std::to_string(image.width) + "x" + std::to_string(image.height);
}

const std::uint8_t *PixelAt(const RgbImage &image, int x, int y)
{
    return image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
}

// The two decoders' IDCTs and colour conversions may round differently: a few levels.
constexpr int kTolerance = 12;

struct Sample {
    int x, y;
    int level; // grey level libjpeg gives there; the pictures are black and white
};

// Names are strings: doctest prints a const char * as a pointer.
struct GoodRow {
    std::string name;
    Bytes jpeg;
    int width, height;
    std::vector<Sample> samples;
};

} // namespace

TEST_CASE("good pictures decode to RGB of their size and content")
{
    Bytes withTrailer = AboutPicture();
    withTrailer.insert(withTrailer.end(), {'t', 'r', 'a', 'i', 'l', 'e', 'r'});
    // Points inside flat areas (the quiet zone, a finder's centre and ring), where
    // rounding is the only difference between decoders.
    const std::vector<Sample> aboutSamples = {
        {10, 10, 255}, {60, 51, 0}, {45, 51, 255}, {180, 51, 0}, {235, 220, 255}};
    const std::vector<Sample> smallSamples = {{1, 1, 254}, {10, 8, 1}, {38, 36, 247}};
    const GoodRow rows[] = {
        {"the about picture", AboutPicture(), 246, 231, aboutSamples},
        {"bytes after the end marker", withTrailer, 246, 231, aboutSamples},
        {"progressive", Embedded("progressive.jpg"), 40, 38, smallSamples},
        {"grayscale", Embedded("grayscale.jpg"), 40, 38, smallSamples},
    };
    for (const GoodRow &row : rows) {
        CAPTURE(row.name);
        const auto result = DecodeJpeg(row.jpeg);
        INFO(Describe(result));
        const auto *image = std::get_if<RgbImage>(&result);
        REQUIRE(image);
        CHECK(image->width == row.width);
        CHECK(image->height == row.height);
        REQUIRE(image->pixels.size() == std::size_t(row.width) * row.height * 3);
        // The QR code has black modules and a white quiet zone.
        const auto [darkest, lightest] =
            std::minmax_element(image->pixels.begin(), image->pixels.end());
        CHECK(*darkest < 60);
        CHECK(*lightest > 200);
        for (const Sample &sample : row.samples) {
            CAPTURE(sample.x);
            CAPTURE(sample.y);
            const std::uint8_t *pixel = PixelAt(*image, sample.x, sample.y);
            for (int channel = 0; channel < 3; ++channel) {
                CAPTURE(channel);
                CHECK(std::abs(pixel[channel] - sample.level) <= kTolerance);
            }
        }
    }
}

TEST_CASE("a grey picture comes back with three equal channels, like its colour twin")
{
    // Both fixtures were made from one small black-and-white picture.
    const auto grey = DecodeJpeg(Embedded("grayscale.jpg"));
    const auto colour = DecodeJpeg(Embedded("progressive.jpg"));
    INFO(Describe(grey));
    INFO(Describe(colour));
    const auto *greyImage = std::get_if<RgbImage>(&grey);
    const auto *colourImage = std::get_if<RgbImage>(&colour);
    REQUIRE(greyImage);
    REQUIRE(colourImage);
    REQUIRE(greyImage->pixels.size() == colourImage->pixels.size());
    int largestDifference = 0;
    for (std::size_t i = 0; i < greyImage->pixels.size(); i += 3) {
        CAPTURE(i / 3);
        REQUIRE(greyImage->pixels[i] == greyImage->pixels[i + 1]);
        REQUIRE(greyImage->pixels[i] == greyImage->pixels[i + 2]);
        for (std::size_t channel = 0; channel < 3; ++channel)
            largestDifference =
                std::max(largestDifference, std::abs(greyImage->pixels[i + channel] -
                                                     colourImage->pixels[i + channel]));
    }
    CHECK(largestDifference <= kTolerance);
}

namespace {

enum class Outcome {
    Refused,         // an error value with a message
    DeclaredPicture, // a picture of the declared size, whatever its pixels
};

std::string ToString(Outcome outcome)
{
    return outcome == Outcome::Refused ? "refused" : "a picture of the declared size";
}

struct BadRow {
    std::string name;
    Bytes bytes;
    Outcome libjpeg;
    Outcome wic;
};

} // namespace

TEST_CASE("bad data is refused, or patched over where the decoder is known to")
{
    const Bytes about = AboutPicture();
    const std::size_t scan = MarkerAt(about, kStartOfScan);
    constexpr Outcome refused = Outcome::Refused;
    // Every row that may come back as a picture is the about picture underneath.
    const BadRow rows[] = {
        {"empty", {}, refused, refused},
        {"CMYK", Embedded("cmyk.jpg"), refused, refused},
        {"a PNG picture", Embedded("varnelo-16.png"), refused, refused},
        {"a BMP picture", BmpPicture(), refused, refused},
        {"only the start marker", Left(about, 2), refused, refused},
        {"truncated in the header", Left(about, 100), refused, refused},
        {"truncated after the header", Left(about, scan + 20), refused, refused},
        {"truncated in the middle", Left(about, about.size() / 2), refused, refused},
        {"truncated before the end marker", Left(about, about.size() - 2), refused, refused},
        {"random bytes", RandomBytes(), refused, refused},
        {"valid header, garbage after", HeaderThenGarbage(), refused, refused},
        // libjpeg finds the Huffman codes wrong and warns, which we refuse; WIC
        // (here Wine's: libjpeg with its warnings ignored) decodes whatever the
        // noise means without a word, and no marker shows anything amiss.
        {"valid header, well-formed garbage scan", HeaderThenWellFormedGarbage(), refused,
         Outcome::DeclaredPicture},
        {"absurd declared size", WithDeclaredSize(about, 65500, 65500), refused, refused},
        {"absurd declared size, progressive",
         WithDeclaredSize(Embedded("progressive.jpg"), kProgressiveFrame, 65500, 65500), refused,
         refused},
        {"declared size just over the limit", WithDeclaredSize(about, 8193, 8192), refused,
         refused},
        {"zero declared size", WithDeclaredSize(about, 0, 0), refused, refused},
    };
    for (const BadRow &row : rows) {
        CAPTURE(row.name);
        const Outcome expected = kJpegBackend == JpegBackend::Wic ? row.wic : row.libjpeg;
        INFO("expected: ", ToString(expected));
        const auto result = DecodeJpeg(row.bytes);
        INFO("got: ", Describe(result));
        // CHECK, not REQUIRE: one row's surprise should not hide the next's.
        if (expected == Outcome::Refused) {
            const auto *error = std::get_if<JpegError>(&result);
            CHECK(error);
            if (error)
                CHECK(!error->message.empty());
        } else {
            const auto *image = std::get_if<RgbImage>(&result);
            CHECK(image);
            if (image) {
                CHECK(image->width == 246);
                CHECK(image->height == 231);
                CHECK(image->pixels.size() == std::size_t(246) * 231 * 3);
            }
        }
    }
}

namespace {

struct StructureRow {
    std::string name;
    Bytes jpeg;
    int width, height; // 0 x 0: an error value
};

} // namespace

TEST_CASE("the marker walk finds the declared size of whole pictures only")
{
    const Bytes about = AboutPicture();
    const Bytes start = Left(about, 2);
    const Bytes end = {0xFF, 0xD9};
    const std::size_t scan = MarkerAt(about, kStartOfScan);
    const std::size_t frame = MarkerAt(about, kStartOfFrame);
    const Bytes frameHeader = Left(From(about, frame), 2 + 17);
    const Bytes scanHeader = Left(From(about, scan), 2 + 12);
    // An application segment that happens to hold what looks like a frame header.
    const Bytes decoy = {0xFF, 0xE1, 0x00, 0x0D, 0xFF, 0xC0, 0x00, 0x0B,
                         0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01};
    Bytes restart = about;
    restart.insert(restart.begin() + static_cast<std::ptrdiff_t>(scan + 14 + 10), {0xFF, 0xD3});
    const StructureRow rows[] = {
        {"the about picture", about, 246, 231},
        {"progressive", Embedded("progressive.jpg"), 40, 38},
        {"grayscale", Embedded("grayscale.jpg"), 40, 38},
        {"bytes after the end marker", Joined({about, {1, 2, 3}}), 246, 231},
        {"fill bytes before a marker", Joined({start, {0xFF, 0xFF}, From(about, 2)}), 246, 231},
        {"a frame header inside another segment", Joined({start, decoy, From(about, 2)}), 246, 231},
        {"a restart marker in the scan", restart, 246, 231},
        {"absurd declared size", WithDeclaredSize(about, 65500, 65500), 65500, 65500},
        {"empty", {}, 0, 0},
        {"no start marker", From(about, 2), 0, 0},
        {"only the markers", Joined({start, end}), 0, 0},
        {"a scan before the frame header", Joined({start, scanHeader, {1, 2}, end}), 0, 0},
        {"two frame headers", Joined({start, frameHeader, From(about, 2)}), 0, 0},
        {"a bad segment length", Joined({start, {0xFF, 0xE0, 0x00, 0x01}, From(about, 2)}), 0, 0},
        {"bytes between segments", Joined({start, {0x00}, From(about, 2)}), 0, 0},
        {"valid header, garbage after", HeaderThenGarbage(), 0, 0},
        {"a PNG picture", Embedded("varnelo-16.png"), 0, 0},
    };
    for (const StructureRow &row : rows) {
        CAPTURE(row.name);
        const auto structure = ReadJpegStructure(row.jpeg);
        if (row.width == 0) {
            const auto *error = std::get_if<JpegError>(&structure);
            CHECK(error);
            if (error)
                CHECK(!error->message.empty());
        } else {
            const auto *size = std::get_if<JpegFrameSize>(&structure);
            CHECK(size);
            if (size) {
                CHECK(size->width == row.width);
                CHECK(size->height == row.height);
            }
        }
    }
}

TEST_CASE("no part of a picture short of its end marker passes the marker walk")
{
    for (const std::string name : {"about.jpg", "progressive.jpg", "grayscale.jpg"}) {
        CAPTURE(name);
        const Bytes jpeg = Embedded(name);
        for (std::size_t length = 0; length < jpeg.size(); ++length) {
            CAPTURE(length);
            REQUIRE(std::holds_alternative<JpegError>(ReadJpegStructure(Left(jpeg, length))));
        }
    }
}

TEST_CASE("no corruption of a good picture ends the process")
{
    const std::string pictures[] = {"about.jpg", "progressive.jpg", "grayscale.jpg", "cmyk.jpg"};
    std::mt19937 random(2024);
    for (const std::string &name : pictures) {
        CAPTURE(name);
        const Bytes original = Embedded(name);
        for (int round = 0; round < 100; ++round) {
            CAPTURE(round);
            Bytes bytes = original;
            switch (random() % 3) {
            case 0: // a few bytes changed anywhere, headers included
                for (std::uint32_t n = 1 + random() % 8; n > 0; --n)
                    bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
                break;
            case 1: // cut anywhere
                bytes.resize(random() % bytes.size());
                break;
            default: { // a run of noise over the middle
                const std::size_t at = random() % bytes.size();
                const std::size_t length =
                    std::min<std::size_t>(1 + random() % 64, bytes.size() - at);
                for (std::size_t i = at; i < at + length; ++i)
                    bytes[i] = static_cast<std::uint8_t>(random());
            }
            }
            const auto result = DecodeJpeg(bytes);
            INFO(Describe(result));
            if (const auto *image = std::get_if<RgbImage>(&result)) {
                CHECK(image->width > 0);
                CHECK(image->height > 0);
                CHECK(std::int64_t{image->width} * image->height <= kMaxJpegPixels);
                CHECK(image->pixels.size() == std::size_t(image->width) * image->height * 3);
            } else {
                CHECK(!std::get<JpegError>(result).message.empty());
            }
        }
    }
}
