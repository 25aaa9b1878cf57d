// The engine's measuring through the toolkit: advances of shaped runs, and
// caret positions in a line laid out exactly as the box draws it.
#pragma once

#include "textbox/TextMeasurer.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>

namespace varnelo {

class QtTextMeasurer : public textbox::TextMeasurer {
public:
    explicit QtTextMeasurer(const QFont &font) { SetFont(font); }

    void SetFont(const QFont &font);
    const QFont &Font() const { return font_; }
    void SetTabDistance(qreal distance);

    double Advance(std::u16string_view run) override;
    double CaretX(std::u16string_view line, std::size_t index) override;
    std::size_t IndexAt(std::u16string_view line, double x) override;

    // A line laid out as the box draws it: one line, no wrapping, left to
    // right with right-to-left runs in visual order.
    void Prepare(QTextLayout &layout) const;

private:
    // The layout of the line asked about last, kept for the next question.
    const QTextLayout &LineLayout(std::u16string_view line);

    QFont font_;
    qreal tabDistance_ = 64;
    std::unique_ptr<QTextLayout> line_;
};

QString ToQString(std::u16string_view text);
// A view of a string's own units, valid while it lives unchanged.
std::u16string_view ToU16(const QString &text);

} // namespace varnelo
