#pragma once
// The source of an inherited property value ("Информация об источнике свойства"): the object the value comes from,
// with its class and a button that opens its own window in inform mode.

#include "platform/objectmodel/Object.h"

#include <QDialog>

class QLineEdit;
class QLabel;
class QToolButton;

namespace materials {

class TfrmInheritedPropValueInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInheritedPropValueInfo(om::Object* object, QWidget* parent = nullptr);
    QLabel* ClassLabel() const { return class_; }
    QLineEdit* ObjectEdit() const { return object_; }
    QToolButton* InformButton() const { return inform_; }

private:
    QLabel* class_ = nullptr;
    QLineEdit* object_ = nullptr;
    QToolButton* inform_ = nullptr;
};

void ShowInheritedPropValueInfo(om::Object* object);

}  // namespace materials
