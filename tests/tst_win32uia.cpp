// The Windows text box's UI Automation provider, called in-process as a
// screen reader's client calls it: over a stand-in box, the text exactly as
// stored, characters as grapheme clusters, words, lines, paragraphs, the
// selection and the caret, the Value pattern, and calls made after the box
// is gone; in a real window, WM_GETOBJECT and the system's view of it.
#include "tests/TestMeasurer.h"
#include "tests/support/DoctestSkip.h"
#include "tests/support/DoctestStrings.h"
#include "textbox/TextBoxModel.h"
#include "textbox/WrapLayout.h"
#include "winui/AccessibleTextSource.h"
#include "winui/UiaCore.h"
#include "winui/UiaInterfaces.h"
#include "winui/UiaTextBox.h"
#include "winui/UiaTextUnits.h"

#include <doctest/doctest.h>
#include <oleauto.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace varnelo;
using namespace varnelo::win::uia;

namespace {

// A box in memory whose units are the engine's, over a model kept in step
// with text: lines wrap at wrap narrow characters (0: never).
struct FakeBox final : win::AccessibleTextSource {
    // Offsets into it, here and in every position below, count UTF-16 units, so a position may
    // fall inside a surrogate pair or between CR and LF.
    std::u16string text;
    // Select stores both ends as given, so the anchor may lie after the caret: {9, 1} stays a
    // backward selection over units 1 to 9.
    std::size_t anchor = 0;
    std::size_t caret = 0;
    std::size_t wrap = 0;
    // Null unless a test supplies a window, as BoxWindow does.
    HWND window = nullptr;
    // The last position ScrollTo was given, kept so that a test can read it back.
    std::size_t scrolledTo = 0;
    test::TestMeasurer measurer;
    // Declared after the measurer it is built over: members are constructed in this order and
    // destroyed in the reverse one.
    textbox::TextBoxModel model{measurer};

    // Tests assign text and wrap directly, which the model can't notice. The three unit queries
    // therefore go through here, and the model is brought up to date at the moment it is asked.
    textbox::TextBoxModel &Synced()
    {
        // Ten units of width per narrow character: a wrap of 8 gives 80. For 0 the width is so
        // large that none of the texts here reaches it.
        const double width = wrap == 0 ? 1e9 : 10.0 * static_cast<double>(wrap);
        if (model.Layout().Width() != width)
            model.Layout().SetWidth(width, 40);
        // Left alone when the text is unchanged, so that a unit query doesn't disturb the caret
        // that the comparison with the engine places in the model.
        if (model.Text() != text)
            model.SetText(text);
        return model;
    }

