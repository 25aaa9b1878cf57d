// InterleaveText against a naive loop and against the cost of merely filling
// and copying a buffer of the output's size. Run: build/release/bench/bench_interleave
#include "bench/ClusterText.h"
#include "interleave/Interleave.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

namespace {

using varnelo::TSuffixKind;

// Mixed CJK and ASCII, about one Han character in three; with lineBreaks, a
// CR LF about every hundred units.
std::u16string MixedText(std::size_t length, bool lineBreaks = false)
{
    const std::u16string han = u"你好世界生成随机数字字母文本工具";
    std::u16string text;
    text.reserve(length);
    std::mt19937 engine(42);
    while (text.size() < length) {
        const auto roll = engine() % 100;
        if (roll < 33)
            text.push_back(han[engine() % han.size()]);
        else if (lineBreaks && roll == 99 && text.size() + 2 <= length)
            text.append(u"\r\n");
        else
            text.push_back(static_cast<char16_t>(u' ' + engine() % 95));
    }
    return text;
}

// Mixed text with one character of several code points every ten
// characters: emoji with skin tones, flags, a family, a keycap, an accent.
std::u16string EmojiText(std::size_t length)
{
    const std::u16string clusters[] = {u"👍🏻", u"🇨🇳", u"👨‍👩‍👧", u"1️⃣",
                                       u"e\u0301"};
    return varnelo::bench::WithClusters(MixedText(length), clusters, length);
}

void SetCounters(benchmark::State &state, std::size_t units)
{
    state.counters["units/s"] =
        benchmark::Counter(static_cast<double>(units) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_InterleaveText(benchmark::State &state)
{
    const auto kind = static_cast<TSuffixKind>(state.range(1));
    const std::u16string input = MixedText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::u16string output = varnelo::InterleaveText(input, kind);
        benchmark::DoNotOptimize(output.data());
    }
    SetCounters(state, input.size());
}

// Emoji and accents every ten characters: the characters around them go one
// by one through the segmenter; the second argument asks for code points.
void BM_InterleaveEmojiText(benchmark::State &state)
{
    const std::u16string input = EmojiText(static_cast<std::size_t>(state.range(0)));
    const auto unit =
        state.range(1) != 0 ? varnelo::TTextUnit::tuCodePoint : varnelo::TTextUnit::tuGrapheme;
    for (auto _ : state) {
        std::u16string output = varnelo::InterleaveText(input, TSuffixKind::skDigitOrLetter, unit);
        benchmark::DoNotOptimize(output.data());
    }
    SetCounters(state, input.size());
}

// Line breaks leave the eight-at-a-time path for a few characters each.
void BM_InterleaveTextWithLineBreaks(benchmark::State &state)
{
    const std::u16string input = MixedText(static_cast<std::size_t>(state.range(0)), true);
    for (auto _ : state) {
        std::u16string output = varnelo::InterleaveText(input, TSuffixKind::skDigitOrLetter);
        benchmark::DoNotOptimize(output.data());
    }
    SetCounters(state, input.size());
}

// One string append per character and a library distribution per draw.
void BM_NaiveLoop(benchmark::State &state)
{
    const std::u16string input = MixedText(static_cast<std::size_t>(state.range(0)));
    const std::u16string_view alphabet = varnelo::FillerAlphabet(TSuffixKind::skDigitOrLetter);
    std::mt19937_64 engine(7);
    for (auto _ : state) {
        std::uniform_int_distribution<std::size_t> draw(0, alphabet.size() - 1);
        std::u16string output;
        for (const char16_t unit : input) {
            output += unit;
            output += alphabet[draw(engine)];
        }
        benchmark::DoNotOptimize(output.data());
    }
    SetCounters(state, input.size());
}

// The floor: a fresh buffer of the output's size, written once and filled.
void BM_FillAndCopyLimit(benchmark::State &state)
{
    const std::u16string input = MixedText(static_cast<std::size_t>(state.range(0)));
    const std::size_t n = input.size();
    for (auto _ : state) {
        std::u16string output(2 * n, u'\0');
        std::memcpy(output.data(), input.data(), 2 * n);
        std::memcpy(output.data() + n, input.data(), 2 * n);
        benchmark::DoNotOptimize(output.data());
    }
    SetCounters(state, n);
}

// InterleaveText and the floor taken turn about on the same input, so that
// both meet the same state of the allocator and of the machine: a fresh
// mapping costs a page fault per 4 KB, and these machines are noisy. Reports
// the ratio of their total times; the goal is at most 1 / 0.85.
void BM_InterleaveTextAgainstFloor(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const auto kind = static_cast<TSuffixKind>(state.range(1));
    const std::u16string input = MixedText(static_cast<std::size_t>(state.range(0)));
    const std::size_t n = input.size();
    Clock::duration floorTime{}, textTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            std::u16string output(2 * n, u'\0');
            std::memcpy(output.data(), input.data(), 2 * n);
            std::memcpy(output.data() + n, input.data(), 2 * n);
            benchmark::DoNotOptimize(output.data());
        }
        const auto middle = Clock::now();
        {
            std::u16string output = varnelo::InterleaveText(input, kind);
            benchmark::DoNotOptimize(output.data());
        }
        const auto end = Clock::now();
        floorTime += middle - start;
        textTime += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    state.counters["floor_ms"] = std::chrono::duration<double, std::milli>(floorTime).count() /
                                 static_cast<double>(state.iterations());
    state.counters["ratio"] = std::chrono::duration<double>(textTime).count() /
                              std::chrono::duration<double>(floorTime).count();
}

void Sizes(benchmark::internal::Benchmark *benchmark)
{
    for (const long size : {1000L, 1000000L, 8000000L, 10000000L})
        benchmark->Arg(size);
}

void SizesAndKinds(benchmark::internal::Benchmark *benchmark)
{
    for (const long size : {1000L, 1000000L, 8000000L, 10000000L})
        for (long kind = 0; kind < 4; ++kind)
            benchmark->Args({size, kind});
}

} // namespace

// Wall-clock time throughout: large texts are interleaved on two threads.
BENCHMARK(BM_InterleaveText)->Apply(SizesAndKinds)->ArgNames({"units", "kind"})->UseRealTime();
BENCHMARK(BM_InterleaveTextWithLineBreaks)->Arg(1000000)->ArgName("units")->UseRealTime();
BENCHMARK(BM_InterleaveEmojiText)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Args({8000000, 0})
    ->ArgNames({"units", "codepoints"})
    ->UseRealTime();
BENCHMARK(BM_NaiveLoop)->Apply(Sizes)->ArgName("units")->UseRealTime();
BENCHMARK(BM_FillAndCopyLimit)->Apply(Sizes)->ArgName("units")->UseRealTime();
BENCHMARK(BM_InterleaveTextAgainstFloor)
    ->Args({8000000, 0})
    ->Args({8000000, 3})
    ->ArgNames({"units", "kind"})
    ->UseManualTime();

BENCHMARK_MAIN();
