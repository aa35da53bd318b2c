/*
 * Binds the picker's widgets to TlxImageSelectLogic, which holds the state. Button clicks and the
 * combo's popup call into the logic; the logic answers through OnViewChanged, and ShowLogic then
 * rebuilds the combo and the buttons from it.
 */
#include "materials/controls/ImageSelect.h"

#include "materials/controls/ImageList.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPixmap>
#include <QToolButton>

namespace materials {

namespace {

// A combo that asks the picker before its list opens.
class TlxImageCombo : public QComboBox {
public:
    TlxImageCombo(TlxImageSelectLogic& logic, QWidget* parent) : QComboBox(parent), logic_(logic) {}
    void showPopup() override {
        // DropDown may switch the combo from the single picture to the image list, refilling it
        // through ShowLogic, so it has to run before the popup opens.
        if (logic_.DropDown()) QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        logic_.CloseUp(currentIndex());
    }

private:
    TlxImageSelectLogic& logic_;
};

}  // namespace

TlxImageSelect::TlxImageSelect(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    combo_ = new TlxImageCombo(logic_, this);
    combo_->setIconSize(QSize(16, 16));
    select_ = new QToolButton(this);
    select_->setText(QStringLiteral("..."));
    clear_ = new QToolButton(this);
    clear_->setText(QStringLiteral("X"));
    layout->addWidget(combo_, 1);
    layout->addWidget(select_);
    layout->addWidget(clear_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(100, combo_->sizeHint().height());
    logic_.OnViewChanged = [this] { ShowLogic(); };
    connect(select_, &QToolButton::clicked, this, [this] { ChooseFile(); });
    connect(clear_, &QToolButton::clicked, this, [this] { logic_.Clear(); });
    // OnViewChanged has not fired yet, so the first state is shown by a direct call.
    ShowLogic();
}

void TlxImageSelect::ShowLogic() {
    // Refilling the combo emits its signals; the flag keeps a call made from inside from starting
    // a second refill.
    if (showing_) return;
    showing_ = true;
    combo_->clear();
    if (logic_.ShowsImages()) {
        if (TImageList* images = logic_.Images())
            for (int i = 0; i < images->Count(); ++i) combo_->addItem(QIcon(QPixmap::fromImage(images->Image(i))), QString(), i);
    } else if (!logic_.IsEmpty()) {
        combo_->addItem(QIcon(QPixmap::fromImage(logic_.Picture())), QString(), 0);
    }
    // A combo selects the first item added to it when empty, so -1 has to be set explicitly while
    // the image list shows.
    combo_->setCurrentIndex(logic_.ItemIndex() < combo_->count() ? logic_.ItemIndex() : -1);
    select_->setVisible(logic_.SelectButtonVisible());
    clear_->setVisible(logic_.ClearButtonVisible());
    clear_->setEnabled(logic_.ClearButtonEnabled());
    showing_ = false;
}

void TlxImageSelect::ChooseFile() {
    // The dialog may only close on a file the picker accepts: it opens again on any other.
    for (;;) {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          QStringLiteral("Bitmaps (*.bmp) (16x16) (*.bmp)"));
        // Cancelling gives an empty name and ends here, with the picture kept and OnSelect not
        // called.
        if (file.isEmpty()) return;
        if (!logic_.CanCloseOn(file)) continue;
        logic_.FileChosen(file);
        return;
    }
}

}  // namespace materials
