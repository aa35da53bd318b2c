/*
 * Puts Qt widgets over logic forms that the windows take by reference and do not own, so a window
 * that keeps the reference must not outlive its form. The four modal dialogs are started through
 * Exec() and ended through Done(), which hands the result code to QDialog::done(). The splash and
 * progress windows have no such pair and return no result code of their own.
 */
#pragma once
// The widgets of the browser's small dialogs over their logic (SmallDialogs.h).

#include "quillon/ui/SmallDialogs.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace quillon {

class AddToFavDialog : public QDialog, public ModalView {
    Q_OBJECT
public:
    AddToFavDialog(AddToFavForm& form, QWidget* parent);
    ~AddToFavDialog() override;
    int Exec() override;
    void Done(int result) override { done(result); }
    // Escape and the window's close button arrive here in a QDialog. Passing them to the form
    // makes them take the path of btnCancelClick(), with mrCancel (-1) instead of QDialog's own 0.
    void reject() override { form_.btnCancelClick(); }

private:
    AddToFavForm& form_;
    QLineEdit* name_;
    QTreeView* folders_;
};

class TextInputDialog : public QDialog, public ModalView {
    Q_OBJECT
public:
    TextInputDialog(TextInputForm& form, QWidget* parent);
    ~TextInputDialog() override;
    int Exec() override;
    void Done(int result) override { done(result); }
    void reject() override { form_.btnCancelClick(); }
    QLineEdit* Edit() const { return text_; }

private:
    TextInputForm& form_;
    QLabel* prompt_;
    QLineEdit* text_;
};

class AdviceDialog : public QDialog, public ModalView {
    Q_OBJECT
public:
    AdviceDialog(AdviceForm& form, QWidget* parent);
    ~AdviceDialog() override;
    int Exec() override;
    void Done(int result) override { done(result); }

private:
    AdviceForm& form_;
    QLabel* message_;
    QCheckBox* unShow_;
};

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    SplashWindow(SplashForm& form, QWidget* parent);
};

class AboutDialog : public QDialog, public ModalView {
    Q_OBJECT
public:
    AboutDialog(AboutForm& form, QWidget* parent);
    ~AboutDialog() override;
    int Exec() override { return exec(); }
    void Done(int result) override { done(result); }
    QWidget* CreditsBox() const { return credits_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyControl(const QString& name);
    AboutForm& form_;
    QWidget* credits_;
};

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(ProgressForm& form, QWidget* parent = nullptr);

private:
    void show_();
    ProgressForm& form_;
    // As many labels as ProgressForm::Stages() has entries; StageEnabled() and StageBold() accept
    // the same indexes, 0 to 3.
    QLabel* stages_[4];
    QLabel* counter_;
    QLabel* time_;
    QProgressBar* bar_;
    QPlainTextEdit* events_;
    // ProgressForm has no timer of its own and counts each TimerTick() as one second.
    QTimer clock_;
};

// The title picture of the product (about box, splash window).
QImage ProductPicture(int width, int height);

}  // namespace quillon