    // A view of the member itself, so it holds only until the text is next changed.
    std::u16string_view Text() override { return text; }
    std::pair<std::size_t, std::size_t> Selection() override { return {anchor, caret}; }
    void Select(std::size_t newAnchor, std::size_t newCaret) override
    {
        anchor = newAnchor;
        caret = newCaret;
    }
    // Needs from <= to and from within the text; to - from is unsigned and would wrap round if
    // they were swapped. The selection collapses to the end of what was inserted: four units put
    // in at 0 leave both ends at 4.
    void Replace(std::size_t from, std::size_t to, std::u16string_view with) override
    {
        text.replace(from, to - from, with);
        anchor = caret = from + with.size();
    }
    std::size_t NextUnitStart(textbox::TextUnit unit, std::size_t position) override
    {
        // The qualified name is needed: a bare NextUnitStart would find this member, not the
        // engine's function. The same holds for the two queries below.
        return textbox::NextUnitStart(Synced(), unit, position);
    }
    std::size_t PreviousUnitStart(textbox::TextUnit unit, std::size_t position) override
    {
        return textbox::PreviousUnitStart(Synced(), unit, position);
    }
    std::pair<std::size_t, std::size_t> EnclosingUnit(textbox::TextUnit unit,
                                                      std::size_t position) override
    {
        return textbox::EnclosingUnit(Synced(), unit, position);
    }
    std::pair<std::size_t, std::size_t> VisibleRange() override { return {0, text.size()}; }
    // One rectangle with the offsets themselves as its left and right edges, so a test can tell
    // from the coordinates which range was asked for. Its height is fixed at 30 - 10 = 20.
    std::vector<RECT> Bounds(std::size_t from, std::size_t to) override
    {
        return {RECT{LONG(from), 10, LONG(to), 30}};
    }
    std::size_t PositionAt(POINT screen) override
    {
        // Negative x is raised to 0 before the cast, which would otherwise turn it into a huge
        // offset; x past the end gives the end. In a text of 9 units, -5 gives 0 and 99 gives 9.
        return std::min<std::size_t>(std::size_t(std::max<LONG>(screen.x, 0)), text.size());
    }
    void ScrollTo(std::size_t position) override { scrolledTo = position; }
    HWND Window() override { return window; }
    std::wstring Name() override { return L"输入"; }
};

// One COM reference, released at the end of the scope.
template <typename T> struct Owned {
    T *p = nullptr;
    Owned() = default;
    // Takes over a reference the caller already holds and adds none of its own.
    explicit Owned(T *taken) : p(taken) {}
    // The source is left null, so the reference is released once, by the new holder. Declaring
    // this constructor also rules out copies, which would release the same reference twice.
    Owned(Owned &&other) noexcept : p(std::exchange(other.p, nullptr)) {}
    Owned &operator=(Owned &&) = delete;
    ~Owned()
    {
        if (p)
            p->Release();
    }
    T *operator->() const { return p; }
    // For passing to a COM call that returns a reference. The pointer is overwritten without a
    // release, so the holder must still be empty.
    T **Out() { return &p; }
};

// QueryInterface adds a reference for the result, which the returned holder releases; the caller
// keeps its own reference to from. An interface that isn't supported ends the test case.
template <typename T> Owned<T> Query(IUnknown *from, const IID &iid)
{
    Owned<T> result;
    REQUIRE(from->QueryInterface(iid, reinterpret_cast<void **>(result.Out())) == S_OK);
    return result;
}

std::u16string FromBstr(BSTR text)
{
    // The length comes from the BSTR's own count, not from a terminator, so a null character
    // inside the text would survive. A null BSTR counts as length 0 and reads as empty.
    std::u16string result(reinterpret_cast<const char16_t *>(text), SysStringLen(text));
    // The string is consumed here: callers must not free it or read it again.
    SysFreeString(text);
    return result;
}

std::u16string TextOf(ITextRangeProvider *range, int maxLength = -1)
{
    // Starts null so that a call which succeeds without writing a string reads as empty.
    BSTR text = nullptr;
    REQUIRE(range->GetText(maxLength, &text) == S_OK);
    return FromBstr(text);
}

Owned<ITextProvider> TextPattern(IRawElementProviderSimple *element)
{
    Owned<IUnknown> pattern;
    REQUIRE(element->GetPatternProvider(UIA_TextPatternId, pattern.Out()) == S_OK);
    // Checked apart from the result code, because a pattern that isn't supported is also answered
    // with S_OK, and a null pointer.
    REQUIRE(pattern.p);
    return Query<ITextProvider>(pattern.p, kIidTextProvider);
}

Owned<ITextRangeProvider> Document(ITextProvider *text)
{
    Owned<ITextRangeProvider> range;
    REQUIRE(text->get_DocumentRange(range.Out()) == S_OK);
    return range;
}

// An empty range at position (the stand-in maps x to positions).
Owned<ITextRangeProvider> At(ITextProvider *text, std::size_t position)
{
    Owned<ITextRangeProvider> range;
    REQUIRE(text->RangeFromPoint({double(position), 0}, range.Out()) == S_OK);
    return range;
}

// Where a range starts and ends, read as distances from the document's start.
std::pair<int, int> Offsets(ITextProvider *text, ITextRangeProvider *range)
{
    Owned<ITextRangeProvider> document = Document(text);
    int start = 0;
    int end = 0;
    // The result is signed, this endpoint minus the other one. The document starts at 0, so the
    // distance is the offset itself.
    REQUIRE(range->CompareEndpoints(TextPatternRangeEndpoint_Start, document.p,
                                    TextPatternRangeEndpoint_Start, &start) == S_OK);
    // Measured from the document's start as well, not from its end, so that both numbers are
    // offsets on the same scale.
    REQUIRE(range->CompareEndpoints(TextPatternRangeEndpoint_End, document.p,
                                    TextPatternRangeEndpoint_Start, &end) == S_OK);
    return {start, end};
}

// a, a noncharacter, b, a lone high surrogate, CR LF, thumbs up with a skin tone, c.
const std::u16string kHostile = u"a\uFDD0b\xD800"
                                u"\r\n\U0001F44D\U0001F3FBc";
// The same 11 units cut at 0, 1, 2, 3, 4, 6 and 10. The lone surrogate is a cluster of its own, CR
// LF is one cluster, and the thumb and its skin tone make one of four units.
const std::vector<std::u16string> kHostileClusters = {
    u"a", u"\uFDD0", u"b", u"\xD800", u"\r\n", u"\U0001F44D\U0001F3FB", u"c"};

} // namespace

