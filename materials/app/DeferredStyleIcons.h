#pragma once
// The style's standard pictures read when they are first drawn, not when a widget asks for them. Widgets ask at
// their making: every menu bar and tool bar asks for the picture of its extension button ("»"), shown only when
// its commands do not fit. Reading one of the style's pictures (a PNG) makes Qt's image reader load every image
// format plugin installed, with their libraries, before it falls back to its own PNG reader; asked at the start,
// that happened before the main window could show. The icon a widget is given answers as the style's own would;
// the picture and the plugins are read at its first draw.
//
//   TMaterialsApplication application(argc, argv);
//   DeferStyleIcons();

#include <QIcon>
#include <QProxyStyle>

#include <functional>
#include <optional>

namespace materials {

// An icon made by `make` at its first use (drawn, measured, asked its sizes or whether it is null).
QIcon DeferredIcon(std::function<QIcon()> make);

// The application's style, whatever it is (-style, QT_STYLE_OVERRIDE, the desktop's), with its standard icons
// deferred.
class TDeferredIconsStyle : public QProxyStyle {
public:
    explicit TDeferredIconsStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName) {}
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Gives the application (made before) the style it has, its standard icons deferred.
void DeferStyleIcons();

}  // namespace materials
