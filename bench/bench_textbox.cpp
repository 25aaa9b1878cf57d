// The text-box engine's layout over ordinary and hostile texts at two sizes a
// factor of ten apart, so that the time per unit shows whether laying out
// grows linearly: a word with nowhere to break, a joining script written
// without spaces, floods of zero-width and bidi controls, one cluster of
// joiners, noncharacters, and an emoji every fourth character. Widths come
// from a fixed table, as the view's cache gives them after the first screen.
// And one key typed into the middle of a long output, laid out again until
// the wrap realigns or the lines of one edit are done. And a double-click in
// the middle of a short line and of a line of a million ideographs or letters.
// Run: build/release/bench/bench_textbox
#include "textbox/TextBoxModel.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace {

using namespace varnelo::textbox;

class FixedWidths : public TextMeasurer {
public:
    double Advance(std::u16string_view run) override { return run.size() > 0 ? 7.0 : 0.0; }
    double CaretX(std::u16string_view, std::size_t index) override
    {
        return 7.0 * static_cast<double>(index);
    }
    std::size_t IndexAt(std::u16string_view line, double x) override
    {
        return std::min(line.size(), static_cast<std::size_t>(x / 7.0));
    }
};

const std::pair<const char *, std::u16string> kTexts[] = {
    {"cjk", u"你好，你好，hello world。"},
    // An emoji or emoji sequence after every three other characters: short
    // plain runs between clusters that need the general way.
    {"emoji",
     u"ab \U0001F600你好世\U0001F44D\U0001F3FDx,y\U0001F468\u200D\U0001F469\u200D\U0001F467"
     u"，。!\u2764\uFE0F"},
    {"devanagari", u"\u0915"},
    {"khmer", u"\u1780\u17B6"},
    {"zerowidth", u"\u200B"},
    {"bidi", u"\u202E\u2066\u200F\u202A\u2069"},
    {"joiners", u"\u200D"},
    {"nonchars", u"x\uFDD0\uFDD1\uFFFD"},
};

std::u16string Repeated(const std::u16string &piece, std::size_t units)
{
    std::u16string text;
    text.reserve(units + piece.size());
    if (piece == u"\u200D")
        text.push_back(u'a');
    while (text.size() < units)
        text += piece;
    return text;
}

void LayOut(benchmark::State &state, const std::u16string &piece)
{
    const std::u16string text = Repeated(piece, static_cast<std::size_t>(state.range(0)));
    FixedWidths widths;
    TextBoxModel model(widths);
    model.Layout().SetWidth(507, 56);
    for (auto _ : state) {
        model.SetText(text);
        model.Layout().LayOutAll();
        benchmark::DoNotOptimize(model.Layout().KnownLines());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TypeIntoOutput(benchmark::State &state)
{
    FixedWidths widths;
    TextBoxModel model(widths);
    model.Layout().SetWidth(507, 56);
    model.SetText(Repeated(u"你3好0，7", static_cast<std::size_t>(state.range(0))));
    model.Layout().LayOutAll();
    model.SetCaret(model.Size() / 2, false);
    for (auto _ : state) {
        model.Insert(u"x", EditKind::Typing);
        benchmark::DoNotOptimize(model.Layout().KnownLines());
    }
}

// A double-click in the middle of one line of units units of piece, laid
// out beforehand as the window has it by then: the cost should not grow
// with the line.
void SelectWordAt(benchmark::State &state, const std::u16string &piece)
{
    FixedWidths widths;
    TextBoxModel model(widths);
    model.Layout().SetWidth(507, 56);
    model.SetText(Repeated(piece, static_cast<std::size_t>(state.range(0))));
    model.Layout().LayOutAll();
    const std::size_t middle = model.Size() / 2;
    for (auto _ : state) {
        model.SelectWordAt(middle);
        benchmark::DoNotOptimize(model.Selection());
    }
}

const bool registered = [] {
    for (const auto &[name, piece] : kTexts)
        benchmark::RegisterBenchmark((std::string("LayOut/") + name).c_str(), LayOut, piece)
            ->Arg(100000)
            ->Arg(1000000)
            ->Unit(benchmark::kMillisecond);
    for (const auto &[name, piece] : {std::pair{"ideographs", u"\u4E00"}, {"letters", u"a"}})
        benchmark::RegisterBenchmark((std::string("SelectWordAt/") + name).c_str(), SelectWordAt,
                                     std::u16string(piece))
            ->Arg(20)
            ->Arg(1000000)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("TypeIntoOutput", TypeIntoOutput)
        ->Arg(10000000)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