TEST_CASE("the document range and the value read the text exactly as stored")
{
    // Besides the hostile text: nothing at all, a lone low surrogate first with a lone high one
    // last, and line ends with nothing after them. A conversion that repaired or trimmed the text
    // would show in one of these.
    const std::u16string texts[] = {u"", kHostile,
                                    u"\xDC00"
                                    u"x\xDBFF",
                                    u"中文\n\n"};
    for (const std::u16string &text : texts) {
        FakeBox box;
        box.text = text;
        // Declared after the box and before the COM holders, so at the end of the loop body the
        // ranges go first, then the provider, then the box it reads.
        win::UiaTextBox uia(box);
        Owned<ITextProvider> pattern = TextPattern(uia.Provider());
        Owned<ITextRangeProvider> document = Document(pattern.p);
        CHECK(TextOf(document.p) == text);
        // The limit counts UTF-16 units, not clusters. For the empty text substr also gives an
        // empty string, since its count is cut to what is there.
        CHECK(TextOf(document.p, 3) == text.substr(0, 3));
        Owned<IValueProvider> value = Query<IValueProvider>(uia.Provider(), kIidValueProvider);
        BSTR read = nullptr;
        REQUIRE(value->get_Value(&read) == S_OK);
        CHECK(FromBstr(read) == text);
    }
}

TEST_CASE("characters are grapheme clusters, whole and in order")
{
    FakeBox box;
    box.text = kHostile;
    win::UiaTextBox uia(box);
    Owned<ITextProvider> pattern = TextPattern(uia.Provider());

    std::vector<std::u16string> clusters;
    // An empty range does the walking and a clone of it is expanded, so the walker itself stays
    // empty and steps from one cluster start to the next.
    Owned<ITextRangeProvider> caret = At(pattern.p, 0);
    for (;;) {
        Owned<ITextRangeProvider> character;
        REQUIRE(caret->Clone(character.Out()) == S_OK);
        REQUIRE(character->ExpandToEnclosingUnit(TextUnit_Character) == S_OK);
        const std::u16string text = TextOf(character.p);
        // At offset 11, the end of the text, there is no cluster to enclose and the expansion
        // stays empty, which ends the loop.
        if (text.empty())
            break;
        clusters.push_back(text);
        int moved = 0;
        REQUIRE(caret->Move(TextUnit_Character, 1, &moved) == S_OK);
        // Also holds for the last step, from 10 to 11: an empty range may come to rest at the very
        // end. Stopping the test here keeps a move that goes nowhere from looping forever.
        REQUIRE(moved == 1);
    }
    CHECK(clusters == kHostileClusters);

    // From inside a cluster (between the halves of the pair) the whole cluster.
    Owned<ITextRangeProvider> inside = At(pattern.p, kHostile.find(u"\U0001F3FB") + 1);
    // The skin tone starts at 8, so the range stands at 9, inside its surrogate pair. Expanding
    // has to go back to 6 and on to 10.
    REQUIRE(inside->ExpandToEnclosingUnit(TextUnit_Character) == S_OK);
    CHECK(TextOf(inside.p) == u"\U0001F44D\U0001F3FB");

    // Counted both ways at once.
    const int count = int(kHostileClusters.size());
    Owned<ITextRangeProvider> walker = At(pattern.p, 0);
    int moved = 0;
    // Asking for more than there is stops at the end and reports the steps really taken: 7 of
    // 1000.
    REQUIRE(walker->Move(TextUnit_Character, 1000, &moved) == S_OK);
    CHECK(moved == count);
    REQUIRE(walker->Move(TextUnit_Character, -1000, &moved) == S_OK);
    CHECK(moved == -count);
    // The walker is back at 0. Moving its end alone leaves the start there, so the range grows
    // over all seven clusters instead of travelling.
    REQUIRE(walker->MoveEndpointByUnit(TextPatternRangeEndpoint_End, TextUnit_Character, 1000,
                                       &moved) == S_OK);
    CHECK(moved == count);
    CHECK(TextOf(walker.p) == kHostile);
}

