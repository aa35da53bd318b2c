#pragma once

#include "materials/controls/ImageList.h"
#include "materials/controls/LxCommon.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
#include <QComboBox>
#include <QLineEdit>
class QToolBar;
#include <QWidget>

namespace materials {


class TdxBarStatic;
class TdxBarControlContainerItem;
class TlxSearchBoxController;
class TlxFormKeyHook;
class TlxSearchBoxBarManager;

enum class TlxSearchBoxOption { soDisableEmptySearch };
using enum TlxSearchBoxOption;
using TlxSearchBoxOptions = unsigned;
constexpr TlxSearchBoxOptions OptionBit(TlxSearchBoxOption o) { return 1u << static_cast<int>(o); }

// What a host offers the controller of its search box.
class IlxSearchBoxController {
public:
    virtual ~IlxSearchBoxController() = default;
    virtual void SetEnabled(bool value) = 0;
    virtual bool GetVisibleComboBox() const = 0;
    virtual void SetVisibleComboBox(bool value) = 0;
    virtual void SetCaptionVisible(bool value) = 0;
    virtual QString GetCaption() const = 0;
    virtual void SetCaption(const QString& value) = 0;
    virtual int GetCaptionWidth() const = 0;
    virtual void SetCaptionWidth(int value) = 0;
    virtual void SetButtonVisible(TlxButtonType button, bool value) = 0;
    virtual void SetButtonEnabled(TlxButtonType button, bool value) = 0;
    virtual void SelectMethod(TlxLocatorMethod method) = 0;
    virtual void SetSearchText(const QString& value) = 0;
    virtual void UpdateLayout() = 0;
    virtual QComboBox* GetComboBox() const = 0;
    virtual QLineEdit* GetSearchEdit() const = 0;
    // Whether the box can be seen (its toolbar is shown); the window shortcuts act only then.
    virtual bool IsBoxVisible() const = 0;
    virtual bool IsLoading() const { return false; }
    virtual bool IsDesigning() const { return false; }
};

// Switches actions off while the user types in the box and gives them back their state afterwards.
class TlxSearchBoxActionsController : public QObject {
    Q_OBJECT
public:
    struct TlxSearchBoxAction {
        QPointer<QAction> Action;
        bool RememberedEnabled = true;
        // The action's name; empty when there is none.
        QString DisplayName() const;
    };

    explicit TlxSearchBoxActionsController(QObject* owner = nullptr) : QObject(owner) {}
    QList<TlxSearchBoxAction>& Actions() { return actions_; }
    // An action that goes is taken off the list.
    void Add(QAction* action);
    void DisableActions();
    void RestoreActions();
    // Deletes the first item that refers to the action.
    void RemoveAction(QAction* action);

private:
    QList<TlxSearchBoxAction> actions_;
};

// The settings of one search box: caption, search kinds, buttons, text field, options and accelerators. It
// reaches the controls only through its host.
class TlxSearchBoxController {
public:
    class TlxCaptionPanel {
    public:
        bool AutoSize() const { return autoSize_; }
        void SetAutoSize(bool v);
        QString Caption() const;
        void SetCaption(const QString& v);
        bool Visible() const { return visible_; }
        void SetVisible(bool v);
        int Width() const;
        void SetWidth(int v);

    private:
        friend class TlxSearchBoxController;
        friend class TlxSearchBoxBarManager;
        explicit TlxCaptionPanel(TlxSearchBoxController& c) : c_(c) {}
        TlxSearchBoxController& c_;
        bool autoSize_ = false;
        bool visible_ = true;
    };

    class TlxMethods {
    public:
        TlxLocatorMethods Available() const { return available_; }
        void SetAvailable(TlxLocatorMethods v) { available_ = v & AllLocatorMethods; }
        TlxLocatorMethod Current() const { return current_; }
        void SetCurrent(TlxLocatorMethod m);

