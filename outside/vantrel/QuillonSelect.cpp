/*
 * Drives the component's selection window the way the host program does, optionally with a script
 * in place of a user. Run reads options and steps, loads the component, connects, sets the
 * instrument options and calls select in rounds, feeding each answer into the next call. Meanwhile
 * a StepPlayer on a timer acts on whichever modal window is active. Run starts no event loop
 * itself, so the steps advance inside the loops of the windows that the calls open.
 */
#include "outside/vantrel/QuillonSelect.h"

#include "outside/vantrel/QuillonLibrary.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include <unistd.h>

namespace outside::vantrel {

namespace {

// The entry points of the component, looked up once it is loaded.
struct QuillonEntries {
    // Each pointer takes its type from the component's declaration and stays null when the export
    // is missing.
    decltype(&QuillonCreate) create = nullptr;
    decltype(&QuillonRelease) release = nullptr;
    decltype(&QuillonConnect) connect = nullptr;
    decltype(&QuillonSetConnectionParams) setConnection = nullptr;
    decltype(&QuillonSetInstrumentOptions) options = nullptr;
    decltype(&QuillonSelectEx) select = nullptr;
    decltype(&QuillonErrorInfo) errorInfo = nullptr;
    decltype(&QuillonFreeString) freeString = nullptr;
};

QString fromText(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

std::u16string utf16(const QString& text) {
    return text.toStdU16String();
}

// A copy the component may free and replace.
char16_t* hostText(const QString& text) {
    // One more unit than the text for the closing zero: "AB" takes (2 + 1) * 2 = 6 bytes. The
    // memory comes from malloc, so Run gives it back with std::free and not with the component's
    // freeString.
    const std::size_t bytes = (std::size_t(text.size()) + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, text.utf16(), bytes);
    return copy;
}

QString printable(QString text) {
    // Keeps each printed value on one output line by writing line breaks as a backslash and a
    // letter.
    return text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// --- User steps ----------------------------------------------------------------------------------------------

QModelIndex findText(const QAbstractItemModel* model, const QString& text, int role = Qt::DisplayRole,
                     const QModelIndex& parent = {}) {
    if (!model)
        return {};
    // Searches depth first, a row before its children and the children before the next row, in
    // column 0 only. The whole text must match, and the first match wins.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(role).toString() == text)
            return index;
        const QModelIndex below = findText(model, text, role, index);
        if (below.isValid())
            return below;
    }
    return {};
}

QAbstractItemView* viewWithText(QWidget* window, const QString& text, QModelIndex& found) {
    // The browser's tree and list, then the fastener-set configurator's trees of parts and of the set.
    for (const char* name : {"Tree", "List", "ListReport", "tlTKRElements", "tlTKRContent"}) {
        auto* view = window->findChild<QAbstractItemView*>(QLatin1String(name));
        if (!view || !view->isVisible())
            continue;
        // Hidden views are passed over, so a text that occurs in several views is taken from one
        // the user could see. The index handed back belongs to the model of the returned view.
        found = findText(view->model(), text);
        if (found.isValid())
            return view;
    }
    return nullptr;
}

// Plays the script's steps in order against the active modal window. A timer calls tick, tick
// passes the current step to run, and only a step that run reports as done moves next_ on;
// otherwise the same step is tried again at the next tick, with no limit on the tries.
class StepPlayer : public QObject {
public:
    StepPlayer(QStringList steps, QTextStream& out) : steps_(std::move(steps)), out_(out) {
        // A tick comes every 50 ms, which is also how often a step that is not yet possible is
        // tried again.
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }

private:
    void tick() {
        if (next_ >= steps_.size()) {
            timer_.stop();
            return;
        }
        // A running wait, either the pause after a step or one the script asked for, holds
        // everything back. Once it is over it is invalidated, so later tries of the same step are
        // not delayed.
        if (waitUntil_.isValid() && !waitUntil_.hasExpired(waitMs_))
            return;
        waitUntil_.invalidate();
        // With no modal window there is nothing to act on, so even a "wait" or "await" step starts
        // only when a window is up.
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible())
            return;
        // A copy, since run may overwrite the entry in steps_ while it still reads the step.
        const QString step = steps_.at(next_);
        if (!run(step, window))
            return;
        out_ << "step: " << step << Qt::endl;
        ++next_;
        // Each step lets the window settle before the next.
        waitMs_ = 150;
        waitUntil_.start();
    }

    // What the user does runs after this tick: it may open a window whose loop runs inside it.
    static void later(QObject* target, std::function<void()> action) {
        // Called directly, a click that opens a modal window would not return until that window
        // closed, so next_ could not reach the step meant for it. With target as the context, Qt
        // drops the action if the target is deleted first.
        QTimer::singleShot(0, target, std::move(action));
    }

    // Returns true when the step is done or its action is queued, false when it has to be tried
    // again. The branches look for their control first and change nothing if it is not there yet,
    // so trying again does no harm.
    bool run(const QString& step, QWidget* window) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString rest = step.section(QLatin1Char(' '), 1);
        auto* box = qobject_cast<QMessageBox*>(window);
        if (verb == QLatin1String("answer")) {
            if (!box)
                return false;
            // The box's text goes to the output, so the log shows which question was answered. Any
            // word other than "yes" or "no" stands for the OK button.
            out_ << "box: " << printable(box->text()) << Qt::endl;
            const QMessageBox::StandardButton wanted = rest == QLatin1String("yes")  ? QMessageBox::Yes
                                                       : rest == QLatin1String("no") ? QMessageBox::No
                                                                                     : QMessageBox::Ok;
            if (QAbstractButton* button = box->button(wanted))
                later(button, [button] { button->click(); });
            return true;
        }
        if (verb == QLatin1String("wait")) {
            // Starts the wait and turns the step into "waited", which succeeds at the first tick
            // after the time is up. If it stayed "wait", each try would start the time anew. "wait
            // 2000" thus holds the script for two seconds and is logged as "waited".
            waitMs_ = rest.toInt();
            waitUntil_.start();
            steps_[next_] = QStringLiteral("waited");
            return false;
        }
        if (verb == QLatin1String("waited"))
            return true;
        if (verb == QLatin1String("await")) {
            // A script that drives several hosts in turn lets this one go on with a line on its input.
            if (!awaiting_) {
                out_ << "awaiting: " << rest << Qt::endl;
                awaiting_ = true;
                listenToInput();
            }
            if (inputLines_ == 0)
                return false;
            // Uses up one line. Lines are counted, not just noted, so two that arrive in one read
            // serve two "await" steps.
            --inputLines_;
            awaiting_ = false;
            return true;
        }
        // The verbs above work with a message box up; those below look for controls of the main
        // window and must not run until the box is gone.
        if (box)
            return false;  // a box is up that the script does not answer yet
        // A picture that cannot be saved still counts as done, since false would repeat the step
        // at each tick and hold up the script.
        if (verb == QLatin1String("screenshot"))
            return window->grab().save(rest) || true;
        if (verb == QLatin1String("tab")) {
            auto* tabs = window->findChild<QTabBar*>(QStringLiteral("tcCurrentTree"));
            if (!tabs)
                return false;
            tabs->setCurrentIndex(rest.toInt());
            return true;
        }
        if (verb == QLatin1String("select") || verb == QLatin1String("double-click")) {
            QModelIndex index;
            QAbstractItemView* view = viewWithText(window, rest, index);
            if (!view)
                return false;
            // A row under a closed parent is not displayed, so the parents are opened from the
            // inside out before scrolling to it.
            if (auto* tree = qobject_cast<QTreeView*>(view))
                for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                    tree->expand(p);
            view->scrollTo(index);
            view->setCurrentIndex(index);
            // The row is made current first, then the signal is emitted as if the user had
            // double-clicked it.
            if (verb == QLatin1String("double-click"))
                later(view, [view, index] { emit view->doubleClicked(index); });
            return true;
        }
        if (verb == QLatin1String("param")) {
            auto* tree = window->findChild<QTreeView*>(QStringLiteral("TLPartParam"));
            // The tree shows a parameter's last bracket word; its tip holds the full name the step may give.
            QModelIndex index = tree ? findText(tree->model(), rest) : QModelIndex();
            if (tree && !index.isValid())
                index = findText(tree->model(), rest, Qt::ToolTipRole);
            // Without the tree the index is invalid as well, so the test ends before tree is used.
            if (!index.isValid() || !tree->isVisible())
                return false;
            tree->setCurrentIndex(index);
            later(tree, [tree, index] { emit tree->doubleClicked(index); });
            return true;
        }
        if (verb == QLatin1String("filter")) {
            // The first word completes the object name and the rest is the entry's text: "filter 2
            // M10 x 20" picks "M10 x 20" in filterCombo2. An entry not yet in the list makes the
            // step wait.
            auto* combo = window->findChild<QComboBox*>(QStringLiteral("filterCombo") + rest.section(QLatin1Char(' '), 0, 0));
            const int at = combo ? combo->findText(rest.section(QLatin1Char(' '), 1)) : -1;
            if (at < 0)
                return false;
            combo->setCurrentIndex(at);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so
            // it is emitted here.
            later(combo, [combo, at] { emit combo->activated(at); });
            return true;
        }
        if (verb == QLatin1String("free")) {
            // The same naming by column as for "filter". "free 2" with nothing after the number
            // empties the field and applies that.
            const QString col = rest.section(QLatin1Char(' '), 0, 0);
            auto* edit = window->findChild<QLineEdit*>(QStringLiteral("filterEdit") + col);
            auto* apply = window->findChild<QToolButton*>(QStringLiteral("filterApply") + col);
            if (!edit || !apply)
                return false;
            edit->setText(rest.section(QLatin1Char(' '), 1));
            later(apply, [apply] { apply->click(); });
            return true;
        }
        if (verb == QLatin1String("type")) {
            // Types the text over what the field (an edit, a spin box, an editable list) holds.
            auto* field = window->findChild<QWidget*>(rest.section(QLatin1Char(' '), 0, 0));
            if (!field || !field->isVisible() || !field->isEnabled())
                return false;
            // The named field may be the edit itself or hold one, as a spin box or an editable
            // list does.
            QLineEdit* edit = qobject_cast<QLineEdit*>(field);
            if (!edit)
                edit = field->findChild<QLineEdit*>();
            if (!edit)
                return false;
            const QString text = rest.section(QLatin1Char(' '), 1);
            later(edit, [edit, text] {
                edit->setFocus();
                edit->selectAll();
                // One key press carries the whole text and replaces the selection. Unlike setText,
                // it passes through the edit's own input handling, so textEdited is emitted as for
                // real typing.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
                QApplication::sendEvent(edit, &press);
            });
            return true;
        }
        if (verb == QLatin1String("row")) {
            auto* table = window->findChild<QTableView*>(QStringLiteral("tlParamTable"));
            // Rows count from 0; a row past the end makes the step wait until the table has been
            // filled that far.
            if (!table || !table->model() || rest.toInt() >= table->model()->rowCount())
                return false;
            table->setCurrentIndex(table->model()->index(rest.toInt(), 0));
            return true;
        }
        if (verb == QLatin1String("enabled")) {
            // Waits until the control is shown and enabled (a long operation it started has ended).
            auto* control = window->findChild<QWidget*>(rest);
            return control && control->isVisible() && control->isEnabled();
        }
        if (verb == QLatin1String("button")) {
            // Buttons come before actions of the same name. An action is not a widget and has no
            // visibility to check here, only whether it is enabled.
            if (auto* button = window->findChild<QAbstractButton*>(rest); button && button->isVisible() && button->isEnabled()) {
                later(button, [button] { button->click(); });
                return true;
            }
            if (auto* act = window->findChild<QAction*>(rest); act && act->isEnabled()) {
                later(act, [act] { act->trigger(); });
                return true;
            }
            return false;
        }
        // An unknown verb would be retried without end; BadSelectSteps turns such scripts away
        // before a player is made.
        return false;
    }