TEST_CASE("words, lines, paragraphs and the document around a position")
{
    FakeBox box;
    box.text = u"one two, three\r\nfour five";
    // The lines start at 0, 9, 16 and 21. The first holds nine characters although the box is
    // eight wide: the space at its end hangs over the edge and doesn't wrap.
    box.wrap = 8; // lines: "one two, ", "three\r\n", "four ", "five"
    win::UiaTextBox uia(box);
    Owned<ITextProvider> pattern = TextPattern(uia.Provider());
    struct Row {
        TextUnit unit;
        std::size_t position;
        std::u16string expected;
    } const rows[] = {
        {TextUnit_Word, 0, u"one "},
        {TextUnit_Word, 3, u"one "},
        {TextUnit_Word, 5, u"two"},
        {TextUnit_Word, 7, u", "},
        {TextUnit_Word, 14, u"three\r\n"},
        {TextUnit_Word, 25, u"five"},
        {TextUnit_Format, 5, u"two"},
        {TextUnit_Line, 0, u"one two, "},
        {TextUnit_Line, 9, u"three\r\n"},
        {TextUnit_Line, 25, u"five"},
        {TextUnit_Paragraph, 2, u"one two, three\r\n"},
        {TextUnit_Paragraph, 15, u"one two, three\r\n"},
        {TextUnit_Paragraph, 16, u"four five"},
        {TextUnit_Paragraph, 25, u"four five"},
        {TextUnit_Page, 3, box.text},
        {TextUnit_Document, 3, box.text},
    };
    // Position 25 is the end of the text and belongs to the last word, line and paragraph, unlike
    // a character range, which stays empty there. Positions 14 and 15 lie before and inside CR LF,
    // which still belongs to what precedes it. A format unit is answered as a word, a page as the
    // whole document.
    for (const Row &row : rows) {
        CAPTURE(row.unit);
        CAPTURE(row.position);
        Owned<ITextRangeProvider> range = At(pattern.p, row.position);
        REQUIRE(range->ExpandToEnclosingUnit(row.unit) == S_OK);
        CHECK(TextOf(range.p) == row.expected);
    }

    // Moving a word range by words visits every word once.
    std::u16string words;
    Owned<ITextRangeProvider> word = At(pattern.p, 0);
    REQUIRE(word->ExpandToEnclosingUnit(TextUnit_Word) == S_OK);
    // Set to 1 so that the loop is entered and the first word is recorded before any move.
    int moved = 1;
    while (moved == 1) {
        words += TextOf(word.p) + u"|";
        // A range with text in it moves to the next unit and covers it whole. From the last word
        // there is no next one: moved is 0 and the range stays on "five".
        REQUIRE(word->Move(TextUnit_Word, 1, &moved) == S_OK);
    }
    CHECK(words == u"one |two|, |three\r\n|four |five|");
    // Two words back from "five", by way of "four ", which also shows that the failed move above
    // left the range where it was.
    REQUIRE(word->Move(TextUnit_Word, -2, &moved) == S_OK);
    CHECK(moved == -2);
    CHECK(TextOf(word.p) == u"three\r\n");
}

TEST_CASE("over the engine, characters and words start where the engine's own moves stop")
{
    // Chosen for rules that are easy to get wrong: punctuation and tabs between words, scripts
    // written without spaces, combining marks, joined emoji, flags made of two letters each,
    // Devanagari and Arabic, and a word longer than a line.
    const std::u16string texts[] = {
        kHostile,
        u"Hello, world!  foo_bar 123\tx... it's (done)\r\n\r\nnext",
        u"中文，测试。日本語のテキスト",
        u"e\u0301 a\u0308\u0323 \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1E8\U0001F1F3"
        u"\U0001F1FA\U0001F1F8 \u0915\u094D\u0937\u093F \u0645\u0631\u062D\u0628\u0627",
        u"a long line of words that wraps again and again at the box's width, "
        u"andawordlongerthanalinebreaksbetweenitscharacters",
    };
    for (const std::u16string &text : texts) {
        CAPTURE(text);
        FakeBox box;
        box.text = text;
        box.wrap = 10;
        // The model is also asked directly below, so it must already hold this text and width.
        box.Synced();
        // Goes through every UTF-16 offset, the end included, so positions inside a cluster are
        // tried too.
        for (std::size_t p = 0; p <= text.size(); ++p) {
            CAPTURE(p);
            // At the end there is no next character to compare.
            if (p < text.size())
                CHECK(NextUnitStart(box, TextUnit_Character, p) == box.model.NextBoundary(p));
            // From inside a cluster the next start is compared and nothing more: the caret moves
            // below begin at a boundary.
            if (!box.model.IsBoundary(p))
                continue;
            CHECK(PreviousUnitStart(box, TextUnit_Character, p) == box.model.PreviousBoundary(p));
            // The engine has no query for a word start here, so its caret is put at p and moved,
            // and the place where it lands is the expected answer.
            box.model.SetCaret(p, false);
            box.model.Move(textbox::CaretMove::NextWord, false);
            CHECK(NextUnitStart(box, TextUnit_Word, p) == box.model.Caret());
            // The move above took the caret away from p, so it is put back before the move the
            // other way.
            box.model.SetCaret(p, false);
            box.model.Move(textbox::CaretMove::PreviousWord, false);
            CHECK(PreviousUnitStart(box, TextUnit_Word, p) == box.model.Caret());
        }
    }
}