    private:
        friend class TlxSearchBoxController;
        friend class TlxSearchBoxBarManager;
        explicit TlxMethods(TlxSearchBoxController& c) : c_(c) {}
        TlxSearchBoxController& c_;
        TlxLocatorMethods available_ = AllLocatorMethods;
        TlxLocatorMethod current_ = lmContain;
    };

    class TlxSearchButton {
    public:
        TlxButtonType ButtonType() const { return type_; }
        bool Visible() const { return visible_; }
        void SetVisible(bool v);

    private:
        friend class TlxSearchBoxController;
        TlxSearchButton(TlxSearchBoxController& c, TlxButtonType t) : c_(c), type_(t) {}
        TlxSearchBoxController& c_;
        TlxButtonType type_;
        bool visible_ = true;
    };

    class TlxSearchEdit {
    public:
        QString Text() const;
        void SetText(const QString& v);
        int Width() const { return width_; }
        // Widths below 30 are ignored.
        void SetWidth(int v);
        QWidget* EscapeControl() const { return escapeControl_; }
        void SetEscapeControl(QWidget* w) { escapeControl_ = w; }

    private:
        friend class TlxSearchBoxController;
        explicit TlxSearchEdit(TlxSearchBoxController& c) : c_(c) {}
        TlxSearchBoxController& c_;
        int width_ = 30;
        QPointer<QWidget> escapeControl_;
    };

    explicit TlxSearchBoxController(IlxSearchBoxController& host);
    ~TlxSearchBoxController();
    TlxSearchBoxController(const TlxSearchBoxController&) = delete;
    TlxSearchBoxController& operator=(const TlxSearchBoxController&) = delete;

    IlxSearchBoxController& Host() const { return host_; }

    TlxCaptionPanel CaptionPanel{*this};
    TlxMethods Methods{*this};
    TlxSearchButton ButtonFirst{*this, btFirst};
    TlxSearchButton ButtonPrior{*this, btPrior};
    TlxSearchButton ButtonNext{*this, btNext};
    TlxSearchButton ButtonLast{*this, btLast};
    TlxSearchEdit SearchEdit{*this};
    TlxSearchButton& Button(TlxButtonType b);

    bool VisibleComboBox() const { return host_.GetVisibleComboBox(); }
    void SetVisibleComboBox(bool v) { host_.SetVisibleComboBox(v); }
    TlxSearchBoxOptions Options() const { return options_; }
    void SetOptions(TlxSearchBoxOptions o);
    TlxSearchBoxActionsController* ActionsController() const { return actionsController_; }
    void SetActionsController(TlxSearchBoxActionsController* a) { actionsController_ = a; }
    bool AcceleratorsEnabled() const { return acceleratorsEnabled_; }
    void SetAcceleratorsEnabled(bool v);
    bool EscapeEnabled() const { return escapeEnabled_; }
    void SetEscapeEnabled(bool v) { escapeEnabled_ = v; }
    TShortCut MethodShortCut() const { return methodShortCut_; }
    void SetMethodShortCut(TShortCut s);
    TShortCut TextShortCut() const { return textShortCut_; }
    void SetTextShortCut(TShortCut s);

    // The hints of the list and of the text field as they stand ("Вид поиска (Ctrl+K)").
    QString ComboBoxHint() const;
    QString SearchEditHint() const;

    // Each button of the mask enabled or disabled; in design mode they stay enabled.
    void SetButtonsEnabled(TlxButtonTypes buttons, bool enabled);
    void DisableButtons(TlxButtonTypes buttons) { SetButtonsEnabled(buttons, false); }
    void EnableButtons(TlxButtonTypes buttons) { SetButtonsEnabled(buttons, true); }
    // With soDisableEmptySearch the buttons follow whether the trimmed text is empty; without it all are on.
    void UpdateButtons();

    // A key pressed anywhere in the watched window; true when the box used it (Ctrl+K, Ctrl+S).
    bool WindowKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Watches the keyboard of the window the widget belongs to; done once.
    void HookForm(QWidget* anyWidgetOfForm);

private:
    void ApplyHints();

