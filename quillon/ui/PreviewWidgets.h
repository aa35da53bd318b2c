#pragma once
// The widgets of the browser's picture and model previews over the browser's logic (MainForm.h).

#include <QWidget>

namespace quillon {

class MainForm;
class WaitIndicator;

// The paint box of the browser's model preview: shows what the form's renderer drew and hands the user's mouse
// and the box's size to the form.
class PreviewPaintBox : public QWidget {
public:
    explicit PreviewPaintBox(MainForm& form, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MainForm& form_;
};

// The paint box of a wait indicator.
class WaitPaintBox : public QWidget {
public:
    explicit WaitPaintBox(WaitIndicator& indicator, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WaitIndicator& indicator_;
};

}  // namespace quillon