    void listenToInput() {
        // One notifier serves all "await" steps. It is made at the first of them, and lines sent
        // earlier wait in the input until then.
        if (input_)
            return;
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input_, &QSocketNotifier::activated, this, [this] {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                // At its end the input stays readable, so the notifier would otherwise fire again
                // and again.
                input_->setEnabled(false);  // the input ended
                return;
            }
            // A line counts once its line break has arrived. What does not fit into the buffer is
            // read at the next activation.
            inputLines_ += int(std::count(buffer, buffer + got, '\n'));
        });
    }

    // Not constant: a "wait" step is overwritten with "waited" once it has begun.
    QStringList steps_;
    QTextStream& out_;
    qsizetype next_ = 0;
    bool awaiting_ = false;
    // Lines received that no "await" step has used yet.
    int inputLines_ = 0;
    QSocketNotifier* input_ = nullptr;
    QTimer timer_;
    // Started together with waitMs_; invalid means that no wait is in force.
    QElapsedTimer waitUntil_;
    int waitMs_ = 0;
};

}  // namespace

// Gives back, in script order, the steps whose verb is unknown or which have no argument. Each
// verb needs one, so "select" alone is refused and "answer ok" passes. "waited" is not in the
// list, because only the player itself writes it.
QStringList BadSelectSteps(const QStringList& steps) {
    static const QStringList verbs = {QStringLiteral("tab"),    QStringLiteral("select"), QStringLiteral("double-click"),
                                      QStringLiteral("param"),  QStringLiteral("filter"), QStringLiteral("free"),
                                      QStringLiteral("row"),    QStringLiteral("button"), QStringLiteral("enabled"), QStringLiteral("answer"),
                                      QStringLiteral("type"),   QStringLiteral("await"),
                                      QStringLiteral("wait"),   QStringLiteral("screenshot")};
    QStringList bad;
    for (const QString& step : steps)
        if (!verbs.contains(step.section(QLatin1Char(' '), 0, 0)) || step.section(QLatin1Char(' '), 1).isEmpty())
            bad.append(step);
    return bad;
}