TEST_CASE("the selection and the caret read back exactly, and Select sets them")
{
    FakeBox box;
    box.text = kHostile;
    win::UiaTextBox uia(box);
    Owned<ITextProvider> pattern = TextPattern(uia.Provider());
    // Forward, backward, empty and whole. The first ends at 5, between CR and LF, and the second
    // has its anchor at 9, inside a surrogate pair: the selection must come back unit for unit,
    // not widened to whole clusters.
    const std::pair<std::size_t, std::size_t> selections[] = {{2, 5}, {9, 1}, {3, 3}, {0, 11}};
    for (const auto &[anchor, caret] : selections) {
        CAPTURE(anchor);
        CAPTURE(caret);
        box.Select(anchor, caret);
        SAFEARRAY *array = nullptr;
        REQUIRE(pattern->GetSelection(&array) == S_OK);
        // An empty array has an upper bound of -1, so this start value can't pass for the single
        // element expected, whose upper bound is 0.
        LONG upper = -1;
        SafeArrayGetUBound(array, 1, &upper);
        REQUIRE(upper == 0);
        LONG index = 0;
        IUnknown *unknown = nullptr;
        // For an array of interface pointers this adds a reference to the one it hands out. The
        // pointer therefore outlives the array destroyed next, and has to be released by a holder
        // of its own.
        REQUIRE(SafeArrayGetElement(array, &index, &unknown) == S_OK);
        SafeArrayDestroy(array);
        Owned<IUnknown> owned(unknown);
        Owned<ITextRangeProvider> range = Query<ITextRangeProvider>(unknown, kIidTextRangeProvider);
        // A range has no direction, so {9, 1} has to read back as 1 to 9.
        const int from = int(std::min(anchor, caret));
        const int to = int(std::max(anchor, caret));
        CHECK(Offsets(pattern.p, range.p) == std::pair{from, to});
        CHECK(TextOf(range.p) == kHostile.substr(std::size_t(from), std::size_t(to - from)));
    }

    // Two characters from the lone surrogate on: it and CR LF.
    Owned<ITextRangeProvider> range = At(pattern.p, 3);
    int moved = 0;
    // The end goes from 3 over the lone surrogate to 4, then over CR LF to 6.
    REQUIRE(range->MoveEndpointByUnit(TextPatternRangeEndpoint_End, TextUnit_Character, 2,
                                      &moved) == S_OK);
    REQUIRE(range->Select() == S_OK);
    CHECK(box.Selection() == std::pair<std::size_t, std::size_t>{3, 6});
    // FALSE asks for the range at the bottom of the view, and the end of the range, 6, is what
    // gets scrolled to.
    REQUIRE(range->ScrollIntoView(FALSE) == S_OK);
    CHECK(box.scrolledTo == 6);
    // Starts at a value other than the expected one, so the provider must have written its answer.
    SupportedTextSelection supported = SupportedTextSelection_None;
    REQUIRE(pattern->get_SupportedTextSelection(&supported) == S_OK);
    CHECK(supported == SupportedTextSelection_Single);
}

