#pragma once
// The skins place their controls for one size of their container (the main window's 902 x 602).
// When the container is resized, each anchored control keeps its distances to the edges it is
// anchored to: anchored to both edges of an axis it stretches, to one it follows that edge, to
// neither it stays centred on that axis.
//
//   SkinAnchors anchors(titleBar);                       // its size now is the drawn size
//   anchors.Anchor(btnClosed, Qt::TopEdge | Qt::RightEdge);  // stays in the top right corner
//   anchors.CentreAll();                                 // the rest (and later children) centred
#include <QObject>
#include <QPointer>
#include <QRect>
#include <vector>

class QWidget;

namespace tvk {

class SkinAnchors : public QObject {
  public:
    explicit SkinAnchors(QWidget* container);

    void Anchor(QWidget* child, Qt::Edges edges);
    // Every child not anchored otherwise, also one added later, stays centred on both axes (its
    // place as drawn is where it stands when it is first shown).
    void CentreAll();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Item {
        QPointer<QWidget> widget;
        QRect drawn;
        Qt::Edges edges;
    };
    void Place(const Item& item) const;
    bool Known(const QWidget* w) const;

    QWidget* container_;
    QSize drawn_;
    std::vector<Item> items_;
    bool centreAll_ = false;
};

}  // namespace tvk
