#pragma once

#include "materials/controls/LocatorLogic.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;

namespace materials {

// A filter bar above a grid: a list of search kinds and a value field whose button searches. The behaviour
// is its Logic(); the widget shows it and reports the user's doings.
class TlxLocator : public QWidget {
    Q_OBJECT
public:
    explicit TlxLocator(QWidget* parent = nullptr);
    TlxLocatorLogic& Logic() { return logic_; }
    const TlxLocatorLogic& Logic() const { return logic_; }

    // Fills the list and selects "contains"; a window calls it once its settings are made.
    void Loaded();
    void SetValue(const QString& value);
    void SetLocatorButton(bool visible);
    bool Focused() const;
    void FocusValue();

    QComboBox* MethodList() const { return combo_; }
    QLineEdit* ValueEdit() const { return edit_; }
    QAction* SearchAction() const { return searchAction_; }
    QAction* ValueButton() const { return button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FollowValue();

    TlxLocatorLogic logic_;
    QComboBox* combo_;
    QLineEdit* edit_;
    QAction* button_;
    QAction* searchAction_;
    bool selecting_ = false;
};

}  // namespace materials
