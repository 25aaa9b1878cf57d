// The application title: the caption of the program's own message dialogs.
// It is not the window caption, which the main window sets itself.
#pragma once

#include <QString>

namespace varnelo {

void SetApplicationTitle(const QString &title);
// The title set last, or the program's name before any is set.
QString ApplicationTitle();

} // namespace varnelo
