#pragma once
// The host's list of curve styles: each of the 24 system styles with its number, its name and a
// sample painted by the library's line painter on a device context. Esc closes the window.
#include <QImage>
#include <QListWidget>
#include <QWidget>

namespace outside::vantrel {

// A sample of curve style n (0-23 the system styles) painted into an image of the given size.
QImage PaintStyleSample(unsigned short n, QSize size);

class StylesWindow : public QWidget {
public:
    explicit StylesWindow(QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }
    static constexpr QSize kSampleSize{200, 20};

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidget* list_;
};

} // namespace outside::vantrel
