#include "materials/app/DeferredStyleIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>


namespace materials {

namespace {

// The icon, made at the first use.
struct TDeferred {
    std::function<QIcon()> make;
    std::optional<QIcon> icon;
    QIcon& Icon() {
        if (!icon) icon = make();
        return *icon;
    }
};

// Answers as the icon made would: QIcon calls pixmap() at a device pixel ratio of 1 and scaledPixmap() above it,
// each with the size already in device pixels, which the made icon is asked again through QIcon's own scaling.
class TDeferredIconEngine : public QIconEngine {
public:
    explicit TDeferredIconEngine(TDeferred deferred) : deferred_(std::move(deferred)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        deferred_.Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = qApp->devicePixelRatio();
        if (!(ratio > 1.0)) return deferred_.Icon().actualSize(size, mode, state);
        return deferred_.Icon().actualSize(size / ratio, mode, state) * ratio;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return deferred_.Icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return deferred_.Icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return deferred_.Icon().availableSizes(mode, state);
    }
    QString iconName() override { return deferred_.Icon().name(); }
    bool isNull() override { return deferred_.Icon().isNull(); }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        deferred_.Icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        deferred_.Icon().addFile(fileName, size, mode, state);
    }
    QString key() const override { return QStringLiteral("materials-deferred"); }
    // QIcon clones the engine of a shared icon before changing it: the copy makes its own.
    QIconEngine* clone() const override { return new TDeferredIconEngine(deferred_); }

private:
    TDeferred deferred_;
};

}  // namespace

QIcon DeferredIcon(std::function<QIcon()> make) {
    return QIcon(new TDeferredIconEngine(TDeferred{std::move(make), {}}));
}

QIcon TDeferredIconsStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                        const QWidget* widget) const {
    // Asked later of the same style with what it is asked now; the style or the widget may be gone by then (the
    // application given another style), and then the application's style answers.
    std::optional<QStyleOption> asked;
    if (option) asked = *option;
    return DeferredIcon([style = QPointer<QStyle>(baseStyle()), standardIcon, asked,
                         widget = QPointer<const QWidget>(widget)] {
        QStyle* answering = style ? style.data() : QApplication::style();
        return answering->standardIcon(standardIcon, asked ? &*asked : nullptr, widget.data());
    });
}

void DeferStyleIcons() {
    QApplication::setStyle(new TDeferredIconsStyle(QApplication::style()->name()));
}

}  // namespace materials
