/*
 * Shows an open or save dialog and returns the choice through the file buffer of an open-file
 * record. DoModal prepares the owner and the buffer, RunCommonDialog sets up the Qt dialog from
 * ofnEx_, and the dialog's signals write into ofnEx_ and go through OnNotify to the virtual hooks.
 * Hooks and path getters read m_ofn, so a change must reach ofnEx_ before OnNotify copies it. What
 * a hook writes into m_ofn is replaced by the next such copy.
 */
#include "ornil2/documents/FileDialogEx.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

#include <functional>

#include "ornil2/base/HostApplication.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/documents/ShellFunctions.h"
#include "platform/qttexts/QtTexts.h"

namespace ornil2 {

namespace {

QString dialogText(const std::u16string& s) { return QString::fromStdU16String(s); }

// The name in the file buffer up to its terminator.
std::u16string bufferText(const std::vector<char16_t>& buffer) {
    std::u16string text;
    for (char16_t c : buffer) {
        if (c == u'\0') break;
        text += c;
    }
    return text;
}

// "Text" with "*.txt;*.log" becomes "Text (*.txt *.log)", the form from which Qt takes its
// patterns. A description that already has a parenthesis is passed on as it is, and its separate
// patterns are not used.
QString filterText(const std::pair<std::u16string, std::u16string>& filter) {
    const QString description = dialogText(filter.first);
    const QString patterns = dialogText(filter.second).replace(';', ' ');
    return description.contains('(') ? description : description + QStringLiteral(" (") + patterns + ')';
}

// Qt's file dialog that asks its owner before it accepts.
class HostFileDialog final : public QFileDialog {
public:
    HostFileDialog(QWidget* parent, std::function<bool(const QStringList&)> acceptable)
        : QFileDialog(parent), acceptable_(std::move(acceptable)) {}
    void accept() override {
        if (acceptable_(selectedFiles())) QFileDialog::accept();
    }

private:
    std::function<bool(const QStringList&)> acceptable_;
};

} // namespace

CFileDialogEx::CFileDialogEx(bool openDialog, const char16_t* defaultExtension, const char16_t* fileName,
                             std::uint32_t flags, const char16_t* filter, QWidget* parent)
    : open_(openDialog) {
    m_ofn.lStructSize = kOpenFileNameSizeOld;
    m_ofn.hwndOwner = parent;
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.nMaxFile = 4096;
    m_ofn.file.assign(m_ofn.nMaxFile, u'\0');
    if (fileName) {
        // The name is cut to 4095 characters, so that the last of the 4096 places still holds a
        // terminator.
        const std::u16string name = std::u16string(fileName).substr(0, m_ofn.nMaxFile - 1);
        std::copy(name.begin(), name.end(), m_ofn.file.begin());
    }
    if (defaultExtension) m_ofn.defExt = defaultExtension;
    if (filter) {
        const QStringList parts = QString::fromUtf16(filter).split('|');
        // "Text|*.txt|All|*.*||" splits into two pairs and two empty parts, and the empty
        // description ends the list. A last part without a partner is left out.
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].isEmpty()) break;
            m_ofn.filters.emplace_back(parts[i].toStdU16String(), parts[i + 1].toStdU16String());
        }
    }
    // The full-size record starts empty.
    ofnEx_ = OpenFileName{};
}

CFileDialogEx::~CFileDialogEx() = default;

void CFileDialogEx::ofnCopyData(bool toFullSize) {
    if (toFullSize) {
        ofnEx_ = m_ofn;
        if (IsWin2000(false)) ofnEx_.lStructSize = kOpenFileNameSize;
    } else {
        m_ofn = ofnEx_;
        m_ofn.lStructSize = kOpenFileNameSize;
    }
}

void CFileDialogEx::BeginModalState() {
    if (dialog_) dialog_->setEnabled(false);
}

void CFileDialogEx::EndModalState() {
    if (dialog_) dialog_->setEnabled(true);
}

bool CFileDialogEx::Create(unsigned, QWidget*) { return false; }

