#pragma once
// The number box of the windows: a spin box that shows its number with the component's display separator and takes a
// typed "," or "." alike as the decimal separator, whatever the system's locale says.

#include <QDoubleSpinBox>

namespace quillon {

class NumberBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit NumberBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
};

}  // namespace quillon
