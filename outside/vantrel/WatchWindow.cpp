/*
 * Lets the user edit one text file while other programs may change it too. The document holds the
 * text and its state flags, and the window copies text between it and the editor. Loading and
 * saving both refresh the file's stamp in the shared file observer, which posts notices of outside
 * changes back to the window as events. Such a notice only marks the document and shows a status;
 * the text is read again when the user asks for it. A later save then asks before it overwrites
 * the other program's work.
 */
#include "outside/vantrel/WatchWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>

#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/FileServices.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/documents/FileObserver.h"
#include "platform/files/ReplacingFile.h"

namespace outside::vantrel {

namespace {

std::u16string u16(const QString& s) { return s.toStdU16String(); }

bool writeText(const QString& fileName, const QString& text, QString& error) {
    return suite::files::WriteFileWhole(fileName, text.toUtf8(), &error);
}

} // namespace

// The path is made absolute once, so the observer, the backups and the messages use the same name
// even if the current folder changes later.
WatchDocument::WatchDocument(QString fileName) : fileName_(QFileInfo(fileName).absoluteFilePath()) {}

// Equal text leaves the flags alone, so a change signal without a real change doesn't make the
// document modified.
void WatchDocument::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    modified_ = needsAutosave_ = true;
}

// A file that doesn't exist yet opens as an empty, unmodified document and is created by the first
// save. If an existing file can't be opened, the text and flags stay as they were.
bool WatchDocument::Load(QString& error) {
    QFile file(fileName_);
    if (!file.exists()) {
        text_.clear();
        modified_ = needsAutosave_ = false;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    text_ = QString::fromUtf8(file.readAll());
    modified_ = needsAutosave_ = changedOutside_ = false;
    // Records the state just read as the known one, so later changes are measured against it.
    ornil2::GetSyFileObserver().UpdateFileStamp(u16(fileName_).c_str(), false);
    return true;
}

// The steps have a fixed order: ask, suspend checking, back up the old file, write, mirror the new
// one, refresh the stamp, resume checking. Both refusals return before checking is suspended, and
// there is no return between suspending and resuming, so the two calls stay paired.
WatchDocument::SaveResult WatchDocument::Save(QString& error) {
    ornil2::SyFileObserver& observer = ornil2::GetSyFileObserver();
    const std::u16string name = u16(fileName_);
    // A change the window was told of is asked about here; one no pass has seen yet, by the observer.
    if (changedOutside_) {
        if (ornil2::SysMessageBoxStr(name.c_str(), 1040, ornil2::LibraryModule(), ornil2::MB_ICONQUESTION | ornil2::MB_YESNO) !=
            ornil2::IDYES)
            return SaveResult::Refused;
    } else if (!observer.ConfirmWrite(name.c_str())) {
        return SaveResult::Refused;
    }
    observer.SuspendChecking();
    observer.ReleaseFileAccess(name.c_str());
    const ornil2::FileServiceSettings& settings = ornil2::GetFileServiceSettings();
    // These copies have to be made before the write, while the previous contents are still on
    // disk; a new file has nothing to back up.
    if (QFile::exists(fileName_)) {
        if (settings.OriginalYes())
            ornil2::MakeBackupCopy(name.c_str(), settings.BackupOriginalDir().c_str(), ornil2::kBackupOriginal);
        if (settings.BackupYes())
            ornil2::MakeBackupCopy(name.c_str(), settings.BackupBackupDir().c_str(), ornil2::kBackupPrevious);
    }
    const bool written = writeText(fileName_, text_, error);
    // The mirror holds the new contents, so it comes after the write and only if that succeeded.
    if (written && settings.MirrorYes())
        ornil2::MakeBackupCopy(name.c_str(), settings.BackupMirrorDir().c_str(), ornil2::kBackupMirror);
    // Refreshed while checking is still suspended, so that the window's own write isn't taken for
    // another program's change.
    observer.UpdateFileStamp(name.c_str(), false);
    observer.RestoreFileAccess(name.c_str(), false);
    observer.ResumeChecking(false);
    if (!written) return SaveResult::Failed;
    // Reached only after a successful write. After a failure the text still counts as unsaved and
    // an outside change is still asked about.
    modified_ = needsAutosave_ = changedOutside_ = false;
    return SaveResult::Saved;
}

// Writes the text under another name and leaves the flags alone, so the document itself remains
// unsaved. A null name gives false, and the error text is dropped.
bool WatchDocument::SaveAutosaveCopy(const char16_t* fileName) {
    QString error;
    return fileName && writeText(QString::fromUtf16(fileName), text_, error);
}

WatchWindow::WatchWindow(const QString& fileName, std::function<void(const QString&)> report)
    : document_(fileName), report_(std::move(report)) {
    editor_ = new QPlainTextEdit(this);
    setCentralWidget(editor_);
    status_ = new QLabel(this);
    // The status names the file, whatever its name holds: shown as written, never as HTML.
    status_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(status_, 1);
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    QAction* save = file->addAction(QStringLiteral("&Сохранить"), this, &WatchWindow::Save);
    save->setShortcut(QKeySequence::Save);
    QAction* reload = file->addAction(QStringLiteral("&Перечитать"), this, &WatchWindow::Reload);
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Закрыть"), this, &QWidget::close);
    close->setShortcuts({QKeySequence::Close, QKeySequence(Qt::Key_Escape)});
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_) return;
        document_.SetText(editor_->toPlainText());
        updateTitle();
    });
    // The host lets the owners of changed documents be told (their windows decide what to do).
    ornil2::GetSyFileObserver().SetChangedFilesHandler(
        [](ornil2::PArray<outside::ornil1::string>& names) { return names.Count() > 0; });
    // Told of changes by other programs (posted, so a notice never interrupts the window's own work). The file is
    // watched before it is read, so a change made once it was reported open is never missed.
    ornil2::GetSyFileObserver().RegisterFile(this, 0, false, u16(document_.FileName()).c_str(), 0, false, 0, false,
                                             false, true, false);
    // This first load already calls report_ through showStatus(), so the callback has to be usable
    // while the window is still being constructed.
    Reload();
    resize(720, 480);
}

