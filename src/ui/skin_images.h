#pragma once
// The images of the skins. Controls keep the image names the skins use ("button_rec_start.png",
// "btnDeviceConn.png"); the pictures themselves are SVGs compiled into the program, found by the
// base name (normal, hot and pushed variants share one picture; hover and press are drawn by the
// style sheet).
//
// Where an image is the state of a control (the play buttons, the device indicator), the image
// name is kept in the control's dynamic property "image", so that code and tests read the state
// from the control itself.
#include <QIcon>
#include <QString>

class QAbstractButton;
class QLabel;

namespace tvk {

inline constexpr const char* kImageProperty = "image";

// "button_call_tel_nomal.png" -> ":/icons/button_call_tel.svg".
QString SkinImagePath(const QString& imageName);
QIcon SkinIcon(const QString& imageName);
// The picture at a size, drawn once and then taken from Qt's pixmap cache (list entries draw
// the same few pictures thousands of times).
QPixmap SkinPixmap(const QString& imageName, QSize size);
// Sets the button's picture and its "image" property.
void SetButtonImage(QAbstractButton* button, const QString& imageName);
// Sets the label's picture (scaled to the label) and its "image" property.
void SetLabelImage(QLabel* label, const QString& imageName);

}  // namespace tvk
