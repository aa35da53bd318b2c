/*
 * Disables the buttons and actions of a form and later gives each the enabled state it had before,
 * with saved_ carrying those states between the two calls.
 */
#include "plugins/spring/GroundForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

namespace plugins::spring {

void GroundForm::Ground(QWidget* form) {
    // Grounding twice would otherwise record the disabled state as the one to restore.
    UnGround();
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        saved_.push_back({button, button->isEnabled()});
        button->setEnabled(false);
    }
    for (QAction* action : form->findChildren<QAction*>()) {
        saved_.push_back({action, action->isEnabled()});
        action->setEnabled(false);
    }
}

void GroundForm::UnGround() {
    for (const Saved& s : saved_) {
        // A null object matches neither cast and is skipped.
        if (auto* button = qobject_cast<QAbstractButton*>(s.object.data())) {
            button->setEnabled(s.enabled);
        } else if (auto* action = qobject_cast<QAction*>(s.object.data())) {
            action->setEnabled(s.enabled);
        }
    }
    saved_.clear();
}

}  // namespace plugins::spring
