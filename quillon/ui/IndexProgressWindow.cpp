/*
 * Adapts the progress dialog to the interface the indexer reports through. Texts, the maximum and
 * clearing go to the form, which works without a window, while caption, showing and hiding reach a
 * window that exists only when widgets are available.
 */
#include "quillon/ui/IndexProgressWindow.h"

#include "quillon/ui/SmallDialogWidgets.h"
#include "quillon/ui/SmallDialogs.h"
#include "quillon/ui/UIForms.h"

namespace quillon {

namespace {

class IndexProgressWindow : public IndexProgress {
public:
    IndexProgressWindow() {
        if (UIForms::WithWidgets())
            window_ = std::make_unique<ProgressWindow>(form_);
    }
    void SetCaption(const QString& caption) override {
        if (window_)
            window_->setWindowTitle(caption);
    }
    void Show() override {
        if (window_)
            window_->show();
        ProcessMessages();
    }
    void Hide() override {
        if (window_)
            window_->hide();
    }
    void progress(const QString& text) override { form_.progress(text); }
    void SetMax(int max) override { form_.SetMax(max); }
    void ClearMemo() override { form_.ClearEvents(); }

private:
    ProgressForm form_;
    // Null without widgets. Declared after form_, from which it is built, so it is destroyed
    // first.
    std::unique_ptr<ProgressWindow> window_;
};

}  // namespace

std::unique_ptr<IndexProgress> MakeIndexProgressWindow() {
    return std::make_unique<IndexProgressWindow>();
}

}  // namespace quillon
