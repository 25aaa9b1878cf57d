// Where a long paragraph wraps in a box of a given width: the same breaks the
// toolkit's own layout makes (Unicode line breaking, words moved whole to the
// next line, a word longer than a line broken anywhere), found from the
// font's advances without laying the text out.
#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace varnelo {

// The positions at which the second, third, … visual line of text starts.
QList<qsizetype> SoftLineStarts(const QString &text, const QFont &font, qreal width);

} // namespace varnelo