// Only CDN_FILEOK can give true, which refuses the choice. The copy comes before the switch, so a
// hook that calls GetPathName gets the selection it is told about.
bool CFileDialogEx::OnNotify(int code) {
    ofnCopyData(false);
    switch (code) {
    case CDN_INITDONE: OnInitDone(); return false;
    case CDN_SELCHANGE: OnFileNameChange(); return false;
    case CDN_FOLDERCHANGE: OnFolderChange(); return false;
    case CDN_TYPECHANGE: OnTypeChange(); return false;
    case CDN_FILEOK: return OnFileNameOK();
    default: return false;
    }
}

// The chosen files into the record's buffer: one name, or the folder and the names each terminated
// and closed by an empty text; an empty buffer when they do not fit.
void CFileDialogEx::fillRecord(OpenFileName& record, const QStringList& files) const {
    // Clearing the whole buffer removes the rest of a longer earlier name.
    std::fill(record.file.begin(), record.file.end(), u'\0');
    std::u16string text;
    if (files.size() == 1 || !(record.Flags & OFN_ALLOWMULTISELECT)) {
        if (!files.isEmpty()) text = QDir::toNativeSeparators(files.front()).toStdU16String();
    } else if (!files.isEmpty()) {
        // /a/x.txt and /a/y.txt give "/a", "x.txt" and "y.txt" with a zero after each, 15
        // characters that need a buffer of at least 16. The folder comes from the first file
        // alone.
        text = QFileInfo(files.front()).absolutePath().toStdU16String() + u'\0';
        for (const QString& f : files) text += QFileInfo(f).fileName().toStdU16String() + u'\0';
    }
    if (text.size() + 1 > record.file.size()) return;
    std::copy(text.begin(), text.end(), record.file.begin());
}

int CFileDialogEx::RunCommonDialog(OpenFileName& record) {
    // Qt's dialog speaks Russian like the host's texts, in a host without Qt's Russian translation too.
    qttexts::InstallQtRussianTexts();
    QWidget* owner = record.hwndOwner;
    // Runs inside accept(), while the dialog is still open. The files are stored first, so that
    // OnFileNameOK can look at them through the getters; its true means refuse, hence the
    // negation.
    HostFileDialog dialog(owner, [this](const QStringList& files) {
        fillRecord(ofnEx_, files);
        return !OnNotify(CDN_FILEOK);
    });
    dialog_ = &dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (open_)
        dialog.setFileMode((record.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                                 : QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(record.Flags & OFN_OVERWRITEPROMPT));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!record.title.empty()) dialog.setWindowTitle(dialogText(record.title));
    QStringList filters;
    for (const auto& f : record.filters) filters << filterText(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An nFilterIndex of 2 selects filters[1], while 0 and 1 both select the first. An index
        // past the end leaves the selection to Qt.
        const int index = record.nFilterIndex > 0 ? int(record.nFilterIndex) - 1 : 0;
        if (index < filters.size()) dialog.selectNameFilter(filters[index]);
    }
    if (!record.defExt.empty()) dialog.setDefaultSuffix(dialogText(record.defExt));
    const QString name = dialogText(bufferText(record.file));
    QString folder = dialogText(record.initialDir);
    // "/a/b.txt" opens folder /a with b.txt selected, whatever initialDir says. A relative name
    // leaves the folder to initialDir, then to the current directory.
    if (!name.isEmpty() && QFileInfo(name).isAbsolute()) folder = QFileInfo(name).absolutePath();
    if (folder.isEmpty()) folder = QDir::currentPath();
    dialog.setDirectory(folder);
    if (!name.isEmpty()) dialog.selectFile(QFileInfo(name).fileName());
    // The places bar only with the full-size record.
    if (record.lStructSize < kOpenFileNameSize) dialog.setSidebarUrls({});

    QObject::connect(&dialog, &QFileDialog::currentChanged, this, [this](const QString& path) {
        fillRecord(ofnEx_, {path});
        OnNotify(CDN_SELCHANGE);
    });
    QObject::connect(&dialog, &QFileDialog::directoryEntered, this, [this](const QString& path) {
        ofnEx_.currentFolder = path.toStdU16String();
        OnNotify(CDN_FOLDERCHANGE);
    });
    QObject::connect(&dialog, &QFileDialog::filterSelected, this, [this, filters](const QString& filter) {
        ofnEx_.nFilterIndex = std::uint32_t(filters.indexOf(filter) + 1);
        OnNotify(CDN_TYPECHANGE);
    });
    // The folder is set before CDN_INITDONE, so that OnInitDone finds it in m_ofn.
    ofnEx_.currentFolder = folder.toStdU16String();
    OnNotify(CDN_INITDONE);
    const int answer = dialog.exec();
    dialog_ = nullptr;
    if (answer != QDialog::Accepted) return 0;
    const int filter = filters.indexOf(dialog.selectedNameFilter());
    if (filter >= 0) ofnEx_.nFilterIndex = std::uint32_t(filter + 1);
    fillRecord(ofnEx_, dialog.selectedFiles());
    return 1;
}

