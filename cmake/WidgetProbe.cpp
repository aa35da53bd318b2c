// A program built against a library that must build without widgets (suite_without_widgets in Suite.cmake). Built as
// it stands it needs only Qt's core, which every such library gives; with SUITE_PROBE_WIDGET_HEADER it includes
// <QWidget>, which the compiler must not find; with SUITE_PROBE_WIDGET_SYMBOL it makes a widget through the
// constructor's declaration alone (no header is needed to name it), which the linker must not resolve.
#if defined(SUITE_PROBE_WIDGET_HEADER)
#include <QWidget>
#endif

#include <QString>
#include <Qt>

#if defined(SUITE_PROBE_WIDGET_SYMBOL)
class QWidget {
public:
    explicit QWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};
#endif

int main() {
#if defined(SUITE_PROBE_WIDGET_HEADER) || defined(SUITE_PROBE_WIDGET_SYMBOL)
    const QWidget* widget = new QWidget(nullptr);
    return widget != nullptr ? 0 : 1;
#else
    return QString::number(1).isEmpty() ? 1 : 0;
#endif
}
