#include "ui/skin_images.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>

namespace tvk {

QString SkinImagePath(const QString& imageName) {
    QString base = imageName;
    base.remove(QRegularExpression(QStringLiteral("\\.png$")));
    // Hot and pushed variants of a button share the normal picture.
    static const QRegularExpression variant(QStringLiteral("(_?)(nomal|Nomal|hot|Hot|push|Push)$"));
    base.remove(variant);
    if (base == QStringLiteral("bgHeadDefaulte2_big"))
        base = QStringLiteral("bgHeadDefaulte2");
    return QStringLiteral(":/icons/") + base + QStringLiteral(".svg");
}

QIcon SkinIcon(const QString& imageName) {
    return QIcon(SkinImagePath(imageName));
}

void SetButtonImage(QAbstractButton* button, const QString& imageName) {
    button->setIcon(SkinIcon(imageName));
    button->setProperty(kImageProperty, imageName);
}

void SetLabelImage(QLabel* label, const QString& imageName) {
    const QSize size = label->size().isEmpty() ? QSize(32, 32) : label->size();
    label->setPixmap(SkinIcon(imageName).pixmap(size));
    label->setProperty(kImageProperty, imageName);
}

}  // namespace tvk
