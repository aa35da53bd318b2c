/*
 * Shows the own-variant row as two fields and passes edits of them to the logic, which writes into
 * the row at once. The event filter sees keys, mouse presses and focus losses before the fields
 * do, and from there checks values or opens a picker. After Apply or an accepted picker the fields
 * are filled again from the logic's texts. The Apply button's state is derived from the logic, so
 * each path that may change the row ends in refresh().
 */
#include "plugins/spring/UserDataWindow.h"

#include "plugins/spring/FormControls.h"
#include "plugins/spring/PickerWindows.h"
#include "plugins/spring/SpringFormLogic.h"
#include "plugins/spring/SpringPlugin.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace plugins::spring {

UserDataWindow::UserDataWindow(ResultLogic& result, std::function<void()> onRowRewritten, QWidget* parent)
    : QDialog(parent), result_(result), logic_(result), onRowRewritten_(std::move(onRowRewritten)) {
    setObjectName(QStringLiteral("TFormUserData"));
    setWindowTitle(QStringLiteral("Свой вариант"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    editDpr_ = new QLineEdit(logic_.DprText(), this);
    editDpr_->setObjectName(QStringLiteral("EditDpr"));
    editNs_ = new QLineEdit(logic_.NsText(), this);
    editNs_->setObjectName(QStringLiteral("EditNs"));
    // The drop-down buttons of the fields open the pickers.
    auto* dprDrop = editDpr_->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    auto* nsDrop = editNs_->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(dprDrop, &QAction::triggered, this, &UserDataWindow::OpenDiameterPicker);
    connect(nsDrop, &QAction::triggered, this, &UserDataWindow::OpenCoilPicker);
    form->addRow(QStringLiteral("Диаметр проволоки, мм"), editDpr_);
    form->addRow(QStringLiteral("Число рабочих витков"), editNs_);
    layout->addLayout(form);
    for (QLineEdit* e : {editDpr_, editNs_}) {
        e->installEventFilter(this);
    }
    // textEdited is sent for the user's edits and not for setText, so filling the field from the
    // logic does not run the check again.
    connect(editDpr_, &QLineEdit::textEdited, this, [this](const QString& t) {
        logic_.DprChanged(t);
        refresh();
    });
    apply_ = new QPushButton(QStringLiteral("Применить"), this);
    apply_->setObjectName(QStringLiteral("ButtonApply"));
    apply_->setToolTip(QStringLiteral("Применить данные"));
    connect(apply_, &QPushButton::clicked, this, [this] {
        logic_.Apply();
        // Applying may have moved both numbers to the nearest allowed ones, so the fields must be
        // read back from the logic.
        editDpr_->setText(logic_.DprText());
        editNs_->setText(logic_.NsText());
        // An empty std::function would throw when called; the owner may pass none.
        if (onRowRewritten_) {
            onRowRewritten_();
        }
        refresh();
    });
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(apply_, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ButtonOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ButtonCancel"));
    QPushButton* help = buttons->addButton(QStringLiteral("Справка"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("ButtonHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // OK and Cancel just end the dialog with their result; neither calls Apply, and a typed number
    // is already in the row by then.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { result_.Plugin().ShowHelp(result_.Core().kind == SpringKind::Extension ? 77 : 34); });
    layout->addWidget(buttons);
    // The applied numbers start at zero, so the button is on from the start when the row holds a
    // non-zero diameter or coil number.
    refresh();
}

void UserDataWindow::refresh() {
    apply_->setEnabled(logic_.ApplyEnabled());
}

bool UserDataWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The coil number is set only through its picker.
        const bool coils = edit == editNs_;
        const KeyHandling handling = FilterTypedKey(edit, static_cast<QKeyEvent*>(event), [coils](const QString& text, QChar key) {
            return coils ? std::nullopt : FilterNumberKey(text, key, 6);
        });
        if (handling == KeyHandling::Replaced) {
            logic_.DprChanged(edit->text());
            refresh();
        }
        // True stops the event here, so the line edit does not insert a key that was dropped or
        // already replaced.
        return handling == KeyHandling::Dropped || handling == KeyHandling::Replaced;
    }
    case QEvent::MouseButtonDblClick:
        // The picker runs its own event loop in exec(). The zero timer starts it once this mouse
        // event is finished, and with `this` as context it is not started if the window is gone by
        // then.
        QTimer::singleShot(0, this, edit == editDpr_ ? &UserDataWindow::OpenDiameterPicker : &UserDataWindow::OpenCoilPicker);
        return true;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            QTimer::singleShot(0, this, edit == editDpr_ ? &UserDataWindow::OpenDiameterPicker : &UserDataWindow::OpenCoilPicker);
            return true;
        }
        return false;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window, such as a picker, or opening a popup menu is not leaving
        // the field: checking here would pull the focus back from it.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            return false;
        }
        const bool keep = edit == editDpr_ ? logic_.DprChanged(edit->text()) : logic_.NsChanged(edit->text());
        refresh();
        if (keep) {
            // An off-catalogue value keeps the focus until OK, Cancel or Apply.
            KeepFocus(edit);
        }
        // The line edit still has to handle its own loss of focus, even when the focus is to
        // return.
        return false;
    }
    default:
        return false;
    }
}

void UserDataWindow::OpenDiameterPicker() {
    DiameterPickerWindow picker(result_.Core(), this);
    // A cancelled picker leaves the field's text as typed, while an accepted one has its number
    // read back from the row.
    if (picker.exec() == QDialog::Accepted) {
        logic_.DiameterPicked();
        editDpr_->setText(logic_.DprText());
        editDpr_->setFocus();
    }
    refresh();
}

void UserDataWindow::OpenCoilPicker() {
    CoilPickerWindow picker(result_.Core(), false, this);
    if (picker.exec() == QDialog::Accepted) {
        logic_.CoilsPicked();
        editNs_->setText(logic_.NsText());
        editNs_->setFocus();
    }
    refresh();
}

}  // namespace plugins::spring
