#include "platform/pictures/widgets/TextsAsWritten.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolTip>

namespace suite::pictures {

namespace {

// The tooltip Qt would show for the help event, as written; null when the widget has none of its own (Qt then asks
// the widget's parent).
QString toolTipAt(QWidget* widget, const QPoint& at, QRect* area) {
    if (auto* view = qobject_cast<QAbstractItemView*>(widget ? widget->parentWidget() : nullptr);
        view && view->viewport() == widget) {
        if (auto* header = qobject_cast<QHeaderView*>(view)) {
            const int section = header->logicalIndexAt(at);
            *area = QRect();
            return section >= 0 && header->model()
                       ? header->model()->headerData(section, header->orientation(), Qt::ToolTipRole).toString()
                       : QString();
        }
        const QModelIndex index = view->indexAt(at);
        *area = view->visualRect(index);
        return index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    }
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        const int tab = tabs->tabAt(at);
        if (tab >= 0) {
            *area = tabs->tabRect(tab);
            return tabs->tabToolTip(tab);
        }
    }
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        QAction* action = menu->actionAt(at);
        if (action && menu->toolTipsVisible()) {
            *area = menu->actionGeometry(action);
            return action->toolTip();
        }
        return QString();
    }
    *area = QRect();
    return widget ? widget->toolTip() : QString();
}

constexpr const char* kTextsMark = "suiteTextsAsWritten";

// A label's text shown as written from its first polish on (Qt polishes a widget before it measures or shows it),
// unless the label was made rich text on purpose. Qt's tooltip is a label too, shown as the filter below says.
void makePlain(QObject* watched) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && label->textFormat() == Qt::AutoText && !label->inherits("QTipLabel"))
        label->setTextFormat(Qt::PlainText);
}

// One for each library that installs it, never a child of the application: a plug-in's library may be unloaded
// while the application goes on; the filter then takes itself out, and another library may install its own.
class TextsAsWritten : public QObject {
public:
    ~TextsAsWritten() override {
        QCoreApplication* application = QCoreApplication::instance();
        if (application && application->property(kTextsMark).value<QObject*>() == this)
            application->setProperty(kTextsMark, QVariant());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) makePlain(watched);
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const auto* help = static_cast<QHelpEvent*>(event);
        QRect area;
        const QString text = toolTipAt(widget, help->pos(), &area);
        if (text.isEmpty() || !Qt::mightBeRichText(text)) return false;  // Qt shows it as plain text itself
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), widget, area);
        return true;
    }
};

}  // namespace

bool ShowTextsAsWritten() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) return false;
    if (application->property(kTextsMark).value<QObject*>()) return true;
    static TextsAsWritten filter;
    application->installEventFilter(&filter);
    application->setProperty(kTextsMark, QVariant::fromValue<QObject*>(&filter));
    return true;
}

}  // namespace suite::pictures
