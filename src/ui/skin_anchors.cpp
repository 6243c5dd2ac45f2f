/*
 * Keeps the children of one container in place as it resizes. Anchor records a child's drawn
 * geometry and edges, and each Resize of the container re-places every recorded child from the
 * growth since construction. After CentreAll, children not yet recorded, including ones polished
 * later, are recorded with no edges.
 */
#include "ui/skin_anchors.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

namespace tvk {
namespace {

// One axis: the drawn start and length, the growth of the container, the two anchors.
std::pair<int, int> Axis(int start, int length, int growth, bool first, bool second) {
    // Worked example with start 800, length 40 and growth 100: both anchors give (800, 140), the
    // second alone (900, 40), the first alone (800, 40), and neither (850, 40). When the container
    // shrinks, a stretched length stops at 0.
    if (first && second)
        return {start, std::max(0, length + growth)};
    if (second)
        return {start + growth, length};
    if (first)
        return {start, length};
    return {start + growth / 2, length};
}

}  // namespace

SkinAnchors::SkinAnchors(QWidget* container)
    : QObject(container), container_(container), drawn_(container->size()) {
    container->installEventFilter(this);
}

void SkinAnchors::Anchor(QWidget* child, Qt::Edges edges) {
    items_.push_back({child, child->geometry(), edges});
    Place(items_.back());
}

void SkinAnchors::CentreAll() {
    centreAll_ = true;
    for (QObject* o : container_->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && !Known(w))
            Anchor(w, {});
    }
}

bool SkinAnchors::Known(const QWidget* w) const {
    for (const Item& item : items_) {
        if (item.widget == w)
            return true;
    }
    return false;
}

void SkinAnchors::Place(const Item& item) const {
    // A widget deleted since it was anchored is skipped, because its QPointer is then null.
    if (!item.widget)
        return;
    const QSize growth = container_->size() - drawn_;
    const auto [x, w] = Axis(item.drawn.x(), item.drawn.width(), growth.width(), item.edges & Qt::LeftEdge,
                             item.edges & Qt::RightEdge);
    const auto [y, h] = Axis(item.drawn.y(), item.drawn.height(), growth.height(), item.edges & Qt::TopEdge,
                             item.edges & Qt::BottomEdge);
    item.widget->setGeometry(x, y, w, h);
}

bool SkinAnchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched != container_)
        return false;
    if (event->type() == QEvent::Resize) {
        for (const Item& item : items_)
            Place(item);
    } else if (event->type() == QEvent::ChildPolished && centreAll_) {
        // A control the code added after the skin was built, placed where the skin would have it.
        auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (w && !w->isWindow() && !Known(w))
            Anchor(w, {});
    }
    // Events always pass on, so the container still handles its own resize.
    return false;
}

}  // namespace tvk
