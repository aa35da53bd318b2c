// The outside description editor: a window with a rich-text edit over the text it is given (HTML or plain text),
// bold, italic and underline, and OK and Cancel. The entry point answers 1 when the user changed the text and
// pressed OK; the text then holds the new HTML.

#include "platform/pictures/Pictures.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Reads the state at the cursor, inverts it and merges a format holding just that one property, so
// the other formatting survives: on italic text of normal weight, Ctrl+B sets the weight to bold
// and leaves the italic alone.
void Toggle(QTextEdit* edit, void (*apply)(QTextCharFormat&, bool), bool (*state)(const QTextCharFormat&)) {
    QTextCharFormat format;
    apply(format, !state(edit->currentCharFormat()));
    edit->mergeCurrentCharFormat(format);
}

}  // namespace

// No exception may cross this C entry point, so the catch below turns any failure into 0. Every
// path that returns 0 leaves the caller's text as it was; a null caption gives an empty title.
extern "C" __attribute__((visibility("default"))) int ShowBlobEditor(QWidget* parent, QByteArray* text,
                                                                     const QString* caption, bool readOnly) noexcept {
    if (!text) return 0;
    try {
        QDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("frmBlobEditor"));
        dialog.setWindowTitle(caption ? *caption : QString());
        auto* layout = new QVBoxLayout(&dialog);
        auto* bar = new QToolBar(&dialog);
        auto* edit = new QTextEdit(&dialog);
        edit->setObjectName(QStringLiteral("RichEdit"));
        // Pictures of the text, and of text pasted into it, are read through the suite's guard.
        edit->setDocument(new suite::pictures::GuardedDocument(edit));
        // Loading has to follow setDocument, which swaps the whole document: text set earlier
        // would be lost and its pictures would not pass through the guard.
        const QString given = QString::fromUtf8(*text);
        // The check is a heuristic on the content. Plain input is shown literally, yet after an
        // accepted edit it too comes back as HTML.
        if (Qt::mightBeRichText(given)) edit->setHtml(given);
        else edit->setPlainText(given);
        // Makes the loaded text the baseline, so that isModified after the dialog reflects the
        // user's edits and not the loading.
        edit->document()->setModified(false);
        edit->setReadOnly(readOnly);
        struct TStyle {
            const char* caption;
            const char* key;
            void (*apply)(QTextCharFormat&, bool);
            bool (*state)(const QTextCharFormat&);
        };
        // The lambdas capture nothing, which lets them convert to the plain function pointers of
        // TStyle. Any weight from Bold up counts as bold, so toggling a heavier one goes back to
        // Normal.
        const TStyle styles[] = {
            {"Ж", "Ctrl+B", [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); },
             [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }},
            {"К", "Ctrl+I", [](QTextCharFormat& f, bool on) { f.setFontItalic(on); },
             [](const QTextCharFormat& f) { return f.fontItalic(); }},
            {"Ч", "Ctrl+U", [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); },
             [](const QTextCharFormat& f) { return f.fontUnderline(); }},
        };
        for (const TStyle& style : styles) {
            QAction* action = bar->addAction(QString::fromUtf8(style.caption));
            action->setShortcut(QKeySequence(QString::fromLatin1(style.key)));
            // A read-only QTextEdit still accepts format changes made from code, so the actions
            // and their shortcuts must be disabled as well.
            action->setEnabled(!readOnly);
            QObject::connect(action, &QAction::triggered, edit,
                             [edit, apply = style.apply, state = style.state] { Toggle(edit, apply, state); });
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(bar);
        layout->addWidget(edit, 1);
        layout->addWidget(buttons);
        dialog.resize(640, 480);
        // OK alone is not enough: an unmodified or read-only text also answers 0, which spares the
        // caller a needless rewrite as HTML.
        if (dialog.exec() != QDialog::Accepted || readOnly || !edit->document()->isModified()) return 0;
        *text = edit->document()->toHtml().toUtf8();
        return 1;
    } catch (...) {
        return 0;
    }
}
