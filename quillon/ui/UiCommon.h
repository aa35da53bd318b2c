#pragma once
// What every window of the component shares: titles and displayed texts, message boxes and the save dialog
// that tests can replace, the control states a window's logic sets, modal windows, and small screen helpers.

#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace quillon {

// The catalog's product title (window captions, the application title, box captions) and the title of its
// standard parts (the first tab), both interface texts.
QString ProductTitle();
QString StandardPartsTitle();
// Every user-visible text of the windows passes here (the interface translation).
QString Tr(const QString& text);

// The decimal separator numbers show with in the windows: one setting of the component (the comma, as the suite's
// Russian texts write numbers), never the system's locale's. Numbers typed take "," and "." alike.
QChar DisplayDecimalSeparator();
void SetDisplayDecimalSeparator(QChar separator);
// A value as the windows show it: a number with that separator ("1.5" -> "1,5" under a Russian locale), any other
// text as it is ("Ц9.хр"); a number with the unit of its parameter after it ("1,5 мм").
QString DisplayValueText(const QString& text, const QString& unit = QString());
// A parameter's name as the windows show it, in words: its last bracket word, a free value's range after it left
// out ("[Размеры]Длина, мм" gives "Длина, мм", "Глубина, мм [1;200]" gives "Глубина, мм"); a name without brackets
// stays whole.
QString ParameterDisplayName(const QString& name);
// That name taken apart into its words and the unit the catalog names after its last comma, as headers of
// tables show it ("Длина, мм": "Длина" and "мм"); no unit when the name names none of the usual units.
struct ParameterWords {
    QString words;
    QString unit;
};
ParameterWords ParameterWordsOf(const QString& name);

// --- Message boxes -------------------------------------------------------------------------------------------

enum class MsgIcon { Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo };
// Answers of a box.
inline constexpr int kMsgOk = 1;
inline constexpr int kMsgYes = 6;
inline constexpr int kMsgNo = 7;

// How the windows ask and tell the user. The component shows Qt message boxes over the active window; tests
// install their own service and answer by script.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual int Show(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) = 0;
};
// Null puts the Qt boxes back.
void SetMessageService(MessageService* service);
int ShowMessage(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok);

// The save-file dialog: a filter of "label|pattern|label|pattern..." pairs, the 1-based index of the
// chosen pair, the proposed and the chosen file name, the default extension (without the dot), and an
// overwrite prompt. The component shows a Qt dialog; tests install their own.
struct SaveFileRequest {
    QString caption;
    QString fileName;
    QString filter;
    int filterIndex = 1;
    QString defaultExt;
};
using SaveFileDialog = std::function<bool(SaveFileRequest&)>;
// An empty function puts the Qt dialog back.
void SetSaveFileDialog(SaveFileDialog dialog);
// False when the user cancelled.
bool AskSaveFileName(SaveFileRequest& request);

// --- Control states ------------------------------------------------------------------------------------------

// What a window's logic decides about one of its controls (a menu item, button, page or panel, by object
// name): shown, enabled, checked (down for tool buttons), caption and hint. The widget applies each change.
struct ControlState {
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    QString text;
    QString hint;
};

class ControlStates : public QObject {
    Q_OBJECT
public:
    // The state of a control (made with the defaults when first named).
    const ControlState& operator[](const QString& name) const;
    bool Visible(const QString& name) const { return (*this)[name].visible; }
    bool Enabled(const QString& name) const { return (*this)[name].enabled; }
    bool Checked(const QString& name) const { return (*this)[name].checked; }
    QString Text(const QString& name) const { return (*this)[name].text; }
    QString Hint(const QString& name) const { return (*this)[name].hint; }

    void SetVisible(const QString& name, bool value);
    void SetEnabled(const QString& name, bool value);
    void SetChecked(const QString& name, bool value);
    void SetText(const QString& name, const QString& value);
    void SetHint(const QString& name, const QString& value);

    const std::map<QString, ControlState>& All() const { return states_; }

signals:
    void Changed(const QString& name);

private:
    // Sets one field of the control's state; a change is announced.
    template <typename T>
    void assign(const QString& name, T ControlState::*field, const T& value);
    mutable std::map<QString, ControlState> states_;
};

// --- Modal windows -------------------------------------------------------------------------------------------

// The screen side of a modal window: runs its loop and ends it. A window's logic holds one; without one (a
// test of the logic alone) a modal show returns the result the logic already set.
class ModalView {
public:
    virtual ~ModalView() = default;
    virtual int Exec() = 0;
    virtual void Done(int result) = 0;
};

// The logic of a modal window: its result and the loop it ends.
class ModalLogic {
public:
    virtual ~ModalLogic() = default;
    void SetView(ModalView* view) { view_ = view; }
    ModalView* View() const { return view_; }
    // Shows the window modally; its modal result.
    int ShowModal();
    // Ends the modal loop with the result.
    void Close(int result);
    int ModalResult() const { return modalResult_; }
    bool IsShowing() const { return showing_; }

private:
    ModalView* view_ = nullptr;
    int modalResult_ = 0;
    bool showing_ = false;
};

// Runs pending events once (the windows' "process pending messages").
void ProcessMessages();
// The hourglass cursor while a scope runs.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
// Puts text on the clipboard (nothing without a GUI application).
void CopyToClipboard(const QString& text);

}  // namespace quillon
