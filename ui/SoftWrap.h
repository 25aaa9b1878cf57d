// Where the paragraphs of a text wrap in a box of a given width: the same
// breaks the toolkit's own layout makes (Unicode line breaking, words moved
// whole to the next line, a word longer than a line broken between two
// characters as a reader sees them), found from the font's advances without
// laying the text out.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace varnelo {

// The advance the toolkit gives each character of one font, measured the
// first time the character is met and then kept: a long text repeats few
// distinct characters, and measuring a colour emoji decodes its bitmap.
class CharacterWidths {
public:
    // How the toolkit treats a character's script: shaped even with shaping
    // off (its words are measured whole), not shaped, or taking the script of
    // what comes before it.
    enum class Script : unsigned char { Inherited, Shaped, Unshaped };
    struct Entry {
        qreal advance = -1; // -1: not measured yet
        qreal overhang = 0; // ink past the advance on the right (a negative right bearing)
        Script script = Script::Inherited;
        bool costly = false; // its glyph comes from a colour bitmap font, decoded at each layout
    };

    explicit CharacterWidths(const QFont &font);
    ~CharacterWidths();
    CharacterWidths(const CharacterWidths &) = delete;
    CharacterWidths &operator=(const CharacterWidths &) = delete;

    // The widths of font shared by everything that shows it while any of them
    // holds on to them.
    static std::shared_ptr<CharacterWidths> For(const QFont &font);

    const Entry &Of(char32_t code)
    {
        auto &page = pages_[code >> 8];
        if (page) {
            const Entry &entry = page[code & 0xFF];
            if (entry.advance >= 0)
                return entry;
        }
        return Measure(code);
    }
    // The advance of a run that the toolkit shapes as a whole.
    qreal ShapedAdvance(QStringView text);

    const QFont &Font() const { return font_; }
    // The largest overhang the font admits to: the toolkit looks at a
    // character's own overhang only when the line is within this of full.
    qreal EdgeAllowance() const { return edgeAllowance_; }
    // How many characters and shaped runs have been measured so far.
    std::size_t MeasuredCount() const { return measured_; }

private:
    const Entry &Measure(char32_t code);

    QFont font_;
    QFontMetricsF metrics_;
    qreal edgeAllowance_;
    // The font's families in order, as the toolkit falls back through them,
    // and whether each is a colour bitmap font.
    std::vector<std::pair<QRawFont, bool>> families_;
    // 256 code points a page, a page made when one of them is first met.
    std::array<std::unique_ptr<Entry[]>, 0x1100> pages_;
    QHash<QString, qreal> shapedRuns_;
    std::size_t measured_ = 0;
};

// Whether the toolkit's layout lets a line break after code and lets it
// hang past the edge: every space but the no-break ones.
bool IsBreakingSpace(char32_t code);

// The positions at which the second, third, … visual line of each paragraph
// of text starts; paragraphs end in LF, CR, CR LF or U+2029, and a line also
// ends after U+2028. costly, if given, gets for each position the number of
// costly characters (CharacterWidths::Entry::costly) on the line it ends.
QList<qsizetype> SoftLineStarts(QStringView text, CharacterWidths &widths, qreal width,
                                QList<int> *costly = nullptr);
QList<qsizetype> SoftLineStarts(QStringView text, const QFont &font, qreal width);

} // namespace varnelo
