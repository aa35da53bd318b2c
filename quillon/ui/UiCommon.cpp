/*
 * Turns parameter names and values into the text the windows show, and puts message boxes, save
 * dialogs and modal loops behind replaceable back ends. A message or a save request goes to the
 * back end a caller installed, and to the Qt one when there is none. The Qt parts first check for
 * a running QApplication, so the same logic also runs without a screen. Control states are stored
 * by name and announce a change only when a value really differs. A modal window's logic hands its
 * loop to a view and keeps the result.
 */
#include "quillon/ui/UiCommon.h"

#include "quillon/component/ApiObjects.h"
#include "quillon/component/Attribute.h"

#include "quillon/core/Localization.h"
#include "platform/typing/TypeAhead.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>

#include <atomic>

namespace quillon {

QString ProductTitle() {
    return Tr(QStringLiteral("Справочник стандартных изделий"));
}

QString StandardPartsTitle() {
    return CatalogTitle();
}

QString Tr(const QString& text) {
    return TranslateInterfaceString(text);
}

namespace {
// Kept as a plain UTF-16 unit so that it can be atomic: a reader on another thread gets the old
// separator or the new one.
std::atomic<char16_t> displayDecimalSeparator{u','};
}  // namespace

QChar DisplayDecimalSeparator() {
    return QChar(displayDecimalSeparator.load());
}

void SetDisplayDecimalSeparator(QChar separator) {
    displayDecimalSeparator = separator.unicode();
}

// Numbers are recognised on a trimmed copy with the comma turned into a point and read in the C
// locale, so "1,5" and "1.5" both count. "1.000,5" becomes "1.000.5", is no number and comes back
// unchanged.
QString DisplayValueText(const QString& text, const QString& unit) {
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    QLocale::c().toDouble(number, &ok);
    // Text that is no number, an empty one included, also goes without the unit.
    if (!ok)
        return text;
    // The separators are replaced in the caller's text, not in the copy made for the check, so
    // spaces around a number without a unit survive.
    QString shown = text;
    shown.replace(QLatin1Char(','), DisplayDecimalSeparator());
    shown.replace(QLatin1Char('.'), DisplayDecimalSeparator());
    // The no-break space keeps a number and its unit on one line where text wraps.
    return unit.isEmpty() ? shown : shown.trimmed() + QChar(0x00A0) + unit;
}

// The range is cut only when its bracket is not the first character: "Глубина, мм [1;200]" loses
// it, while a name that is nothing but "[1;200]" goes uncut to the bracket step.
QString ParameterDisplayName(const QString& name) {
    QString text = name.trimmed();
    // A free value's range ("[1;200]") closes its column's name; it is no word of the name.
    if (const qsizetype open = text.lastIndexOf(QLatin1Char('[')); open > 0 && text.endsWith(QLatin1Char(']')) &&
                                                                   text.indexOf(QLatin1Char(';'), open) > 0)
        text = text.left(open).trimmed();
    const QString word = LastBracketWord(text).trimmed();
    // An empty bracket word falls back to the whole text, so only a blank name gives a blank
    // result.
    return word.isEmpty() ? text : word;
}

ParameterWords ParameterWordsOf(const QString& name) {
    // The units of the dimensions, masses, forces, pressures and angles catalogs give, as "Длина, мм" names them.
    static const QStringList units = {QStringLiteral("мм"),  QStringLiteral("см"),  QStringLiteral("м"),
                                      QStringLiteral("мкм"), QStringLiteral("г"),   QStringLiteral("кг"),
                                      QStringLiteral("т"),   QStringLiteral("Н"),   QStringLiteral("кН"),
                                      QStringLiteral("Н·м"), QStringLiteral("Па"),  QStringLiteral("кПа"),
                                      QStringLiteral("МПа"), QStringLiteral("°"),   QStringLiteral("%")};
    const QString shown = ParameterDisplayName(name);
    const qsizetype comma = shown.lastIndexOf(QLatin1Char(','));
    // Only an exact, case-sensitive match counts as a unit. "Длина, мм" splits at its comma, but
    // with any other word after the last comma the whole name stays in the words.
    if (comma > 0 && units.contains(shown.mid(comma + 1).trimmed()))
        return {shown.left(comma).trimmed(), shown.mid(comma + 1).trimmed()};
    return {shown, QString()};
}

// --- Message boxes -------------------------------------------------------------------------------------------

namespace {

class QtMessageService final : public MessageService {
public:
    int Show(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override {
        // With nobody to ask, a question is answered No, so nothing that needs consent goes ahead.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return buttons == MsgButtons::YesNo ? kMsgNo : kMsgOk;
        // An open modal window comes first as the parent, so the box appears over the window that
        // currently takes the input.
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent)
            parent = QApplication::activeWindow();
        QMessageBox::Icon qtIcon = QMessageBox::Information;
        switch (icon) {
        case MsgIcon::Information: qtIcon = QMessageBox::Information; break;
        case MsgIcon::Warning: qtIcon = QMessageBox::Warning; break;
        case MsgIcon::Error: qtIcon = QMessageBox::Critical; break;
        case MsgIcon::Question: qtIcon = QMessageBox::Question; break;
        }
        QMessageBox box(qtIcon, caption, text,
                        buttons == MsgButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);  // the text may carry the server's names, never markup
        if (buttons == MsgButtons::YesNo) {
            box.button(QMessageBox::Yes)->setText(Tr(QStringLiteral("Да")));
            box.button(QMessageBox::No)->setText(Tr(QStringLiteral("Нет")));
        } else {
            box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        }
        // A named object, so it lives through exec(); an unnamed temporary would be gone before
        // the box runs.
        const suite::typing::TypeAhead typeAhead;
        const int answer = box.exec();
        // Whatever is not an explicit Yes counts as No, including a box closed without a choice.
        if (buttons == MsgButtons::YesNo)
            return answer == QMessageBox::Yes ? kMsgYes : kMsgNo;
        return kMsgOk;
    }
};

MessageService*& installedMessages() {
    static MessageService* service = nullptr;
    return service;
}

}  // namespace

// The pointer is kept but not owned: the service must live until another one, or null, is
// installed.
void SetMessageService(MessageService* service) {
    installedMessages() = service;
}

int ShowMessage(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) {
    static QtMessageService qtBoxes;
    MessageService* service = installedMessages() ? installedMessages() : &qtBoxes;
    return service->Show(text, caption, icon, buttons);
}

// --- Save dialog ---------------------------------------------------------------------------------------------

namespace {

SaveFileDialog& installedSaveDialog() {
    static SaveFileDialog dialog;
    return dialog;
}

// The request is written to only after the user accepts, so a cancelled dialog leaves the caller's
// values as they were. Without a GUI application the answer is the same as a cancel.
bool qtSaveDialog(SaveFileRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QStringList parts = request.filter.split(QLatin1Char('|'));
    QStringList labels;
    QStringList patterns;
    // "A|*.a|B|*.b" gives the labels A, B and the patterns *.a, *.b at equal indexes; a last part
    // without a partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        labels << parts[i];
        patterns << parts[i + 1];
    }
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QFileDialog dialog(parent, request.caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilters(labels);
    // A name typed without an extension gets the one of the filter chosen when it is accepted; the request's
    // default extension serves a filter whose pattern names none.
    const auto suffixFor = [&](const QString& label) {
        // "*.txt" gives "txt", and "*.htm;*.html" gives "html", the text after the last point.
        // "*.*" or an unknown label, whose pattern comes back empty, leads to the default
        // extension.
        const QString pattern = patterns.value(labels.indexOf(label));
        const int dot = int(pattern.lastIndexOf(QLatin1Char('.')));
        const QString suffix = dot < 0 ? QString() : pattern.mid(dot + 1);
        return suffix.isEmpty() || suffix.contains(QLatin1Char('*')) ? request.defaultExt : suffix;
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& label) { dialog.setDefaultSuffix(suffixFor(label)); });
    // An index outside 1 to the number of labels leaves the dialog's own initial filter.
    if (request.filterIndex >= 1 && request.filterIndex <= labels.size())
        dialog.selectNameFilter(labels[request.filterIndex - 1]);
    // The signal reports the user's choices, so the suffix of the initial filter has to be set
    // here by hand.
    dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.fileName = dialog.selectedFiles().constFirst();
    // Back to the 1-based index; a filter not found among the labels gives 0, and of equal labels
    // the first is reported.
    request.filterIndex = int(labels.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

}  // namespace

void SetSaveFileDialog(SaveFileDialog dialog) {
    installedSaveDialog() = std::move(dialog);
}

bool AskSaveFileName(SaveFileRequest& request) {
    return installedSaveDialog() ? installedSaveDialog()(request) : qtSaveDialog(request);
}

// --- Control states ------------------------------------------------------------------------------------------

const ControlState& ControlStates::operator[](const QString& name) const {
    // Looking a name up inserts it with the defaults, which is why the map is mutable and why a
    // mere read makes the name appear in All(). The returned reference stays valid as more names
    // are added, since map entries do not move.
    return states_[name];
}

template <typename T>
void ControlStates::assign(const QString& name, T ControlState::*field, const T& value) {
    // The value is stored before the signal goes out, so a listener that looks the name up sees
    // the new state. Setting a value already held is silent: SetVisible(name, true) on a new name
    // makes the entry but emits nothing.
    T& current = states_[name].*field;
    if (current == value)
        return;
    current = value;
    emit Changed(name);
}

void ControlStates::SetVisible(const QString& name, bool value) {
    assign(name, &ControlState::visible, value);
}

void ControlStates::SetEnabled(const QString& name, bool value) {
    assign(name, &ControlState::enabled, value);
}

void ControlStates::SetChecked(const QString& name, bool value) {
    assign(name, &ControlState::checked, value);
}

void ControlStates::SetText(const QString& name, const QString& value) {
    assign(name, &ControlState::text, value);
}

void ControlStates::SetHint(const QString& name, const QString& value) {
    assign(name, &ControlState::hint, value);
}

// --- Modal windows -------------------------------------------------------------------------------------------

int ModalLogic::ShowModal() {
    // Without a view the result set earlier by Close is returned untouched: after Close(1),
    // ShowModal() gives 1.
    if (!view_)
        return modalResult_;
    modalResult_ = 0;
    showing_ = true;
    // The keys typed behind the one that opened the window reach it.
    const suite::typing::TypeAhead typeAhead;
    const int result = view_->Exec();
    showing_ = false;
    // The view's return value has the last word and replaces what Close stored during the loop.
    modalResult_ = result;
    return result;
}

// Outside a running loop this only records the result, and a later ShowModal with a view resets it
// to 0.
void ModalLogic::Close(int result) {
    modalResult_ = result;
    if (view_ && showing_)
        view_->Done(result);
}

void ProcessMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Qt stacks override cursors, so scopes may nest: each destructor removes one entry, and the
// hourglass goes with the outermost scope.
BusyCursor::BusyCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

void CopyToClipboard(const QString& text) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::clipboard()->setText(text);
}

}  // namespace quillon
