/*
 * Turns stored description blobs into a QTextDocument and back. Loading sniffs the first bytes:
 * RTF is tested before HTML, and whatever matches neither is read as plain text. RTF passes
 * through a single-pass reader that gathers undecoded bytes and writes them through a text cursor
 * whenever the format, the paragraph or the source of the characters changes. Saving works on a
 * clone, swaps picture names for data addresses found through the original document, and returns
 * HTML. Plain text is taken by loading the blob the same way with pictures off.
 */
#include "materials/properties/RichText.h"

#include "platform/pictures/Pictures.h"

#include "materials/foundation/Exception.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <memory>
#include <set>
#include <vector>

namespace materials {

namespace {

// ---- RTF ----

// Groups whose whole content is no text of the document.
bool IsSkippedDestination(const QByteArray& word) {
    // Names match exactly, case included ("mmathPr"). The reader asks only about the first control
    // word of a group, so the same word later in a group is not taken for a destination.
    static const std::set<QByteArray> skipped = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "rsidtbl",
        "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "mmathPr",
        "pgdsctbl", "filetbl", "revtbl", "nonshppict", "shp", "userprops", "template", "operator", "author", "title", "subject", "keywords", "comment",
        "doccomm", "company", "category", "creatim", "revtim", "printim", "buptim", "wgrffmtfilter", "listtext",
        "pnseclvl", "pntext"};
    return skipped.count(word) > 0;
}

// Ordinary bytes wait in pending_ so that a run is decoded as a whole in the current code page.
// Whatever goes round pending_ (Emit, insertBlock, a format change) must call Flush first, or the
// text would come out in the wrong order or with the wrong format.
class TRtfReader {
public:
    TRtfReader(const QByteArray& rtf, QTextDocument& document) : rtf_(rtf), cursor_(&document) {
        SetCodePage(1251);
    }

    void Read() {
        std::vector<TState> stack;
        TState state;
        const qsizetype n = rtf_.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = rtf_[i];
            if (c == '{') {
                Flush();
                stack.push_back(state);
                state.destinationPending = true;
                ++i;
            } else if (c == '}') {
                Flush();
                if (stack.empty()) break;  // the closing brace of the document: what follows is no text
                state = stack.back();
                stack.pop_back();
                // format_ is not part of TState, so it has to be rebuilt from the restored state.
                // In "{\b x}y" this is what makes "y" normal again.
                ApplyFormat(state);
                ++i;
            } else if (c == '\\') {
                i = ControlAt(i + 1, state);
            } else if (c == '\r' || c == '\n') {
                // Bare line breaks in the source are layout of the RTF file, not text, and do not
                // use up the skip count.
                ++i;
            } else {
                state.destinationPending = false;
                // The skip count is used up even inside a skipped group; it is tested before
                // state.skip.
                if (skipCount_ > 0) {
                    --skipCount_;
                } else if (!state.skip) {
                    pending_.append(c);
                }
                ++i;
            }
        }
        Flush();
    }

private:
    struct TState {
        // Set but not cleared within a group: it ends when the closing brace restores the outer
        // state.
        bool skip = false;
        bool destinationPending = false;  // the group's first control word may name a destination
        int uc = 1;
        bool bold = false;
        bool italic = false;
        bool underline = false;
    };

