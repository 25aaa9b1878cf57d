#include "ui/StyleManager.h"

#include "ui/ApplicationTitle.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPalette>
#include <QStyleFactory>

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
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

QString StyleSheet(const QString &resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

bool TrySetStyle(const QString &name, bool showErrors)
{
    if (name != QLatin1String(kLightStyleName)) {
        if (showErrors)
            QMessageBox::critical(nullptr, ApplicationTitle(),
                                  QStringLiteral("未找到样式“%1”。").arg(name));
        return false;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(LightPalette());
    qApp->setStyleSheet(StyleSheet(QStringLiteral(":/styles/light.qss")));
    return true;
}

} // namespace varnelo