// The observer knows the window by its address, so the registration has to end before the object
// is gone.
WatchWindow::~WatchWindow() {
    ornil2::GetSyFileObserver().UnregisterFile(this, 0, nullptr);
    ornil2::GetSyFileObserver().SetChangedFilesHandler(nullptr);
}

QString WatchWindow::Status() const { return status_->text(); }

void WatchWindow::showStatus(const QString& text) {
    status_->setText(text);
    if (report_) report_(text);
}

void WatchWindow::updateTitle() {
    setWindowTitle(QFileInfo(document_.FileName()).fileName() + (document_.IsModified() ? QStringLiteral(" *") : QString()) +
                   QStringLiteral(" — Vantrel"));
}

void WatchWindow::Reload() {
    QString error;
    if (!document_.Load(error)) {
        showStatus(QStringLiteral("Ошибка открытия файла \"%1\": %2").arg(document_.FileName(), error));
        return;
    }
    // setPlainText() sends textChanged before it returns. Without the flag the handler would
    // compare the editor's text with the file's, and as the editor turns "\r\n" into "\n", a file
    // with such line ends would look modified right after loading.
    loading_ = true;
    editor_->setPlainText(document_.Text());
    loading_ = false;
    updateTitle();
    showStatus(QStringLiteral("Открыт %1").arg(document_.FileName()));
}

void WatchWindow::Save() {
    QString error;
    switch (document_.Save(error)) {
    case WatchDocument::SaveResult::Saved: showStatus(QStringLiteral("Записан %1").arg(document_.FileName())); break;
    case WatchDocument::SaveResult::Refused: showStatus(QStringLiteral("Не записан %1").arg(document_.FileName())); break;
    case WatchDocument::SaveResult::Failed:
        showStatus(QStringLiteral("Ошибка записи файла \"%1\": %2").arg(document_.FileName(), error));
        break;
    }
    // Done for every outcome: the star goes after a successful save and stays after a refused or
    // failed one.
    updateTitle();
}

void WatchWindow::customEvent(QEvent* event) {
    const auto type = event->type();
    // Settles the event's type before the cast below, which is valid only for the observer's
    // events; others go to the base class.
    if (type != ornil2::SyFileObserverEvent::TypeOf(ornil2::kFileChangedMessage) &&
        type != ornil2::SyFileObserverEvent::TypeOf(ornil2::kFileUpdatedMessage)) {
        QMainWindow::customEvent(event);
        return;
    }
    const auto& notice = static_cast<ornil2::SyFileObserverEvent&>(*event);
    if (notice.message() != ornil2::kFileChangedMessage) return;
    const ornil2::SyFileObserverRecord& r = notice.record();
    // noNewData without appeared means that the file was deleted. That leaves nothing to
    // overwrite, so only a changed or newly created file marks the document.
    if (!r.noNewData || r.appeared) document_.NoteChangedOutside();
    const QString name = QString::fromStdU16String(r.name);
    if (r.noNewData && !r.appeared)
        showStatus(QStringLiteral("Файл удален другой программой: %1").arg(name));
    else if (r.appeared)
        showStatus(QStringLiteral("Файл создан заново другой программой: %1 (F5 перечитывает)").arg(name));
    else
        showStatus(QStringLiteral("Файл изменен другой программой: %1 (F5 перечитывает)").arg(name));
}

// Unmodified text closes without a question. Cancel keeps the window open, and No closes it and
// drops the edits.
void WatchWindow::closeEvent(QCloseEvent* event) {
    if (document_.IsModified()) {
        const auto answer = QMessageBox::question(this, QStringLiteral("Vantrel"),
                                                  QStringLiteral("Сохранить изменения в файле \"%1\"?").arg(document_.FileName()),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            Save();
            // Save() returns no result, so the document is asked again: if the write was refused
            // or failed it is still modified, and the window stays open to keep the text.
            if (document_.IsModified()) {
                event->ignore();
                return;
            }
        }
    }
    event->accept();
}

} // namespace outside::vantrel