    IlxSearchBoxController& host_;
    TlxSearchBoxOptions options_ = OptionBit(soDisableEmptySearch);
    QPointer<TlxSearchBoxActionsController> actionsController_;
    bool acceleratorsEnabled_ = true;
    bool escapeEnabled_ = true;
    TShortCut methodShortCut_{Qt::ControlModifier, Qt::Key_K};
    TShortCut textShortCut_{Qt::ControlModifier, Qt::Key_S};
    std::unique_ptr<TlxFormKeyHook> hook_;
};

// Disables the four buttons of every live search box.
void DisableAllSearchButtons();
// The live controllers, oldest first.
QList<TlxSearchBoxController*> LiveSearchBoxControllers();

// Places a search box into a named toolbar of a window: a caption, the list of search kinds, the text field and
// the four find buttons, as seven toolbar items named "<name>_dbiCaption" .. "<name>_dbiLast".
class TlxSearchBoxBarManager : public QObject, public IlxSearchBoxController {
    Q_OBJECT
public:
    // Owner is the window that holds the component; the box watches that window's keyboard.
    explicit TlxSearchBoxBarManager(QWidget* owner, const QString& name = QStringLiteral("SearchBox"));
    ~TlxSearchBoxBarManager() override;

    TlxSearchBoxController& Controller() { return *controller_; }

    // The window whose toolbars carry the box.
    QWidget* BarManager() const { return barManager_; }
    void SetBarManager(QWidget* barManager);
    QString BarName() const { return barName_; }
    void SetBarName(const QString& name);
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);

    std::function<void(QObject* sender)> OnChange;
    std::function<void(QObject* sender)> OnMethodChange;
    std::function<void(QObject* sender, TlxButtonType button)> OnButtonClick;
    std::function<void(QObject* sender)> OnFocusChanged;
    std::function<QWidget*(QObject* sender)> OnGetEscapeControl;

    bool IsBarVisible() const;
    void SetBarVisible(bool value);
    void RepaintBar();
    bool EditFocused() const;

    // A key in the text field; true when it was used. Tab and Esc leave the field; Enter finds the first;
    // Ctrl with Home, Up, Down, End the first, previous, next, last, whatever the buttons' state.
    bool EditKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The user picked item Index of the search-kind list.
    void MethodPicked(int index);
    // The text field's text changed.
    void EditTextChanged();
    // The text field gained or lost the focus.
    void EditFocusChanged(bool focused);

    // The toolbar item of a suffix ("Caption", "ComboBox", "Edit", "First", ...), none when not made.
    QAction* Item(const QString& suffix) const;
    QAction* ButtonItem(TlxButtonType b) const { return Item(ButtonNameSuffix(b)); }
    QToolBar* Bar() const;

    // IlxSearchBoxController
    void SetEnabled(bool value) override;
    bool GetVisibleComboBox() const override;
    void SetVisibleComboBox(bool value) override;
    void SetCaptionVisible(bool value) override;
    QString GetCaption() const override;
    void SetCaption(const QString& value) override;
    int GetCaptionWidth() const override { return 0; }
    void SetCaptionWidth(int) override {}
    void SetButtonVisible(TlxButtonType button, bool value) override;
    void SetButtonEnabled(TlxButtonType button, bool value) override;
    void SelectMethod(TlxLocatorMethod method) override;
    void SetSearchText(const QString& value) override;
    void UpdateLayout() override;
    QComboBox* GetComboBox() const override { return combo_; }
    QLineEdit* GetSearchEdit() const override { return edit_; }
    bool IsBoxVisible() const override { return IsBarVisible(); }

    // Refills the list with the kinds of Methods.Available, in kind order.
    void FillMethods();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceItems();
    void FreeItems();
    void UnlinkItems();
    void ApplyGlyphs();
    QString ItemName(const QString& suffix) const;

    std::unique_ptr<TlxSearchBoxController> controller_;
    QPointer<QWidget> barManager_;
    QString barName_;
    QPointer<TImageList> images_;
    QPointer<QLineEdit> edit_;
    QPointer<QComboBox> combo_;
    bool changingList_ = false;
};

}  // namespace materials
