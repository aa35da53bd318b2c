#pragma once

// "Визуальное тестирование диаграммы пружины растяжения": the drawing of the extension spring's
// check road over `DrawingLogic`.

#include "plugins/tensel/DrawingLogic.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;

namespace plugins::tensel {

class ExtensionPictureView;

class DrawingWindow : public QDialog {
public:
    DrawingWindow(pressel::SpringCore& core, SpringPlugin& plugin, QWidget* parent);
    ~DrawingWindow() override;

    DrawingLogic& Logic() { return logic_; }
    QWidget* PictureView() const;
    QLineEdit* Edit(TestField field) const { return edits_[std::size_t(field)]; }
    QLineEdit* View(CalculatedValue value) const { return views_[std::size_t(value)]; }
    QPushButton* ApplyButton() const { return apply_; }
    void Refresh();
    // "OK": the confirmation; on Yes the files are written and the window closes with OK.
    void Confirm();
    void ApplyClicked();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fieldChanged(TestField field, const QString& text, bool focused);

    SpringPlugin& plugin_;
    DrawingLogic logic_;
    ExtensionPictureView* picture_ = nullptr;
    std::array<QLineEdit*, 3> edits_{};
    std::array<QLineEdit*, 4> views_{};
    QPushButton* apply_ = nullptr;
};

}  // namespace plugins::tensel
