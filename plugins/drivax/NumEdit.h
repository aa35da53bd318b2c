#pragma once

// `TNumEdit`: the single-line edit through which the V-belt windows take every number. It accepts
// only the characters of a number of its kind, keeps a written value inside an optional range, shows
// out-of-range text in red and formats the value with a fixed number of decimals.

#include <QLineEdit>

namespace plugins::drivax {

enum class NumEditValueType { vtNmFloat, vtNmInteger };

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    NumEditValueType ValueType() const { return valueType_; }
    void SetValueType(NumEditValueType type);
    int Decimals() const { return decimals_; }
    void SetDecimals(int decimals);
    double MinValue() const { return minValue_; }
    double MaxValue() const { return maxValue_; }
    void SetMinValue(double v);
    void SetMaxValue(double v);
    void SetRange(double minValue, double maxValue);
    // Reading parses the text (the shown separator, or a point; 0 for an unreadable text) and does not clamp.
    double Value() const;
    // Writing clamps into the range; the text changes only when the stored value does.
    void SetValue(double x);
    bool InRange() const { return inRange_; }
    // The input windows swallow "-": their numbers are never negative.
    void SetRefuseMinus(bool refuse) { refuseMinus_ = refuse; }

    double Clamp(double x) const;
    QString FormattedValue(double x) const;
    // The key filter: false for a character the edit refuses; a point comes back as the shown separator.
    bool FilterCharacter(QChar& c) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void onTextChanged(const QString& text);

    NumEditValueType valueType_ = NumEditValueType::vtNmFloat;
    int decimals_ = 3;
    double minValue_ = 0;
    double maxValue_ = 0;
    mutable double value_ = 0;
    bool inRange_ = true;
    bool refuseMinus_ = false;
    QPalette normalPalette_;
};

}  // namespace plugins::drivax
