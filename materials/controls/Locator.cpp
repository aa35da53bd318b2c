/*
 * Joins a combo box of search kinds and a line edit to the logic object, which holds the method
 * and the text and builds the expression. User changes go from the controls to the logic through
 * signals and the event filter; a method set in code comes back through OnSelectItem. The
 * selecting_ flag separates the two directions, so a selection made in code is not reported as a
 * pick. The owner makes its settings first and then calls Loaded, which fills the list.
 */
#include "materials/controls/Locator.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

#include <utility>

namespace materials {

TlxLocator::TlxLocator(QWidget* parent) : QWidget(parent) {
    setFixedHeight(24);
    setMinimumWidth(235);
    combo_ = new QComboBox(this);
    combo_->setGeometry(2, 0, 145, 24);
    combo_->setToolTip(FilterConditionHint());
    edit_ = new QLineEdit(this);
    edit_->setToolTip(FilterConditionHint());
    button_ = edit_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    button_->setEnabled(false);
    // The action is added to no widget: its Ctrl+S is handled with the other keys of the two fields.
    searchAction_ = new QAction(this);
    searchAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    searchAction_->setEnabled(false);
    setTabOrder(combo_, edit_);
    combo_->installEventFilter(this);
    edit_->installEventFilter(this);

    // The earlier flag value is put back rather than false, because Loaded calls this while it
    // holds the flag itself.
    logic_.OnSelectItem = [this](int index) {
        const bool wasSelecting = std::exchange(selecting_, true);
        // An index past the items clears the selection: during the first Loaded the list is still
        // empty, so index 1 becomes -1 here.
        combo_->setCurrentIndex(index < combo_->count() ? index : -1);
        selecting_ = wasSelecting;
    };
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!selecting_) logic_.MethodPicked(index);
    });
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        logic_.TextChanged(text);
        FollowValue();
    });
    connect(button_, &QAction::triggered, this, [this] { logic_.Search(); });
    connect(searchAction_, &QAction::triggered, this, [this] { logic_.Search(); });
    // The edit takes what is left of the combo box: at the minimum width of 235 it is 84 wide and
    // ends 3 short of the edge.
    edit_->setGeometry(148, 0, std::max(0, width() - 145 - 6), 24);
}

void TlxLocator::Loaded() {
    selecting_ = true;
    logic_.Loaded();
    combo_->clear();
    combo_->addItems(logic_.MethodItems());
    combo_->setCurrentIndex(static_cast<int>(logic_.Method()));
    selecting_ = false;
    FollowValue();
    edit_->setGeometry(148, 0, std::max(0, width() - 145 - 6), 24);
}

void TlxLocator::SetValue(const QString& value) { edit_->setText(value); }

void TlxLocator::SetLocatorButton(bool visible) {
    logic_.SetLocatorButton(visible);
    button_->setVisible(visible);
}

bool TlxLocator::Focused() const { return combo_->hasFocus() || edit_->hasFocus(); }

void TlxLocator::FocusValue() {
    setFocus();
    edit_->setFocus();
}

void TlxLocator::FollowValue() {
    searchAction_->setEnabled(logic_.SearchEnabled());
    button_->setEnabled(searchAction_->isEnabled());
}

// Returning true keeps a used key from the field, so Ctrl+S or the cancel shortcut does not reach
// it as well.
bool TlxLocator::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == combo_ || watched == edit_) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (logic_.KeyDown(key->key(), key->modifiers())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TlxLocator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    edit_->setGeometry(148, 0, std::max(0, width() - 145 - 6), 24);
}

}  // namespace materials