TEST_CASE("ranges compare, find text and answer attributes")
{
    FakeBox box;
    box.text = u"Alpha beta ALPHA";
    win::UiaTextBox uia(box);
    Owned<ITextProvider> pattern = TextPattern(uia.Provider());
    Owned<ITextRangeProvider> document = Document(pattern.p);
    Owned<ITextRangeProvider> copy;
    REQUIRE(document->Clone(copy.Out()) == S_OK);
    BOOL same = FALSE;
    REQUIRE(document->Compare(copy.p, &same) == S_OK);
    CHECK(same);
    int moved = 0;
    // Moves the start from 0 over "Alpha " to 6. The clone has endpoints of its own, so the
    // document range still covers all 16 units and the two differ.
    REQUIRE(copy->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Word, 1, &moved) ==
            S_OK);
    REQUIRE(document->Compare(copy.p, &same) == S_OK);
    CHECK_FALSE(same);
    // The copy stands at 6 to 16 and its end is sent to 0, before its start. A range can't end
    // before it starts, so both end up at 0.
    REQUIRE(copy->MoveEndpointByRange(TextPatternRangeEndpoint_End, document.p,
                                      TextPatternRangeEndpoint_Start) == S_OK);
    CHECK(Offsets(pattern.p, copy.p) == std::pair{0, 0}); // the start followed the end

    struct Row {
        const wchar_t *wanted;
        BOOL backward;
        BOOL ignoreCase;
        int start; // -1: not found
    } const rows[] = {{L"alpha", FALSE, FALSE, -1},
                      {L"alpha", FALSE, TRUE, 0},
                      {L"alpha", TRUE, TRUE, 11},
                      {L"ALPHA", FALSE, FALSE, 11},
                      {L"beta", FALSE, FALSE, 6}};
    // "alpha" in small letters occurs nowhere, so it is found only when case is ignored: at 0
    // searching forward, at 11 searching backward.
    for (const Row &row : rows) {
        CAPTURE(row.start);
        BSTR wanted = SysAllocString(row.wanted);
        Owned<ITextRangeProvider> found;
        // Finding nothing is no failure: the call still returns S_OK, and the null pointer is the
        // answer.
        REQUIRE(document->FindText(wanted, row.backward, row.ignoreCase, found.Out()) == S_OK);
        SysFreeString(wanted);
        if (row.start < 0) {
            CHECK(found.p == nullptr);
            continue;
        }
        REQUIRE(found.p);
        const int length = int(std::wstring_view(row.wanted).size());
        CHECK(Offsets(pattern.p, found.p) == std::pair{row.start, row.start + length});
    }

    VARIANT readOnly;
    REQUIRE(document->GetAttributeValue(kIsReadOnlyAttribute, &readOnly) == S_OK);
    CHECK(readOnly.vt == VT_BOOL);
    CHECK(readOnly.boolVal == VARIANT_FALSE);
    Owned<ITextRangeProvider> none;
    VARIANT anything;
    // This value is passed in, so it must be a valid VARIANT, here an empty one, and not whatever
    // the stack held.
    VariantInit(&anything);
    REQUIRE(document->FindAttribute(kIsReadOnlyAttribute, anything, FALSE, none.Out()) == S_OK);
    CHECK(none.p == nullptr);

    SAFEARRAY *rects = nullptr;
    REQUIRE(copy->ExpandToEnclosingUnit(TextUnit_Word) == S_OK);
    REQUIRE(copy->GetBoundingRectangles(&rects) == S_OK);
    // Each rectangle is four doubles in a row: left, top, width and height. The last two are
    // sizes, not edges: 6 - 0 = 6 and 30 - 10 = 20.
    double values[4] = {};
    for (LONG i = 0; i < 4; ++i)
        REQUIRE(SafeArrayGetElement(rects, &i, &values[i]) == S_OK);
    SafeArrayDestroy(rects);
    CHECK(values[0] == 0); // the stand-in's rectangle: x from the start to the end
    CHECK(values[2] == 6);
    CHECK(values[3] == 20);

    Owned<IRawElementProviderSimple> enclosing;
    REQUIRE(copy->GetEnclosingElement(enclosing.Out()) == S_OK);
    // Compares the pointers themselves: the range must lead back to the same element, not to
    // another one like it.
    CHECK(enclosing.p == uia.Provider());
}

TEST_CASE("the value is set as one edit")
{
    FakeBox box;
    box.text = u"the old text";
    win::UiaTextBox uia(box);
    Owned<IValueProvider> value = Query<IValueProvider>(uia.Provider(), kIidValueProvider);
    // Covers 0 to 12 of the old text. The pattern is a temporary and is released at the end of
    // this line, while the range holds a reference of its own and stays usable.
    Owned<ITextRangeProvider> before = Document(TextPattern(uia.Provider()).p);
    BOOL readOnly = TRUE;
    REQUIRE(value->get_IsReadOnly(&readOnly) == S_OK);
    CHECK_FALSE(readOnly);
    // The new text is four units long, since the thumb takes two, so the end of the earlier range,
    // 12, now lies past it.
    REQUIRE(value->SetValue(L"新的\U0001F44D") == S_OK);
    CHECK(box.text == u"新的\U0001F44D");
    CHECK(TextOf(before.p) == box.text); // a range taken before ends where the text now ends
}

