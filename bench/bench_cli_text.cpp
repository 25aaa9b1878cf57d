// varnelo-cli's work on text already in memory, in its 1 MiB pieces: no
// reading, writing or checking of UTF-8, so that the figures are the
// processor's alone (bench/cli_throughput.sh times the whole program). The
// texts are made as that script makes its files: mixed CJK and ASCII lines,
// an emoji-heavy text and Devanagari words.
// Run: build/release/bench/bench_cli_text
#include "cli/TextProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace varnelo;

constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::size_t kTextBytes = std::size_t{16} << 20;

// Lines of the given words, drawn with a fixed seed, up to kTextBytes.
std::string Lines(const std::vector<std::string> &words, std::size_t shortest, std::size_t longest,
                  const std::string &separator, const std::string &end)
{
    std::mt19937 engine(42);
    std::string text;
    while (text.size() < kTextBytes) {
        const std::size_t count = shortest + engine() % (longest - shortest + 1);
        for (std::size_t i = 0; i < count; ++i)
            text += (i == 0 ? "" : separator) + words[engine() % words.size()];
        text += end;
    }
    return text;
}

std::string MixedText()
{
    // A third of the characters Han (with "，" and "。"), the rest printable ASCII.
    std::vector<std::string> words;
    for (const char *han : {"你", "好", "世", "界", "生", "成", "随", "机", "数", "字", "，", "。"})
        words.insert(words.end(), 5, han);
    for (char ascii = ' '; ascii <= '~'; ++ascii)
        words.emplace_back(1, ascii);
    return Lines(words, 20, 120, "", "\n");
}

std::string EmojiText()
{
    // Half the characters emoji (skin tones, flags, ZWJ families, a keycap),
    // half lowercase letters.
    std::vector<std::string> words = {"👍🏻",
                                      "👋🏿",
                                      "🇨🇳",
                                      "🇺🇸",
                                      "👨‍👩‍👧‍👦",
                                      "👩‍❤️‍💋‍👨",
                                      "🏳️‍🌈",
                                      "1️⃣",
                                      "😀",
                                      "🎉"};
    for (char letter = 'a'; letter < 'a' + 10; ++letter)
        words.emplace_back(1, letter);
    return Lines(words, 20, 80, "", "\n");
}

std::string DevanagariText()
{
    return Lines(
        {"नमस्ते", "क्षत्रिय", "हिन्दी", "भारत", "संस्कृत", "विद्यालय", "प्रधानमंत्री", "की", "और", "है"}, 5, 15,
        " ", "।\n");
}

const std::string &Text(int which)
{
    static const std::string texts[] = {MixedText(), EmojiText(), DevanagariText()};
    return texts[which];
}

// Runs text through a processor in pieces, as varnelo-cli does.
std::size_t ProcessAll(cli::TextProcessor &processor, const std::string &text, std::uint8_t *out)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    std::size_t total = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.size(), at + kPiece);
        while (end < text.size() && (bytes[end] & 0xC0) == 0x80)
            ++end;
        std::size_t written = 0;
        if (processor.Process({bytes + at, end - at}, out, written))
            return 0;
        total += written;
        at = end;
    }
    std::size_t last = 0;
    if (processor.Finish(out, last))
        return 0;
    return total + last;
}

void BM_Generate(benchmark::State &state)
{
    const std::string &text = Text(static_cast<int>(state.range(0)));
    const auto unit = state.range(1) == 0 ? TTextUnit::tuGrapheme : TTextUnit::tuCodePoint;
    const auto out = std::make_unique<std::uint8_t[]>(2 * kPiece + cli::kProcessSlack);
    for (auto _ : state) {
        SeedRandom(1);
        cli::TextProcessor processor({cli::Direction::Generate, TSuffixKind::skDigit, false, unit});
        benchmark::DoNotOptimize(ProcessAll(processor, text, out.get()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Restore(benchmark::State &state)
{
    const std::string &text = Text(static_cast<int>(state.range(0)));
    // The text generated once, whole, as the input.
    std::string generated(2 * text.size() + cli::kProcessSlack, '\0');
    SeedRandom(1);
    cli::TextProcessor generate({cli::Direction::Generate, TSuffixKind::skDigit, false});
    std::size_t size = 0, last = 0;
    auto *const bytes = reinterpret_cast<std::uint8_t *>(generated.data());
    (void)generate.Process({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()},
                           bytes, size);
    (void)generate.Finish(bytes + size, last);
    generated.resize(size + last);
    const auto out = std::make_unique<std::uint8_t[]>(2 * kPiece + cli::kProcessSlack);
    for (auto _ : state) {
        cli::TextProcessor processor({cli::Direction::Restore, TSuffixKind::skDigit, false});
        benchmark::DoNotOptimize(ProcessAll(processor, generated, out.get()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * generated.size()));
}

} // namespace

// Texts: 0 mixed, 1 emoji, 2 Devanagari; units: 0 clusters, 1 code points.
BENCHMARK(BM_Generate)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"text", "codepoints"});
BENCHMARK(BM_Restore)->DenseRange(0, 2)->ArgName("text");

BENCHMARK_MAIN();
