#include "materials/controls/BarItems.h"

#include <QLabel>

namespace materials {

TdxBarStatic::TdxBarStatic(QObject* owner) : QWidgetAction(owner) {}

QWidget* TdxBarStatic::createWidget(QWidget* parent) {
    auto* label = new QLabel(text(), parent);
    label->setContentsMargins(4, 0, 4, 0);
    connect(this, &QAction::changed, label, [this, label] {
        label->setText(text());
        label->setVisible(isVisible());
    });
    return label;
}

TdxBarControlContainerItem::~TdxBarControlContainerItem() {
    // The links go before the item, so that a control still lent comes back to its maker, which frees it.
    const QList<QObject*> linked = associatedObjects();
    for (QObject* o : linked)
        if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(this);
}

QWidget* TdxBarControlContainerItem::createWidget(QWidget* parent) {
    // One control can stand on one toolbar only: a second link shows nothing.
    if (!control_ || lent_) return nullptr;
    lent_ = true;
    control_->setParent(parent);
    control_->show();
    return control_;
}

void TdxBarControlContainerItem::deleteWidget(QWidget* widget) {
    if (widget != control_) {
        QWidgetAction::deleteWidget(widget);
        return;
    }
    lent_ = false;
    widget->hide();
    widget->setParent(nullptr);
}

}  // namespace materials
