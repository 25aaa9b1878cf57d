// FindLineBreaks over mixed Chinese and ASCII text, and over text with an
// emoji, a flag or an accent every ten characters.
// Run: build/release/bench/bench_linebreak
#include "bench/ClusterText.h"
#include "textbox/LineBreak.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// About one Han character or full-width punctuation in three, the rest
// printable ASCII with a space about every six characters.
std::u16string MixedText(std::size_t length)
{
    const std::u16string han = u"你好世界生成随机数字字母文本工具，。（）";
    std::u16string text;
    text.reserve(length);
    std::mt19937 engine(42);
    while (text.size() < length) {
        const auto roll = engine() % 100;
        if (roll < 33)
            text.push_back(han[engine() % han.size()]);
        else if (roll < 45)
            text.push_back(u' ');
        else
            text.push_back(static_cast<char16_t>(u'!' + engine() % 94));
    }
    return text;
}

std::u16string EmojiText(std::size_t length)
{
    const std::u16string clusters[] = {u"👍🏻", u"🇨🇳", u"👨‍👩‍👧", u"e\u0301",
                                       u"$(12)"};
    return varnelo::bench::WithClusters(MixedText(length), clusters, length);
}

void Run(benchmark::State &state, const std::u16string &text)
{
    std::vector<varnelo::textbox::BreakAction> actions;
    for (auto _ : state) {
        varnelo::textbox::FindLineBreaks(text, actions);
        benchmark::DoNotOptimize(actions.data());
    }
    state.counters["units/s"] = benchmark::Counter(static_cast<double>(text.size()) *
                                                       static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_FindLineBreaksMixed(benchmark::State &state)
{
    Run(state, MixedText(static_cast<std::size_t>(state.range(0))));
}

void BM_FindLineBreaksEmoji(benchmark::State &state)
{
    Run(state, EmojiText(static_cast<std::size_t>(state.range(0))));
}

} // namespace

BENCHMARK(BM_FindLineBreaksMixed)->Arg(1000000)->Arg(10000000)->ArgName("units");
BENCHMARK(BM_FindLineBreaksEmoji)->Arg(1000000)->ArgName("units");

BENCHMARK_MAIN();
