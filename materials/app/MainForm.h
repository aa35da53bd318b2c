#pragma once
// The main window of the program until the catalog's own main window takes its place: the managed main form with
// its menus, the (empty) catalog tree and the status bar. It keeps its placement per user and flushes the
// configuration when it closes.

#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"

class QLabel;
class QMenuBar;
class QStatusBar;
class QTreeWidget;

namespace materials {

class TfrmMain : public TManagedForm, public IStoredSettings, public ITreeKindSource {
    Q_OBJECT
public:
    // Catalog: the connection the window shows in its status bar (its password already masked).
    explicit TfrmMain(const QString& catalog, QWidget* parent = nullptr);

    void LoadSettings(TCustomRegistry&) override {}
    void SaveSettings(TCustomRegistry&) override {}
    int GetTreeKind() override { return 0; }

    QMenuBar* MenuBar() const { return menuBar_; }
    QStatusBar* StatusBar() const { return statusBar_; }
    QTreeWidget* Tree() const { return tree_; }

protected:
    // The main window stays open on Escape; only its close command and the title bar close it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMenuBar* menuBar_;
    QTreeWidget* tree_;
    QStatusBar* statusBar_;
    QLabel* editState_;
    QLabel* catalog_;
};

// The hidden placeholder main window of an automation run: no border, caption "ser"; closing it frees it.
class TfrmDummy : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDummy(QWidget* parent = nullptr);
};

}  // namespace materials