    void SetCodePage(int page) {
        // Page 1252 becomes "windows-1252". A name Qt has no decoder for leaves the earlier page
        // in force; if none was ever accepted, Flush falls back to Latin-1.
        const QByteArray name = page == 65001 ? QByteArray("UTF-8") : "windows-" + QByteArray::number(page);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) codePage_ = name;
    }

    void Flush() {
        if (pending_.isEmpty()) return;
        // A fresh decoder for each run: no partial character is carried from one Flush to the
        // next.
        QStringDecoder decoder(codePage_.constData());
        Emit(decoder.isValid() ? decoder.decode(pending_) : QString::fromLatin1(pending_));
        pending_.clear();
    }

    void Emit(const QString& text) {
        if (text.isEmpty()) return;
        cursor_.insertText(text, format_);
    }

    void ApplyFormat(const TState& state) {
        format_.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
        format_.setFontItalic(state.italic);
        format_.setFontUnderline(state.underline);
    }

    // A character of the text that a "\u" skip count may swallow.
    bool Swallowed() {
        if (skipCount_ <= 0) return false;
        --skipCount_;
        return true;
    }

    // Takes the index just after the backslash and returns the index of the next unread byte; the
    // size of the text means the input was cut and ends the loop in Read.
    qsizetype ControlAt(qsizetype i, TState& state) {
        const qsizetype n = rtf_.size();
        if (i >= n) return n;
        const char c = rtf_[i];
        if (c == '\'') {
            state.destinationPending = false;
            if (i + 2 >= n) return n;
            bool ok = false;
            const int value = rtf_.mid(i + 1, 2).toInt(&ok, 16);
            // "\'cf" appends byte 0xCF, which Windows-1251 decodes as "П". Swallowed() stands
            // before the skip test because it also counts down.
            if (ok && !Swallowed() && !state.skip) pending_.append(char(value));
            return i + 3;
        }
        if (!IsLetter(c)) {
            state.destinationPending = false;
            if (c == '*') {
                // Applies wherever "\*" stands in the group, and lasts to the group's end.
                state.skip = true;
            } else if (Swallowed() || state.skip) {
            } else if (c == '\\' || c == '{' || c == '}') {
                pending_.append(c);
            } else if (c == '~') {
                // The no-break space is emitted as a Unicode character, so it does not depend on
                // the code page; the bytes before it must go out first.
                Flush();
                Emit(QString(QChar::Nbsp));
            } else if (c == '_') {
                pending_.append('-');
            } else if (c == '\n' || c == '\r') {
                // A backslash before a line break acts like "\par". Symbols not listed here are
                // dropped.
                Flush();
                cursor_.insertBlock();
            }
            return i + 1;
        }
        qsizetype j = i;
        while (j < n && IsLetter(rtf_[j])) ++j;
        const QByteArray word = rtf_.mid(i, j - i);
        bool hasParam = false;
        int param = 0;
        if (j < n && (rtf_[j] == '-' || IsDigit(rtf_[j]))) {
            qsizetype k = j + 1;
            while (k < n && IsDigit(rtf_[k]) && k - j < 10) ++k;
            // At most ten characters are taken, sign included. A lone "-" or a number too large
            // for int leaves hasParam false, so the word acts as if it had no number.
            param = rtf_.mid(j, k - j).toInt(&hasParam);
            j = k;
        }
        // One space after a control word is its delimiter and is dropped; a second one is text.
        if (j < n && rtf_[j] == ' ') ++j;
        Word(word, hasParam, param, state);
        return j;
    }

    // The order of the tests matters: destinations first, then "ansicpg" and "uc", which work even
    // in skipped groups, then the skip test, and only then the words that a skip count may
    // swallow.
    void Word(const QByteArray& word, bool hasParam, int param, TState& state) {
        const bool destination = state.destinationPending;
        state.destinationPending = false;
        if (destination && IsSkippedDestination(word)) {
            state.skip = true;
            return;
        }
        if (word == "ansicpg") {
            if (hasParam) SetCodePage(param);
            return;
        }
        if (word == "uc") {
            if (hasParam) state.uc = param;
            return;
        }
        if (state.skip) return;
        if (word == "u") {
            if (Swallowed()) return;
            Flush();
            if (hasParam) Emit(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            skipCount_ = state.uc;
            return;
        }
        // From here any control word, known or not, counts as one swallowed character.
        if (Swallowed()) return;
        if (word == "par" || word == "sect" || word == "page") {
            Flush();
            cursor_.insertBlock();
        } else if (word == "line") {
            Flush();
            Emit(QString(QChar::LineSeparator));
        } else if (word == "tab") {
            pending_.append('\t');
        } else if (word == "cell") {
            // Tables are flattened: "a\cell b\cell\row" becomes "a", tab, "b", tab and a new
            // paragraph.
            pending_.append('\t');
        } else if (word == "row") {
            Flush();
            cursor_.insertBlock();
        } else if (word == "emdash") {
            Flush();
            Emit(QStringLiteral("\u2014"));
        } else if (word == "endash") {
            Flush();
            Emit(QStringLiteral("\u2013"));
        } else if (word == "lquote" || word == "rquote") {
            Flush();
            Emit(word == "lquote" ? QStringLiteral("\u2018") : QStringLiteral("\u2019"));
        } else if (word == "ldblquote" || word == "rdblquote") {
            Flush();
            Emit(word == "ldblquote" ? QStringLiteral("\u201C") : QStringLiteral("\u201D"));
        } else if (word == "bullet") {
            Flush();
            Emit(QStringLiteral("\u2022"));
        } else if (word == "b" || word == "i" || word == "ul" || word == "ulnone" || word == "plain") {
            Flush();
            // "\b" switches on and "\b0" switches off; "ulnone" and "plain" ignore the number.
            const bool on = !hasParam || param != 0;
            if (word == "b") state.bold = on;
            else if (word == "i") state.italic = on;
            else if (word == "ul") state.underline = on;
            else if (word == "ulnone") state.underline = false;
            else state.bold = state.italic = state.underline = false;
            ApplyFormat(state);
        }
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Only a reference: the bytes must outlive the reader. ReadRtf passes a temporary, which lives
    // until the end of the statement that calls Read.
    const QByteArray& rtf_;
    QTextCursor cursor_;
    QTextCharFormat format_;
    QByteArray codePage_;
    QByteArray pending_;
    int skipCount_ = 0;
};

// ---- pictures ----

QString EmbeddedImageAddress(const QTextDocument& document, const QString& name) {
    // An embedded picture keeps its name, which tells the caller there is nothing to replace.
    if (name.startsWith(u"data:")) return name;
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    QImage image = resource.value<QImage>();
    if (image.isNull()) {
        // A document may hold its picture as a pixmap instead of an image.
        if (resource.canConvert<QPixmap>()) image = resource.value<QPixmap>().toImage();
    }
    // A picture the guard refused shows as its placeholder, which is not the description's picture to keep.
    if (suite::pictures::IsRefusedPicture(image)) image = QImage();
    // Last resort when the document has no usable resource: the name itself is read as an address.
    if (image.isNull()) image = suite::pictures::PictureAt(QUrl(name));
    if (image.isNull()) throw EMaterialsError(QStringLiteral("Не удается прочитать рисунок \"%1\"").arg(name));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw EMaterialsError(QStringLiteral("Не удается записать рисунок \"%1\"").arg(name));
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

bool LooksLikeHtml(const QByteArray& blob) {
    // Only the first 256 bytes are examined, and the tests are prefixes: "<p" also accepts "<pre".
    const QByteArray head = blob.left(256).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html") || head.startsWith("<?xml") ||
           head.startsWith("<meta") || head.startsWith("<body") || head.startsWith("<p") || head.startsWith("<div");
}

QString DecodePlainText(const QByteArray& blob) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(blob);
    // Bytes CF F0 ("Пр" in Windows-1251) are not valid UTF-8, since CF needs a continuation byte,
    // so the error sends the blob to the second decoder.
    if (!utf8.hasError()) return text;
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? cp1251.decode(blob) : QString::fromLatin1(blob);
}

}  // namespace