int CFileDialogEx::DoModal() {
    // 1. The buffer after the initial name is emptied.
    bool after = false;
    for (std::size_t i = 0; i < m_ofn.file.size() && i < m_ofn.nMaxFile; ++i) {
        // "abc", a zero and "xyz" become "abc" followed by zeros alone: the first zero sets the
        // mark, and each later place is cleared.
        if (after) m_ofn.file[i] = u'\0';
        if (m_ofn.file[i] == u'\0') after = true;
    }
    // 2, 3. The owner (the main window when none is given) is disabled while the dialog runs.
    QPointer<QWidget> focus = QApplication::focusWidget();
    QWidget* owner = m_ofn.hwndOwner ? m_ofn.hwndOwner : GetMainWindow();
    m_ofn.hwndOwner = owner;
    // Widgets can be deleted while the dialog's event loop runs; a QPointer is null then, and the
    // restoring step is skipped. An owner that was already disabled is not remembered, so it stays
    // disabled.
    QPointer<QWidget> disabled;
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        disabled = owner;
    }
    // 5. The dialog works on the full record.
    ofnCopyData(true);
    const int answer = RunCommonDialog(ofnEx_);
    ofnCopyData(false);
    // 6.
    if (disabled) disabled->setEnabled(true);
    // The owner is enabled first, because a widget in a disabled window cannot take the focus.
    if (focus) focus->setFocus();
    // 7.
    if (answer == 0 || resultModifier_ == 2) return IDCANCEL;
    // A modifier of 1 gives IDOK | 16, and 3 gives IDOK | 48. Answers other than 0 and 1, from an
    // overriding RunCommonDialog, pass through unchanged.
    if (answer == 1) return IDOK | (resultModifier_ << 4);
    return answer;
}

std::u16string CFileDialogEx::GetPathName() const {
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT)) {
        const std::vector<std::u16string> names = GetPathNames();
        return names.empty() ? std::u16string() : names.front();
    }
    return bufferText(m_ofn.file);
}

// Reads the buffer back as fillRecord lays it out: "/a", "x.txt", "y.txt" give "/a/x.txt" and
// "/a/y.txt". A single part is already a full path and is returned as it is.
std::vector<std::u16string> CFileDialogEx::GetPathNames() const {
    std::vector<std::u16string> parts;
    std::u16string current;
    for (char16_t c : m_ofn.file) {
        if (c != u'\0') {
            current += c;
            continue;
        }
        if (current.empty()) break;
        parts.push_back(std::move(current));
        current.clear();
    }
    if (parts.size() <= 1) return parts;
    std::vector<std::u16string> names;
    for (std::size_t i = 1; i < parts.size(); ++i) names.push_back(parts[0] + u'/' + parts[i]);
    return names;
}

std::u16string CFileDialogEx::GetFileName() const { return QFileInfo(dialogText(GetPathName())).fileName().toStdU16String(); }

std::u16string CFileDialogEx::GetFileExt() const {
    const QString name = dialogText(GetFileName());
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? std::u16string() : name.mid(dot + 1).toStdU16String();
}

std::u16string CFileDialogEx::GetFileTitle() const {
    const QString name = dialogText(GetFileName());
    const int dot = name.lastIndexOf('.');
    // "a.tar.gz" gives "a.tar". A dot at the start does not count, so ".profile" is kept whole,
    // though GetFileExt gives "profile" for it.
    return (dot <= 0 ? name : name.left(dot)).toStdU16String();
}

} // namespace ornil2