TEST_CASE("the element is an edit box with the Text and Value patterns")
{
    FakeBox box;
    win::UiaTextBox uia(box);
    IRawElementProviderSimple *element = uia.Provider();
    ProviderOptions options{};
    REQUIRE(element->get_ProviderOptions(&options) == S_OK);
    CHECK((options & ProviderOptions_ServerSideProvider) != 0);

    struct Row {
        PROPERTYID property;
        VARTYPE type;
        long value;
    } const rows[] = {
        {UIA_ControlTypePropertyId, VT_I4, kEditControlType},
        {UIA_IsPasswordPropertyId, VT_BOOL, VARIANT_FALSE},
        {UIA_IsKeyboardFocusablePropertyId, VT_BOOL, VARIANT_TRUE},
        {UIA_HasKeyboardFocusPropertyId, VT_BOOL, VARIANT_FALSE},
        {UIA_IsTextPatternAvailablePropertyId, VT_BOOL, VARIANT_TRUE},
        {UIA_IsValuePatternAvailablePropertyId, VT_BOOL, VARIANT_TRUE},
    };
    for (const Row &row : rows) {
        CAPTURE(row.property);
        VARIANT value;
        REQUIRE(element->GetPropertyValue(row.property, &value) == S_OK);
        CHECK(value.vt == row.type);
        // A VARIANT is a union, so the member read has to match its type. VARIANT_TRUE is -1, not
        // 1, which is why the table holds the constants and not plain truth values.
        CHECK((row.type == VT_I4 ? value.lVal : value.boolVal) == row.value);
    }
    VARIANT name;
    REQUIRE(element->GetPropertyValue(UIA_NamePropertyId, &name) == S_OK);
    REQUIRE(name.vt == VT_BSTR);
    // FromBstr frees the string, which is all this VARIANT owns, so it needs no clearing
    // afterwards.
    CHECK(FromBstr(name.bstrVal) == u"输入");

    Owned<IUnknown> none;
    REQUIRE(element->GetPatternProvider(UIA_InvokePatternId, none.Out()) == S_OK);
    CHECK(none.p == nullptr);
}

TEST_CASE("a client that outlives the box gets ELEMENTNOTAVAILABLE, and nothing else")
{
    FakeBox box;
    box.text = u"text";
    auto uia = std::make_unique<win::UiaTextBox>(box);
    IRawElementProviderSimple *element = uia->Provider();
    // Provider() is used without a release throughout these tests, so the holder below needs a
    // reference added for it to give back.
    element->AddRef();
    Owned<IRawElementProviderSimple> held(element);
    Owned<ITextProvider> pattern = TextPattern(element);
    Owned<ITextRangeProvider> range = Document(pattern.p);
    Owned<IValueProvider> value = Query<IValueProvider>(element, kIidValueProvider);
    // From here on the four references are all that keeps the COM objects alive, and they have no
    // box to ask.
    uia.reset();

    BSTR text = nullptr;
    CHECK(range->GetText(-1, &text) == kElementNotAvailable);
    CHECK(text == nullptr);
    int moved = 0;
    CHECK(range->Move(TextUnit_Character, 1, &moved) == kElementNotAvailable);
    CHECK(range->Select() == kElementNotAvailable);
    Owned<ITextRangeProvider> document;
    CHECK(pattern->get_DocumentRange(document.Out()) == kElementNotAvailable);
    SAFEARRAY *selection = nullptr;
    CHECK(pattern->GetSelection(&selection) == kElementNotAvailable);
    CHECK(value->get_Value(&text) == kElementNotAvailable);
    CHECK(value->SetValue(L"x") == kElementNotAvailable);
    VARIANT property;
    CHECK(element->GetPropertyValue(UIA_NamePropertyId, &property) == kElementNotAvailable);
    // The refused SetValue must not have reached the box.
    CHECK(box.text == u"text");
}

namespace {

// The system's client side, looked up as the provider's own calls are. (Wine
// 8 exports its pattern calls as stubs that abort: only a node's properties
// are read here; the patterns are called directly above.)
struct Client {
    using NodeFromHandle = HRESULT WINAPI(HWND, void **);
    using GetPropertyValue = HRESULT WINAPI(void *, PROPERTYID, VARIANT *);
    using Release = BOOL WINAPI(void *);
    // Has to stay the first data member: the three below are initialised in order after it, and
    // Find reads it.
    HMODULE core = LoadLibraryW(L"uiautomationcore.dll");
    NodeFromHandle *nodeFromHandle = Find<NodeFromHandle>("UiaNodeFromHandle");
    GetPropertyValue *getPropertyValue = Find<GetPropertyValue>("UiaGetPropertyValue");
    Release *nodeRelease = Find<Release>("UiaNodeRelease");

