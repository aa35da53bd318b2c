#pragma once
// The widget of the fastener-set configurator over its logic (TKRConfig.h).

#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QStandardItem;
class QToolBar;
class QTreeView;

namespace quillon {

class SISystemState;
class TKRConfigForm;
class TKRConfigFrame;

// The screen side of the fastener-set configurator: the tree of available parts with its picture, the set
// tree with its tool bar and warnings, and the parameter panel with the preview. It shows the logic's models
// and states and forwards the user's actions.
class TKRConfigWidget : public QWidget {
    Q_OBJECT
public:
    TKRConfigWidget(TKRConfigForm& form, QWidget* parent = nullptr);

    QTreeView* PartsView() const { return parts_; }
    QTreeView* ContentView() const { return content_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Column 0 of the set tree as wide as its names.
    void fitContentNames();
    QAction* addCommand(QToolBar* bar, const char* name, void (TKRConfigForm::*slot)());
    QWidget* buildParts();
    QWidget* buildContent();
    QWidget* buildParameters();
    void applyControl(const QString& name);
    void applyAllControls();
    void showParams();
    void showWarnings();
    void showPreview();
    QStandardItem* contentItem(const QModelIndex& index) const;

    TKRConfigForm& form_;
    QTreeView* parts_ = nullptr;
    QLabel* partPicture_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTreeView* content_ = nullptr;
    QPlainTextEdit* warnings_ = nullptr;
    QLabel* warningImage_ = nullptr;
    QLineEdit* packLength_ = nullptr;
    QComboBox* diameter_ = nullptr;
    QComboBox* step_ = nullptr;
    QComboBox* secondStep_ = nullptr;
    QComboBox* view_ = nullptr;
    QLabel* preview_ = nullptr;
    bool updating_ = false;
};

// The configurator of a session's browser window, with its page on the window when it has one.
std::unique_ptr<TKRConfigFrame> MakeTKRConfigFrame(SISystemState& state, QWidget* owner);

}  // namespace quillon
