#pragma once
// The host's open and save dialog. The dialog works on a full-size open-file record while the record
// the host's dialog classes read and write (m_ofn) stays in step with it: the full record is filled
// from m_ofn before the dialog runs, and m_ofn from the full record before every notification and
// after the dialog ends. Only a full-size record (on systems that have the newer layout) shows the
// places bar. The dialog itself is Qt's own file dialog, so it looks the same on every desktop.
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace ornil2 {

// Flags of the open-file record.
enum : std::uint32_t {
    OFN_READONLY = 0x1,
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_NOCHANGEDIR = 0x8,
    OFN_ALLOWMULTISELECT = 0x200,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
    OFN_EXPLORER = 0x80000,
};
// Record sizes: the older one, and the full one with the places bar.
inline constexpr std::uint32_t kOpenFileNameSizeOld = 76;
inline constexpr std::uint32_t kOpenFileNameSize = 88;

// Notifications of a running dialog.
enum FileDialogNotify : int { CDN_INITDONE = 1, CDN_SELCHANGE = 2, CDN_FOLDERCHANGE = 3, CDN_FILEOK = 5, CDN_TYPECHANGE = 7 };

struct OpenFileName {
    std::uint32_t lStructSize = 0;
    QWidget* hwndOwner = nullptr;
    // Filter pairs: description, patterns (separated by ';').
    std::vector<std::pair<std::u16string, std::u16string>> filters;
    std::uint32_t nFilterIndex = 0;  // 1-based; 0: the first
    // The file buffer: the chosen name, or with multiple selection the folder and the names, each
    // terminated, closed by an empty text.
    std::vector<char16_t> file;
    std::uint32_t nMaxFile = 0;
    std::u16string initialDir;
    std::u16string title;
    std::uint32_t Flags = 0;
    std::u16string defExt;
    std::u16string currentFolder;  // the folder shown (notifications)
};

class CFileDialogEx : public QObject {
    Q_OBJECT
public:
    // `filter` as "Description|patterns|…||"; `flags` OFN_ values.
    CFileDialogEx(bool openDialog, const char16_t* defaultExtension = nullptr, const char16_t* fileName = nullptr,
                  std::uint32_t flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char16_t* filter = nullptr,
                  QWidget* parent = nullptr);
    ~CFileDialogEx() override;

    // IDCANCEL when the dialog was cancelled or the result modifier is 2; else IDOK | modifier << 4.
    virtual int DoModal();
    // true: the full record := m_ofn (size 88 where the newer layout exists); false: m_ofn := the full
    // record, size 88.
    void ofnCopyData(bool toFullSize);
    virtual void DoDataExchange() {}
    void BeginModalState();
    void EndModalState();
    // Dialogs of resources: there are no dialog resources here.
    bool Create(unsigned resourceId, QWidget* parent);

    std::u16string GetPathName() const;
    std::u16string GetFileName() const;
    std::u16string GetFileExt() const;
    std::u16string GetFileTitle() const;
    // Every chosen file (multiple selection).
    std::vector<std::u16string> GetPathNames() const;
    bool GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

    // The record the host's dialog classes read and write.
    OpenFileName m_ofn;
    // Set by derived dialogs; read by DoModal.
    int resultModifier_ = 0;

    const OpenFileName& FullRecord() const { return ofnEx_; }
    // The running dialog (null outside DoModal).
    QFileDialog* Dialog() const { return dialog_; }

    // Notifications (the full record is copied into m_ofn first). OnFileNameOK: true keeps the dialog
    // open.
    bool OnNotify(int code);

protected:
    virtual void OnInitDone() {}
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}
    virtual bool OnFileNameOK() { return false; }
    // Runs the dialog on the full record; 1 when a file was chosen, 0 when cancelled. Tests replace it.
    virtual int RunCommonDialog(OpenFileName& record);

private:
    void fillRecord(OpenFileName& record, const QStringList& files) const;

    bool open_;
    OpenFileName ofnEx_;
    QPointer<QFileDialog> dialog_;
};

} // namespace ornil2