// Puts measured values into a text made of [name][value] pairs. For "[X][0][Y][0]" and "X=5" the
// key "[X][" is found at 0, the value runs from 4 up to the bracket at 5, and the result is
// "[X][5][Y][0]". Only the first pair of a name changes; a name that is not there leaves the text
// as it is.
QString ReplacePlacementValues(const QString& location, const QStringList& places) {
    QString result = location;
    for (const QString& place : places) {
        const QString name = place.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first "=", so a value may contain that sign itself.
        const QString value = place.section(QLatin1Char('='), 1);
        const QString key = QLatin1Char('[') + name + QStringLiteral("][");
        const qsizetype at = result.indexOf(key);
        if (at < 0)
            continue;
        const qsizetype start = at + key.size();
        const qsizetype end = result.indexOf(QLatin1Char(']'), start);
        if (end < 0)
            continue;
        result.replace(start, end - start, value);
    }
    return result;
}

QString QuillonSelect::Usage() {
    return QStringLiteral(
        "       vantrel-host select [--library <absolute path of libQuillon.so>] [--connection <string>]\n"
        "                           [--tool <id>] [--version <v>] [--document 2D|3DSolid] [--context <id>]\n"
        "                           [--dll <absolute path>] [--gui <flags>] [--command <n>] [--location <text>]\n"
        "                           [--param <text>] [--place <name>=<value>]... [--measure <value>]\n"
        "                           [--steps <file>] [--rounds <n>] [--connection-dialog]");
}