bool IsRtfText(const QByteArray& blob) { return blob.left(64).trimmed().startsWith("{\\rtf"); }

void ReadRtf(const QByteArray& rtf, QTextDocument& document) {
    document.clear();
    const qsizetype start = rtf.indexOf('{');
    // Without a brace the document stays empty, as it was cleared above.
    if (start < 0) return;
    // The reader starts inside the document's own group.
    TRtfReader(rtf.mid(start + 1), document).Read();
}

void LoadDescriptionDocument(const QByteArray& blob, QTextDocument& document, bool pictures) {
    if (IsRtfText(blob)) {
        ReadRtf(blob, document);
    } else if (LooksLikeHtml(blob)) {
        const QString html = QString::fromUtf8(blob);
        document.clear();
        // The pictures of stored HTML are embedded; the document learns them (through the picture guard) before it
        // reads the text, which asks for backgrounds at once and for images when it is laid out.
        suite::pictures::AddGuardedResources(html, document, pictures);
        document.setHtml(html);
    } else {
        document.setPlainText(DecodePlainText(blob));
    }
    // Filling through a cursor, as the RTF reader does, marks the document modified.
    document.setModified(false);
}

QByteArray SaveDescriptionDocument(const QTextDocument& document) {
    // The pictures go into the text as data addresses; a copy keeps the edited document as it is when one fails.
    std::unique_ptr<QTextDocument> copy(document.clone());
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            // Looked up in the original document, while the new name is written to the copy.
            const QString address = EmbeddedImageAddress(document, image.name());
            if (address == image.name()) continue;
            image.setName(address);
            QTextCursor cursor(copy.get());
            cursor.setPosition(fragment.position());
            // The whole fragment is selected because neighbouring pictures with the same format
            // share one fragment.
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
    return copy->toHtml().toUtf8();
}

QString RichTextToPlainText(const QByteArray& blob) {
    if (blob.isEmpty()) return QString();
    QTextDocument document;
    LoadDescriptionDocument(blob, document, false);
    // Qt gives no-break spaces as ordinary spaces here, and line separators as "\n".
    return document.toPlainText();
}

}  // namespace materials
