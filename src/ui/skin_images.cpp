/*
 * Maps skin image names to compiled-in SVG resources and draws them. The setters also store the
 * name in the control's "image" property. Rendered pixmaps, both skin pictures and head photos,
 * are kept in QPixmapCache under keys that include the size.
 */
#include "ui/skin_images.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QPixmapCache>
#include <QRegularExpression>

namespace tvk {

QString SkinImagePath(const QString& imageName) {
    QString base = imageName;
    base.remove(QRegularExpression(QStringLiteral("\\.png$")));
    // Hot and pushed variants of a button share the normal picture.
    static const QRegularExpression variant(QStringLiteral("(_?)(nomal|Nomal|hot|Hot|push|Push)$"));
    // Example: "btnDeviceConnHot.png" loses ".png" and then "Hot", which gives
    // ":/icons/btnDeviceConn.svg". An underscore before the variant is removed as well.
    base.remove(variant);
    if (base == QStringLiteral("bgHeadDefaulte2_big"))
        base = QStringLiteral("bgHeadDefaulte2");
    return QStringLiteral(":/icons/") + base + QStringLiteral(".svg");
}

QIcon SkinIcon(const QString& imageName) {
    return QIcon(SkinImagePath(imageName));
}

QPixmap SkinPixmap(const QString& imageName, QSize size) {
    const QString key = QStringLiteral("tvk:%1:%2x%3").arg(imageName).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = SkinIcon(imageName).pixmap(size);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

void SetButtonImage(QAbstractButton* button, const QString& imageName) {
    button->setIcon(SkinIcon(imageName));
    button->setProperty(kImageProperty, imageName);
}

void SetLabelImage(QLabel* label, const QString& imageName) {
    // A label with no size yet gets a 32 x 32 picture.
    const QSize size = label->size().isEmpty() ? QSize(32, 32) : label->size();
    label->setPixmap(SkinIcon(imageName).pixmap(size));
    label->setProperty(kImageProperty, imageName);
}

QPixmap HeadPixmap(const QString& path, int side) {
    // An empty path, or one that is not a regular file, falls back to the default head picture at
    // the same side.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return SkinPixmap(QStringLiteral("bgHeadDefaulte2.png"), {side, side});
    const QString key = QStringLiteral("tvk:head:%1:%2").arg(side).arg(path);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        // KeepAspectRatioByExpanding covers side x side, so one dimension can come out larger than
        // side.
        pixmap = QPixmap(path).scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

}  // namespace tvk