// Returns 2 for wrong options or an unusable script, 1 when the component cannot be loaded,
// started or connected or refuses a call, and 0 otherwise. Options and script are checked in full
// before the library is loaded, so a typing error opens no window.
int QuillonSelect::Run(const QStringList& arguments) {
    QString library = QStringLiteral(VANTREL_QUILLON_LIBRARY);
    QString connection, tool = QStringLiteral("Vantrel"), version = QStringLiteral("13"), document = QStringLiteral("3DSolid");
    QString context = QStringLiteral("3"), dll, location, param, measure, stepsFile;
    quint32 gui = 0;
    int command = 0;
    // Caps the number of select calls, so a component that keeps asking for positions or
    // measurements cannot hold the host forever.
    int rounds = 5;
    QStringList places;
    bool connectionDialog = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        // The only option without a value, so it is handled before the check that one follows.
        if (option == QLatin1String("--connection-dialog")) {
            connectionDialog = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            err_ << "option " << option << " needs a value" << Qt::endl;
            return 2;
        }
        const QString value = arguments[++i];
        if (option == QLatin1String("--library"))
            library = value;
        else if (option == QLatin1String("--connection"))
            connection = value;
        else if (option == QLatin1String("--tool"))
            tool = value;
        else if (option == QLatin1String("--version"))
            version = value;
        else if (option == QLatin1String("--document"))
            document = value;
        else if (option == QLatin1String("--context"))
            context = value;
        else if (option == QLatin1String("--dll"))
            dll = value;
        else if (option == QLatin1String("--gui"))
            gui = value.toUInt();
        else if (option == QLatin1String("--command"))
            command = value.toInt();
        else if (option == QLatin1String("--location"))
            location = value;
        else if (option == QLatin1String("--param"))
            param = value;
        else if (option == QLatin1String("--place"))
            places.append(value);
        else if (option == QLatin1String("--measure"))
            measure = value;
        else if (option == QLatin1String("--steps"))
            stepsFile = value;
        else if (option == QLatin1String("--rounds"))
            rounds = value.toInt();
        else {
            err_ << "unknown option " << option << Qt::endl;
            return 2;
        }
    }
    QStringList steps;
    if (!stepsFile.isEmpty()) {
        QFile file(stepsFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err_ << "cannot read " << stepsFile << Qt::endl;
            return 2;
        }
        // Blank lines and lines starting with "#" are left out. Trimming matters for the rest,
        // because the verb is whatever stands before the first blank.
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#')))
                steps.append(line.trimmed());
        const QStringList bad = BadSelectSteps(steps);
        if (!bad.isEmpty()) {
            err_ << "steps not understood: " << bad.join(QStringLiteral("; ")) << Qt::endl;
            return 2;
        }
    }
    // Only a library named by its whole path is loaded.
    QLibrary component;
    if (const ComponentLoad loaded = LoadComponent(component, library, err_); loaded != ComponentLoad::Loaded)
        return loaded == ComponentLoad::NotAbsolute ? 2 : 1;
    QuillonEntries q;
    q.create = reinterpret_cast<decltype(q.create)>(component.resolve("QuillonCreate"));
    q.release = reinterpret_cast<decltype(q.release)>(component.resolve("QuillonRelease"));
    q.connect = reinterpret_cast<decltype(q.connect)>(component.resolve("QuillonConnect"));
    q.setConnection = reinterpret_cast<decltype(q.setConnection)>(component.resolve("QuillonSetConnectionParams"));
    q.options = reinterpret_cast<decltype(q.options)>(component.resolve("QuillonSetInstrumentOptions"));
    q.select = reinterpret_cast<decltype(q.select)>(component.resolve("QuillonSelectEx"));
    q.errorInfo = reinterpret_cast<decltype(q.errorInfo)>(component.resolve("QuillonErrorInfo"));
    q.freeString = reinterpret_cast<decltype(q.freeString)>(component.resolve("QuillonFreeString"));
    // The calls below use these pointers without further checks, so a library that lacks even one
    // is refused here.
    if (!q.create || !q.release || !q.connect || !q.setConnection || !q.options || !q.select || !q.errorInfo || !q.freeString) {
        err_ << library << " is not the standard-parts component" << Qt::endl;
        return 1;
    }
    const auto lastError = [&] { return LastComponentError(q.errorInfo, q.freeString); };
    const std::u16string connectionText = utf16(connection);
    QuillonProvider* provider = q.create(connection.isEmpty() ? nullptr : connectionText.c_str());
    if (!provider) {
        err_ << "the component did not start: " << lastError() << Qt::endl;
        return 1;
    }
    // Made before the connection dialog opens, so the script can work that dialog too and not just
    // the selection window.
    std::unique_ptr<StepPlayer> player;
    if (!steps.isEmpty())
        player = std::make_unique<StepPlayer>(steps, out_);
    // The user edits the connection string in the component's dialog before it connects.
    if (connectionDialog && q.setConnection(provider, connection.isEmpty() ? nullptr : connectionText.c_str(), 1) < 0) {
        err_ << "connection settings refused: " << lastError() << Qt::endl;
        q.release(provider);
        return 1;
    }
    int32_t value = 0;
    char16_t* errorText = nullptr;
    // Two things must hold for a connection: the call itself succeeds and the value it writes is
    // 0.
    if (q.connect(provider, &value, &errorText) < 0 || value != 0) {
        err_ << "no connection: " << fromText(errorText) << Qt::endl;
        q.freeString(errorText);
        // The user asked for the catalog: the host still calls the component, which says in a window that the
        // server cannot be reached, and fails the call.
        int32_t cmd = command;
        // This call starts with no texts at all. Whatever it gives back is freed unread, and the
        // exit code is 1 however it ends.
        char16_t* paramText = nullptr;
        char16_t* locationText = nullptr;
        char16_t* response = nullptr;
        if (q.select(provider, &cmd, &paramText, &locationText, 0, &response) < 0)
            err_ << "select failed: " << lastError() << Qt::endl;
        q.freeString(paramText);
        q.freeString(locationText);
        q.freeString(response);
        q.release(provider);
        return 1;
    }
    q.freeString(errorText);
    // Unlike the connection string, an option left empty is passed as an empty text and not as
    // null.
    const std::u16string t = utf16(tool), v = utf16(version), d = utf16(document), c = utf16(context), l = utf16(dll);
    if (q.options(provider, t.c_str(), v.c_str(), d.c_str(), c.c_str(), l.c_str(), gui) < 0) {
        err_ << "options refused: " << lastError() << Qt::endl;
        q.release(provider);
        return 1;
    }
    int result = 0;
    // Each round hands over command, param and location and takes back new ones. A command that
    // asks for a position or a measurement leads to another round; other commands end the loop,
    // and running out of rounds also gives 0.
    for (int round = 0; round < rounds; ++round) {
        int32_t cmd = command;
        // The texts passed stay ours; the component hands back texts of its own.
        char16_t* const ownParam = hostText(param);
        char16_t* const ownLocation = hostText(location);
        char16_t* paramText = ownParam;
        char16_t* locationText = ownLocation;
        char16_t* response = nullptr;
        // The component may point paramText and locationText at texts of its own, so ownParam and
        // ownLocation remember which buffers the host has to free.
        const int32_t hr = q.select(provider, &cmd, &paramText, &locationText, 0, &response);
        std::free(ownParam);
        std::free(ownLocation);
        if (hr < 0) {
            err_ << "select failed: " << lastError() << Qt::endl;
            // Only a pointer that the component changed is its text and goes to its freeString;
            // the host's own buffers are already released.
            if (paramText != ownParam)
                q.freeString(paramText);
            if (locationText != ownLocation)
                q.freeString(locationText);
            result = 1;
            break;
        }
        // The answer becomes the input of the next round, unless a branch below changes it first.
        command = cmd;
        param = fromText(paramText);
        location = fromText(locationText);
        out_ << "command: " << command << Qt::endl;
        out_ << "location: " << printable(location) << Qt::endl;
        out_ << "param: " << printable(param) << Qt::endl;
        out_ << "response: " << printable(fromText(response)) << Qt::endl;
        q.freeString(paramText);
        q.freeString(locationText);
        q.freeString(response);
        // The low byte tells the two requests apart. 512 is 0x200 with a low byte of 0, so the
        // host positions; 300 is 0x12C with a low byte of 0x2C, so it measures. Zero and negative
        // commands match neither test and end the loop.
        if (command > 255 && (command & 0xFF) == 0) {
            // The host positions the element and calls again with what it found.
            location = ReplacePlacementValues(location, places);
            out_ << "positioned: " << printable(location) << Qt::endl;
            continue;
        }
        if (command > 0 && (command & 0xFF) != 0) {
            // The host measures and calls again with the value.
            param = QStringLiteral("<MEASURE>") + measure + QStringLiteral("</MEASURE>");
            out_ << "measured: " << measure << Qt::endl;
            continue;
        }
        break;
    }
    // The player goes first, so its timer can start no further step while the component shuts
    // down.
    player.reset();
    q.release(provider);
    return result;
}

}  // namespace outside::vantrel
