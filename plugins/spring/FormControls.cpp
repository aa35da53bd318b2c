/*
 * Builds the widgets the spring forms have in common and handles the key, focus and mouse events
 * of their fields. The event helpers are handed an event together with callbacks, and their result
 * tells the caller what became of it. Focus changes and picker openings are put off with zero
 * timers until the current event is done. SearchWait and PickOtherMaterial bracket longer
 * operations, changing the form before and putting it back after.
 */
#include "plugins/spring/FormControls.h"

#include "plugins/common/Translator.h"
#include "plugins/spring/MaterialLink.h"
#include "plugins/spring/SpringPlugin.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace plugins::spring {

KeyHandling FilterTypedKey(QLineEdit* edit, const QKeyEvent* key, const KeyFilter& filter) {
    if (key->text().isEmpty() || key->modifiers() & (Qt::AltModifier | Qt::ControlModifier) || key->key() == Qt::Key_Escape
        || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return
        || key->key() == Qt::Key_Enter) {
        return KeyHandling::NotTyping;
    }
    // Backspace is passed as '\b' whatever text the key event carries, so a filter has one value
    // to test for.
    const QChar typed = key->key() == Qt::Key_Backspace ? QChar(u'\b') : key->text().at(0);
    const auto passed = filter(edit->hasSelectedText() ? QString() : edit->text(), typed);
    if (!passed) {
        return KeyHandling::Dropped;
    }
    // Nothing is inserted here in this case; the field still has to process the key itself. After
    // Replaced the character is already in, so letting the key through as well would enter a
    // second one.
    if (*passed == u'\b' || *passed == typed) {
        return KeyHandling::Typed;
    }
    // insert also removes the selected text, which matches the empty text the filter was given.
    edit->insert(QString(*passed));
    return KeyHandling::Replaced;
}

void KeepFocus(QLineEdit* edit) {
    // Setting the focus inside a focus-out event would compete with the change still under way.
    // With edit as the context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, edit, [edit] {
        if (edit->window() == QApplication::activeModalWidget()) {
            edit->setFocus();
        }
    });
}

FormButtons MakeFormButtons(QWidget* form) {
    FormButtons b{new QPushButton(QStringLiteral("OK"), form), new QPushButton(QStringLiteral("Отмена"), form),
                  new QPushButton(QStringLiteral("Справка"), form)};
    b.ok->setObjectName(QStringLiteral("ButtonOk"));
    b.ok->setDefault(true);
    b.cancel->setObjectName(QStringLiteral("ButtonCancel"));
    // In a dialog push buttons are auto-default, so Enter would press this one whenever it had the
    // focus. Switching that off here and for the help button leaves Enter to OK.
    b.cancel->setAutoDefault(false);
    b.help->setObjectName(QStringLiteral("ButtonHelp"));
    b.help->setAutoDefault(false);
    b.help->setShortcut(QKeySequence(Qt::Key_F1));
    return b;
}

void AddInputFormMenu(QLayout* formLayout, QWidget* form, const std::function<void()>& load) {
    auto* menu = new QMenuBar(form);
    menu->setObjectName(QStringLiteral("MainMenuProjectCalc"));
    QMenu* file = menu->addMenu(QStringLiteral("Файл"));
    QAction* loadAction = file->addAction(QStringLiteral("Загрузить данные"));
    loadAction->setObjectName(QStringLiteral("N_Variant"));
    loadAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // With form as the context object the connection ends with the form, so load is not called
    // after that.
    QObject::connect(loadAction, &QAction::triggered, form, load);
    QAction* about = menu->addAction(QStringLiteral("О программе"));
    about->setObjectName(QStringLiteral("N_About"));
    about->setVisible(false);
    formLayout->setMenuBar(menu);
}

