#pragma once
// `vantrel-host watch <file>`: a text document open in a window, as the host keeps its documents. The
// file observer tells the window when another program changed, removed or re-created the file; saving
// asks the observer first (which asks the user when the file changed behind the window's back), makes
// the backup copies the file options ask for and writes through a temporary file; unsaved text is
// autosaved. The logic is WatchDocument; the window only shows it.
#include <QMainWindow>
#include <QString>

#include <functional>

#include "ornil2/documents/FileAutosaver.h"

class QLabel;
class QPlainTextEdit;

namespace outside::vantrel {

class WatchDocument : public ornil2::SyAutoSaveObject {
public:
    explicit WatchDocument(QString fileName);

    const QString& FileName() const { return fileName_; }
    const QString& Text() const { return text_; }
    bool IsModified() const { return modified_; }
    void SetText(const QString& text);
    // The observer said another program changed the file: the next save asks first.
    void NoteChangedOutside() { changedOutside_ = true; }
    bool IsChangedOutside() const { return changedOutside_; }

    // Reads the file (a missing file is an empty document); false with the reason.
    bool Load(QString& error);
    enum class SaveResult { Saved, Refused, Failed };
    // Refused: the observer (or the user it asked) does not let the file be overwritten.
    SaveResult Save(QString& error);

    bool NeedsAutosave() override { return needsAutosave_; }
    void SetNeedsAutosave(bool needs) override { needsAutosave_ = needs; }
    bool SaveAutosaveCopy(const char16_t* fileName) override;
    const char16_t* GetAutosaveExtension() override { return u"txt"; }

private:
    QString fileName_;
    QString text_;
    bool modified_ = false;
    bool needsAutosave_ = false;
    bool changedOutside_ = false;
};

class WatchWindow : public QMainWindow {
    Q_OBJECT
public:
    // `report` gets one line per notice of the observer (the command prints them).
    WatchWindow(const QString& fileName, std::function<void(const QString&)> report);
    ~WatchWindow() override;

    WatchDocument& Document() { return document_; }
    // What the status line shows.
    QString Status() const;
    void Save();
    void Reload();

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showStatus(const QString& text);
    void updateTitle();

    WatchDocument document_;
    std::function<void(const QString&)> report_;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* status_ = nullptr;
    bool loading_ = false;
};

} // namespace outside::vantrel
