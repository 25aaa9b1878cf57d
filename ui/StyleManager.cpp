/*
 * Switches the whole application to the built-in light look, or leaves it untouched. The request
 * is settled first, by loading the style sheet that belongs to the name; only when that succeeds
 * are the Fusion style, the light palette and the sheet set on the application object, one after
 * another. A failed lookup returns before these three calls, so no caller ends up with half a
 * look.
 */
#include "ui/StyleManager.h"

#include "ui/ApplicationTitle.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPalette>
#include <QStyleFactory>

#include <optional>

namespace varnelo {
namespace {

QPalette LightPalette()
{
    const QColor buttonFace(0xf0, 0xf0, 0xf0);
    const QColor windowText(0x00, 0x00, 0x00);
    const QColor disabledText(0x80, 0x80, 0x80);
    QPalette palette;
    palette.setColor(QPalette::Window, buttonFace);
    palette.setColor(QPalette::Button, buttonFace);
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::ButtonText, windowText);
    palette.setColor(QPalette::Text, windowText);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xd7));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    palette.setColor(QPalette::ToolTipText, windowText);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
    palette.setColor(QPalette::Mid, QColor(0xa0, 0xa0, 0xa0));
    palette.setColor(QPalette::Dark, QColor(0x69, 0x69, 0x69));
    palette.setColor(QPalette::Shadow, windowText);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    // Without a colour group, setColor sets the active, inactive and disabled colours alike, so
    // the grey for disabled text has to come after the calls above or they would overwrite it.
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

// The style sheet of a built-in style; none when its resource is missing.
std::optional<QString> StyleSheet(const QString &name)
{
    // The comparison is case-sensitive: "Light" is found, "light" is not.
    if (name != QLatin1String(kLightStyleName))
        return std::nullopt;
    QFile file(QStringLiteral(":/styles/light.qss"));
    // An empty sheet still counts as found; only a file that cannot be opened makes the style
    // missing.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

bool TrySetStyle(const QString &name, bool showErrors)
{
    // A style is its palette and its sheet together: without the sheet it is
    // not there, and nothing of it is applied.
    const std::optional<QString> sheet = StyleSheet(name);
    if (!sheet) {
        if (showErrors)
            QMessageBox::critical(nullptr, ApplicationTitle(),
                                  QStringLiteral("未找到样式“%1”。").arg(name));
        return false;
    }
    // The application takes ownership of the new style object, so nothing here deletes it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(LightPalette());
    qApp->setStyleSheet(*sheet);
    return true;
}

} // namespace varnelo