// The form owns the box and the buttons, but the layout has no parent yet: the caller has to add
// it to a layout of the form. The input button stays hidden until PickOtherMaterial shows it.
MaterialRow MakeMaterialRow(QWidget* form) {
    MaterialRow row{new QHBoxLayout, new QComboBox(form), new QPushButton(QStringLiteral("..."), form),
                    new QPushButton(QStringLiteral("..."), form)};
    row.box->setObjectName(QStringLiteral("ComboBoxMat"));
    row.box->setMaxVisibleItems(9);
    row.other->setObjectName(QStringLiteral("BitBtnOth_Mat"));
    row.input->setObjectName(QStringLiteral("BitBtnInputOth_Mat"));
    for (QPushButton* button : {row.other, row.input}) {
        button->setToolTip(QStringLiteral("Ввод данных по Другому материалу"));
        button->setAutoDefault(false);
    }
    row.input->hide();
    row.layout->addWidget(row.box, 1);
    row.layout->addWidget(row.other);
    row.layout->addWidget(row.input);
    return row;
}

void ShowMaterials(QComboBox* box, const QStringList& entries, int index) {
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) {
        shown.push_back(box->itemText(i));
    }
    // Refilling an unchanged box would reset its current entry and emit index changes for nothing.
    if (shown != entries) {
        box->clear();
        box->addItems(entries);
    }
    // After the refill, because clear and addItems change the current index themselves. An index
    // of -1 leaves no entry chosen.
    box->setCurrentIndex(index);
}

bool FieldLeft(QLineEdit* edit, const QEvent* event, const std::function<bool()>& changed) {
    if (event->type() != QEvent::FocusOut) {
        return false;
    }
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    // Another window taking the focus (a message, the result form) is not leaving the field.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        return true;
    }
    // changed comes first in the condition so that the value is processed even when the field is
    // disabled or hidden; those two only decide whether the focus can return.
    if (!changed() && edit->isEnabled() && edit->isVisible()) {
        // An invalid value keeps the focus, without a message.
        KeepFocus(edit);
    }
    return true;
}

void AddPickerButton(QLineEdit* edit, const std::function<void()>& open) {
    QAction* drop = edit->addAction(edit->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    QObject::connect(drop, &QAction::triggered, edit, open);
}

// Unlike FieldLeft, this returns false for a focus-out, so the field still does its own handling,
// and left has no say in where the focus goes.
bool PickerFieldEvent(QLineEdit* edit, const QEvent* event, const std::function<void()>& open,
                      const std::function<void()>& left) {
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // The picker opens once the click is done, not inside the field's own mouse handling.
        QTimer::singleShot(0, edit, open);
        return true;
    case QEvent::MouseButtonPress:
        if (static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton) {
            QTimer::singleShot(0, edit, open);
            return true;
        }
        return false;
    case QEvent::FocusOut: {
        // Another window taking the focus (a picker, a message) is not leaving the field.
        const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            left();
        }
        return false;
    }
    default:
        return false;
    }
}

// The form is grounded before the wait window exists, and the window is gone before the buttons
// come back to life.
void SearchWait::Show(QWidget* form, bool show) {
    if (!show) {
        wait_.reset();
        ground_.UnGround();
        return;
    }
    ground_.Ground(form);
    wait_ = std::make_unique<QWidget>(form, Qt::Tool | Qt::FramelessWindowHint);
    wait_->setObjectName(QStringLiteral("WaitWindow"));
    auto* layout = new QVBoxLayout(wait_.get());
    layout->addWidget(new QLabel(TranslateText(QStringLiteral("Идет расчет. Подождите, пожалуйста...")), wait_.get()));
    wait_->show();
    // Paints at once: a search running in this thread keeps the event loop from delivering the
    // normal paint event.
    wait_->repaint();
}

void ShowField(QLineEdit* edit, const QString& text, bool red) {
    // setText moves the cursor to the end and drops the selection, which would disturb typing if
    // it ran for an unchanged text.
    if (edit->text() != text) {
        edit->setText(text);
    }
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, red ? Qt::red : Qt::black);
    edit->setPalette(palette);
}

void PickOtherMaterial(SpringPlugin& plugin, QPushButton* input, const std::function<void(MaterialPicker&)>& pick) {
    input->show();
    plugin.Guard([&plugin, &pick] {
        // The picker lives only for this call, so pick must not keep a reference to it.
        LibraryMaterialPicker picker(plugin.pluginFolder + MaterialPickerLibraryName);
        pick(picker);
    });
    input->hide();
}

}  // namespace plugins::spring
