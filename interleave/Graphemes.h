// Walking a UTF-16 text by characters as a reader sees them (extended
// grapheme clusters), for every caller outside the core: the segmenter's
// rules stay in GraphemeBreak, and no caller pairs its cursor with decoding
// by hand. A lone surrogate half is a code point of its own, as everywhere.
#pragma once

#include "interleave/GraphemeBreak.h"
#include "interleave/Utf16.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace varnelo {

// The code points of a text one at a time, each with whether a cluster
// starts at it. It starts where a cluster starts (the text's start, a line's
// start, any boundary), which counts as a start.
class GraphemeWalker {
public:
    explicit GraphemeWalker(std::u16string_view text, std::size_t from = 0)
        : text_(text), position_(from)
    {
        Read();
        startsCluster_ = true; // GB1: a cluster starts at the first
    }

    bool AtEnd() const { return position_ >= text_.size(); }
    // Where the current code point starts (the text's size at the end).
    std::size_t Position() const { return position_; }
    char32_t CodePoint() const { return code_; }
    // Its units: 1, or 2 for a pair.
    std::size_t Length() const { return length_; }
    bool StartsCluster() const { return startsCluster_; }

    void Next()
    {
        position_ += length_;
        Read();
    }

private:
    void Read()
    {
        if (AtEnd()) {
            code_ = 0;
            length_ = 0;
            startsCluster_ = true; // the end of the text ends the last cluster
            return;
        }
        code_ = CodePointAt(text_, position_, length_);
        startsCluster_ = cursor_.Advance(detail::PropertiesOf(code_));
    }

    std::u16string_view text_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    char32_t code_ = 0;
    bool startsCluster_ = true;
    detail::GraphemeCursor cursor_;
};

// One cluster: text[start, end).
struct GraphemeCluster {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const GraphemeCluster &) const = default;
};

// The clusters of a text from a cluster start on, for range-for:
//     for (const GraphemeCluster cluster : Graphemes(text)) ...
class Graphemes {
public:
    explicit Graphemes(std::u16string_view text, std::size_t from = 0) : text_(text), from_(from) {}

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = GraphemeCluster;
        using difference_type = std::ptrdiff_t;
        using pointer = const GraphemeCluster *;
        using reference = const GraphemeCluster &;

        Iterator() = default;
        Iterator(std::u16string_view text, std::size_t from) : walker_(text, from) { Find(); }

        const GraphemeCluster &operator*() const { return cluster_; }
        const GraphemeCluster *operator->() const { return &cluster_; }
        Iterator &operator++()
        {
            Find();
            return *this;
        }
        void operator++(int) { Find(); }
        bool operator==(std::default_sentinel_t) const { return done_; }

    private:
        // Takes the cluster that starts at the walker's position.
        void Find()
        {
            if (walker_.AtEnd()) {
                done_ = true;
                return;
            }
            cluster_.start = walker_.Position();
            do
                walker_.Next();
            while (!walker_.StartsCluster());
            cluster_.end = walker_.Position();
        }

        GraphemeWalker walker_{std::u16string_view()};
        GraphemeCluster cluster_;
        bool done_ = false;
    };

    Iterator begin() const { return Iterator(text_, from_); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::u16string_view text_;
    std::size_t from_ = 0;
};

// The first cluster boundary after position (the text's size at its end),
// walking from from, a cluster start at or before position.
inline std::size_t NextGraphemeBoundary(std::u16string_view text, std::size_t position,
                                        std::size_t from = 0)
{
    GraphemeWalker walker(text, from);
    while (!walker.AtEnd() && (walker.Position() <= position || !walker.StartsCluster()))
        walker.Next();
    return walker.Position();
}

// The last cluster boundary before position (from if there is none),
// walking from from, a cluster start at or before position. Between the
// halves of a pair, the pair's cluster is the one before.
inline std::size_t PreviousGraphemeBoundary(std::u16string_view text, std::size_t position,
                                            std::size_t from = 0)
{
    std::size_t last = from;
    for (GraphemeWalker walker(text, from); walker.Position() < position && !walker.AtEnd();
         walker.Next())
        if (walker.StartsCluster())
            last = walker.Position();
    return last;
}

} // namespace varnelo
