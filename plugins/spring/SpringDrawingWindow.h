#pragma once

// The drawing window of a spring's check road over its drawing logic: the picture, the calculated values,
// the test point's fields with "Применить", and OK / Cancel / Help. Each spring plug-in makes its drawing
// from it with its own logic, picture size and texts.

#include "plugins/spring/SpringDrawingLogic.h"

#include <QDialog>

#include <array>
#include <memory>

class QLineEdit;
class QPushButton;

namespace plugins::spring {

class SpringPictureView;

class SpringDrawingWindow : public QDialog {
public:
    ~SpringDrawingWindow() override;

    SpringDrawingLogic& Logic() { return *logic_; }
    QWidget* PictureView() const;
    QLineEdit* Edit(TestField field) const { return edits_[std::size_t(field)]; }
    QLineEdit* View(CalculatedValue value) const { return views_[std::size_t(value)]; }
    QPushButton* ApplyButton() const { return apply_; }
    void Refresh();
    // "OK": the confirmation; on Yes the files are written and the window closes with OK.
    void Confirm();
    void ApplyClicked();

protected:
    struct DrawingTexts {
        QString title;
        QString calculated;  // the group of the calculated values
        QString tested;      // the group of the test point
        int helpContext;
    };
    SpringDrawingWindow(std::unique_ptr<SpringDrawingLogic> logic, QSize pictureSize, const DrawingTexts& texts,
                        SpringPlugin& plugin, QWidget* parent);
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fieldChanged(TestField field, const QString& text, bool focused);

    SpringPlugin& plugin_;
    std::unique_ptr<SpringDrawingLogic> logic_;
    SpringPictureView* picture_ = nullptr;
    std::array<QLineEdit*, 3> edits_{};
    std::array<QLineEdit*, 4> views_{};
    QPushButton* apply_ = nullptr;
};

}  // namespace plugins::spring
