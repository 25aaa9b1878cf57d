/*
 * Holds one title for the whole program; while it is empty, the program's name is returned in its
 * place.
 */
#include "ui/ApplicationTitle.h"

#include <QCoreApplication>

namespace varnelo {
namespace {

QString &StoredTitle()
{
    static QString title;
    return title;
}

} // namespace

void SetApplicationTitle(const QString &title)
{
    StoredTitle() = title;
}

QString ApplicationTitle()
{
    return StoredTitle().isEmpty() ? QCoreApplication::applicationName() : StoredTitle();
}

} // namespace varnelo