    // Gives null when the library or the export is missing, so the pointers must be checked before
    // they are called.
    template <typename Function> Function *Find(const char *name)
    {
        if (!core)
            return nullptr;
        // The detour through a plain function pointer type keeps compilers from warning about a
        // cast between unrelated function types.
        return reinterpret_cast<Function *>(
            reinterpret_cast<void (*)()>(GetProcAddress(core, name)));
    }
};

LRESULT CALLBACK BoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Zero while the window is being created and again once BoxWindow has begun to take it down;
    // messages arriving then go to the default procedure.
    auto *uia = reinterpret_cast<win::UiaTextBox *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    LRESULT result = 0;
    // The result counts only when AnswerGetObject returns true; otherwise the request falls
    // through to the system.
    if (message == WM_GETOBJECT && uia && uia->AnswerGetObject(wParam, lParam, result))
        return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A hidden top-level window standing for the box, answering WM_GETOBJECT
// through the provider as the box does.
struct BoxWindow {
    HWND window = nullptr;
    FakeBox box;
    std::unique_ptr<win::UiaTextBox> uia;

    BoxWindow()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = BoxWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VarneloUiaTestBox";
        // The result isn't checked: a second BoxWindow in the same process finds the class already
        // registered, and creating the window works with that one.
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                 200, nullptr, nullptr, windowClass.hInstance, nullptr);
        REQUIRE(window);
        box.text = kHostile;
        box.window = window;
        uia = std::make_unique<win::UiaTextBox>(box);
        // Done last, when both the box and the provider are complete, because from this line on
        // WM_GETOBJECT reaches them.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(uia.get()));
    }
    ~BoxWindow()
    {
        // The pointer is cleared before the provider goes, since DestroyWindow still sends
        // messages to the procedure, which must not find a deleted object.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        uia.reset();
        DestroyWindow(window);
        CoUninitialize();
    }
};

bool CanHost()
{
    // The first export is needed to answer WM_GETOBJECT, the second to give the element its host
    // window. Without them the callers return early and the case is skipped, not failed.
    if (CoreProvides("UiaReturnRawElementProvider") && CoreProvides("UiaHostProviderFromHwnd"))
        return true;
    test::Skip("this system's UI Automation core cannot host a provider in a window");
    return false;
}

} // namespace

TEST_SUITE("window")
{
    TEST_CASE("in a window: WM_GETOBJECT, the host and the element as a client finds it")
    {
        if (!CanHost())
            return;
        BoxWindow boxWindow;
        // Zero would mean the request went unanswered; a provider handed over gives a nonzero
        // result.
        CHECK(SendMessageW(boxWindow.window, WM_GETOBJECT, 0, kRootObjectId) != 0);
        // Other requests (the older accessibility interface) are left to the system.
        LRESULT result = 0;
        CHECK_FALSE(boxWindow.uia->AnswerGetObject(0, OBJID_CLIENT, result));
        Owned<IRawElementProviderSimple> host;
        REQUIRE(boxWindow.uia->Provider()->get_HostRawElementProvider(host.Out()) == S_OK);
        CHECK(host.p != nullptr);
        boxWindow.uia->TextChanged(); // nobody listens: nothing to do
        boxWindow.uia->SelectionChanged();

        Client client;
        // The second pair of parentheses makes the whole condition one value, since doctest can't
        // take an expression with && apart.
        REQUIRE((client.nodeFromHandle && client.getPropertyValue && client.nodeRelease));
        void *node = nullptr;
        REQUIRE(client.nodeFromHandle(boxWindow.window, &node) == S_OK);
        VARIANT type;
        VariantInit(&type);
        CHECK(client.getPropertyValue(node, UIA_ControlTypePropertyId, &type) == S_OK);
        CHECK(type.vt == VT_I4);
        CHECK(type.lVal == kEditControlType);
        client.nodeRelease(node);
    }
}

TEST_SUITE("client")
{
    TEST_CASE("a client reads the value through the system's core, exactly as stored")
    {
        if (!CanHost())
            return;
        BoxWindow boxWindow;
        Client client;
        REQUIRE((client.nodeFromHandle && client.getPropertyValue && client.nodeRelease));
        void *node = nullptr;
        REQUIRE(client.nodeFromHandle(boxWindow.window, &node) == S_OK);
        VARIANT value;
        VariantInit(&value);
        const HRESULT read = client.getPropertyValue(node, UIA_ValueValuePropertyId, &value);
        // Released before the result is looked at, so that neither the skip nor a failed REQUIRE
        // leaves the node behind.
        client.nodeRelease(node);
        if (read == E_NOTIMPL) {
            test::Skip("this system's UI Automation core reads no Value property for clients");
            return;
        }
        CHECK(read == S_OK);
        REQUIRE(value.vt == VT_BSTR);
        CHECK(FromBstr(value.bstrVal) == kHostile);
    }
}
