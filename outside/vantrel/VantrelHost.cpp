/*
 * Runs the commands of a terminal program against the Ornil2 library, one command per run. Run
 * installs the services the library calls back into (messages, main window, recent files, raster
 * output), starts the library, hands the words after the command name to one method, then shuts
 * the library down and takes the services out again. The methods share the streams out_ and err_,
 * for results and complaints, and mainWindow_, which the commands with a window of their own
 * replace while their event loop runs. The number returned is 0 when the work was done, 1 when it
 * failed and 2 for wrong words; commands that end with an event loop return that loop's code.
 */
#include "outside/vantrel/VantrelHost.h"

#include "outside/vantrel/QuillonIndex.h"
#include "outside/vantrel/QuillonApi.h"
#include "outside/vantrel/QuillonSelect.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "ornil2/base/HostApplication.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/QtMessageService.h"
#include "ornil2/base/automation/Dde.h"
#include "ornil2/documents/FileDialogEx.h"
#include "ornil2/documents/VersionInfo.h"
#include "ornil2/drawing/gdi/RasterObject.h"
#include "outside/rasterengine/QtRasterOutput.h"
#include "outside/vantrel/RasterDraw.h"
#include <memory>

#include "outside/vantrel/GlDraw.h"
#include "outside/vantrel/GlStylesWindow.h"
#include "outside/vantrel/StylesWindow.h"
#include "outside/vantrel/RecordingDraw.h"
#include "outside/vantrel/WatchWindow.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/base/options/OptionContainer.h"
#include "ornil2/base/options/OptionStorages.h"
#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "ornil2/drawing/styles/StyleLibrary.h"
#include "platform/files/ReplacingFile.h"

// Declared by hand at global scope: inside the namespace below, a C++ name would belong to that
// namespace. C linkage keeps parameter types out of the symbol, so a changed signature in the
// library would still link, and these lines have to be changed with it.
extern "C" int Ornil2Init() noexcept;
extern "C" void Ornil2Shutdown() noexcept;

namespace outside::vantrel {

namespace {

// Null becomes an empty string, so results of the library's getters can be passed in unchecked.
QString text(const char16_t* t) { return QString::fromStdU16String(t ? t : u""); }

// A resource id holds either a string or a number, and GetNum is asked only once IsString has said
// no.
QString idText(ornil2::GResId id) {
    return id.IsString() ? text(static_cast<const char16_t*>(id)) : QString::number(id.GetNum());
}

// A key as it is; one with blanks in quotes, so its blanks show.
QString keyText(const ornil2::ItOptionItem& item) {
    // The quotes are for display only: `options set` compares with the trimmed name, so the key is
    // typed there without them.
    const QString key = text(item.GetName().c_str());
    return key.contains(' ') ? '"' + key + '"' : key;
}

// Pack comes before the text is read, the counterpart of SetValueText followed by Parse in
// options(). It works on the item itself, which is why the reference is not const.
QString valueText(ornil2::ItOptionItem& item) {
    item.Pack();
    return text(item.GetValueText());
}

// Boxes of a command run from a terminal go to its error output; questions are answered no.
class ConsoleMessages final : public ornil2::MessageService {
public:
    // Only a reference is kept, so the stream has to outlive this object.
    explicit ConsoleMessages(QTextStream& err) : err_(err) {}
    bool HasMainWindow() const override { return false; }
    bool IsMainWindowEnabled() const override { return false; }
    void ModalBoxState(bool) override {}
    int ShowBox(const std::u16string& text, const std::u16string&, unsigned style, unsigned) override {
        err_ << QString::fromStdU16String(text) << Qt::endl;
        // The mask leaves just the bits for the set of buttons, so icon or default button flags in
        // the style don't disturb the choice. A box with only OK is confirmed, a yes/no question
        // gets no, and other sets, OK/Cancel among them, count as cancelled, so an unattended run
        // never agrees to anything.
        switch (style & ornil2::MB_TYPEMASK) {
        case ornil2::MB_OK: return ornil2::IDOK;
        case ornil2::MB_YESNO:
        case ornil2::MB_YESNOCANCEL: return ornil2::IDNO;
        default: return ornil2::IDCANCEL;
        }
    }
    // The request is owned here and is gone after its text has been printed; true tells the caller
    // it was taken.
    bool PostBalloon(std::unique_ptr<ornil2::BalloonRequest> request) override {
        err_ << QString::fromStdU16String(request->text) << Qt::endl;
        return true;
    }
    void Beep(unsigned) override {}
    std::u16string ApplicationName() const override { return u"Vantrel"; }

private:
    QTextStream& err_;
};

// The program's file observer as it stands, noting every write it refused (a file another program changed, and the
// overwrite question answered no): what a command stored is then known, not assumed.
class RefusalWatch final : public ornil2::SyFileObserver {
public:
    // The order matters: inner_ is bound to the observer in force before the body installs this
    // one. The other way round inner_ would refer to this object, and each forwarded call would
    // call itself without end.
    RefusalWatch() : inner_(ornil2::GetSyFileObserver()) { ornil2::SetSyFileObserver(this); }
    // Puts back the observer found at construction. Nested watches must therefore end in reverse
    // order, as locals do.
    ~RefusalWatch() override { ornil2::SetSyFileObserver(&inner_); }
    RefusalWatch(const RefusalWatch&) = delete;
    RefusalWatch& operator=(const RefusalWatch&) = delete;
    bool Refused() const { return refused_; }

    // The answer passes through unchanged. One refusal sticks: after yes, no, yes Refused() still
    // returns true, so a save that writes several files is reported even if only one was refused.
    bool ConfirmWrite(const char16_t* name) override {
        const bool yes = inner_.ConfirmWrite(name);
        refused_ = refused_ || !yes;
        return yes;
    }
    // From here on the calls are forwarded as they are, so the library sees its usual observer
    // while a watch is in place. A new virtual method of the interface needs a forwarder too, or
    // its calls would not reach inner_.
    void RegisterFile(QObject* owner, unsigned char kind, bool alwaysCheck, const char16_t* name,
                      ornil2::ObservedProcess process, bool deleteOnSignal, int accessMode, bool holdDirect,
                      bool watchWritable, bool post, bool singleNotify) override {
        inner_.RegisterFile(owner, kind, alwaysCheck, name, process, deleteOnSignal, accessMode, holdDirect,
                            watchWritable, post, singleNotify);
    }
    void UnregisterFile(QObject* owner, unsigned char kind, const char16_t* name) override {
        inner_.UnregisterFile(owner, kind, name);
    }
    void ReplaceOwner(QObject* oldOwner, QObject* newOwner) override { inner_.ReplaceOwner(oldOwner, newOwner); }
    void StartChecking(int minutes) override { inner_.StartChecking(minutes); }
    int SuspendChecking() override { return inner_.SuspendChecking(); }
    void ResumeChecking(bool force) override { inner_.ResumeChecking(force); }
    void UpdateFileStamp(const char16_t* name, bool notify) override { inner_.UpdateFileStamp(name, notify); }
    void NotifyDeferredUpdates() override { inner_.NotifyDeferredUpdates(); }
    void NotifyAllFiles(bool updated) override { inner_.NotifyAllFiles(updated); }
    void SetAccessModeAll(int mode) override { inner_.SetAccessModeAll(mode); }
    void SetAccessMode(const char16_t* name, int mode) override { inner_.SetAccessMode(name, mode); }
    void ReleaseFileAccess(const char16_t* name) override { inner_.ReleaseFileAccess(name); }
    void RestoreFileAccess(const char16_t* name, bool message) override { inner_.RestoreFileAccess(name, message); }
    void ReserveFiles(int count) override { inner_.ReserveFiles(count); }
    void CompactFiles() override { inner_.CompactFiles(); }
    std::uint32_t GetFileStamp(const char16_t* name) override { return inner_.GetFileStamp(name); }
    void SetChangedFilesHandler(ornil2::ChangedFilesHandler handler) override {
        inner_.SetChangedFilesHandler(std::move(handler));
    }
    int GetAnswerMode() const override { return inner_.GetAnswerMode(); }
    void SetAnswerMode(int mode) override { inner_.SetAnswerMode(mode); }
    int FillSearchCache() override { return inner_.FillSearchCache(); }
    bool EnableMessages(bool enable) override { return inner_.EnableMessages(enable); }
    bool AreMessagesEnabled() const override { return inner_.AreMessagesEnabled(); }

private:
    // Not owned: the former observer has to live at least as long as the watch, whose destructor
    // installs it again.
    ornil2::SyFileObserver& inner_;
    bool refused_ = false;
};

// Where the DDE commands of `dde serve` print their argument.
QTextStream* ddeOutput = nullptr;

// The command callbacks receive nothing but their argument, so the stream reaches them through
// ddeOutput. While that is null nothing is printed, and the command still counts as run.
bool printCommand(const char* command, const char16_t* argument) {
    if (ddeOutput) *ddeOutput << command << ": " << text(argument) << Qt::endl;
    return true;
}
bool ddeOpen(const char16_t* argument) { return printCommand("open", argument); }
bool ddeEcho(const char16_t* argument) { return printCommand("echo", argument); }

} // namespace

// Works in a fixed order: names, services, library start, command, library stop, services out. The
// command methods rely on a started library and don't start it themselves.
int VantrelHost::Run(const QStringList& arguments) {
    if (arguments.isEmpty()) return usage();
    // Name and product path are set ahead of Ornil2Init, so they are already in place while the
    // library starts.
    ornil2::SetApplicationName(kApplicationName);
    ornil2::SetProductPath(kProductPath);
    const QString command = arguments.front();
    // Commands with a window ask their questions in message boxes; the others answer on the terminal.
    const bool windowed = command == "watch" || command == "file-dialog" || command == "styles" ||
                          (command == "tree" && (arguments.size() == 2 || arguments.contains("show")));
    // Both services are built and only one is installed. They are locals of Run, so they live
    // through the command and the shutdown. `tree a.lib` has two words and counts as windowed;
    // `tree a.lib list` answers on the terminal, unless `show` is among its words.
    ConsoleMessages console(err_);
    ornil2::QtMessageService boxes(&mainWindow_);
    // The two classes differ, so one side is cast to the shared base to give the conditional
    // expression a type both pointers convert to.
    ornil2::SetMessageService(windowed ? static_cast<ornil2::MessageService*>(&boxes) : &console);
    ornil2::SetMainWindow(&mainWindow_);
    ornil2::SetRecentFilesHost(&recentFiles_);
    // The host's raster engine serves the library's raster images.
    outside::rasterengine::QtRasterOutput::Register();
    if (Ornil2Init() != 1) {
        err_ << "the Ornil2 library did not start" << Qt::endl;
        return 1;
    }
    // The methods get the words after the command name, so their words[0] is the second word
    // typed. `styles` is matched together with its word count, so `styles --x` falls through to
    // the usage text.
    int result = 2;
    if (command == "paths")
        result = paths();
    else if (command == "api-log")
        result = apiLog(arguments.mid(1));
    else if (command == "options")
        result = options(arguments.mid(1));
    else if (command == "watch")
        result = watch(arguments.mid(1));
    else if (command == "file-dialog")
        result = fileDialog(arguments.mid(1));
    else if (command == "version")
        result = version(arguments.mid(1));
    else if (command == "stylelib")
        result = styleLibrary(arguments.mid(1));
    else if (command == "draw-styles")
        result = drawStyles(arguments.mid(1));
    else if (command == "select")
        result = QuillonSelect(out_, err_).Run(arguments.mid(1));
    else if (command == "index")
        result = QuillonIndex(out_, err_).Run(arguments.mid(1));
    else if (command == "serve-api")
        result = QuillonApi(out_, err_).Run(arguments.mid(1));
    else if (command == "dde")
        result = dde(arguments.mid(1));
    else if (command == "styles" && arguments.size() == 1)
        result = stylesWindow(false);
    else if (command == "styles" && arguments.size() == 2 && arguments[1] == "--gl")
        result = stylesWindow(true);
    else if (command == "raster")
        result = drawRaster(arguments.mid(1));
    else if (command == "doc")
        result = document(arguments.mid(1));
    else if (command == "tree")
        result = tree(arguments.mid(1));
    else
        result = usage();
    // The library stops while the services are still installed, so a message during the shutdown
    // has somewhere to go. After that the pointers are cleared, because console and boxes end with
    // this function.
    Ornil2Shutdown();
    ornil2::SetRecentFilesHost(nullptr);
    ornil2::SetMainWindow(nullptr);
    ornil2::SetMessageService(nullptr);
    return result;
}

int VantrelHost::paths() {
    // Label and getter are paired here, and the printing loop takes them in this order. The last
    // entry reads the option's own text and not a path getter.
    const std::pair<const char*, const char16_t*> values[] = {
        {"IniFile", ornil2::GetIniFileName(false)},
        {"Appl", ornil2::GetApplPath()},
        {"Temp", ornil2::GetSystemTempPath()},
        {"Work", ornil2::GetSystemWorkPath()},
        {"Sys", ornil2::GetSystemSysPath()},
        {"Libs", ornil2::GetSystemLibsPath()},
        {"Templates", ornil2::GetSystemTemplatesPath()},
        {"Profiles", ornil2::GetSystemProfilesPath()},
        {"SheetMetal", ornil2::GetSystemSheetMtPath()},
        {"Norvex", ornil2::GetSystemNorvexPath()},
        {"MultilineTemplates", ornil2::GetMultilineTemplatesPath()},
        {"PrintDevCfg", ornil2::GetPrintDeviceConfPath()},
        {"Pictures", ornil2::GetSystemPicturesPath()},
        {"Cfg", ornil2::GetConfigFileName()},
        {"Prj", ornil2::GetProjectFileName()},
        {"Dsk", ornil2::GetDesktopFileName()},
        {"ExprCollection", ornil2::GetExprCollectionName()},
        {"APILogFile", ornil2::GetIniOpt().systemAPILogPath.GetValueText()},
    };
    // A getter that returns null prints an empty value through text(), so the label keeps its line
    // and the output its shape.
    for (const auto& [name, value] : values) out_ << name << " = " << text(value) << Qt::endl;
    out_ << "RegistryFile = " << QString::fromStdU16String(ornil2::RegistryExportFileName()) << Qt::endl;
    out_ << "ShowSplash = " << (ornil2::IsShowSplash() ? "Yes" : "No") << Qt::endl;
    return 0;
}

int VantrelHost::apiLog(const QStringList& words) {
    if (words.isEmpty()) return usage();
    // The log has to be set up first; the check below then tells whether there is a file to write
    // to.
    ornil2::InitAPILogFile();
    if (!ornil2::IsWriteAPILogFile()) {
        err_ << "no API log: the INI file " << text(ornil2::GetIniFileName(true))
             << " names none in [Files] APILogFile, or it cannot be written" << Qt::endl;
        return 1;
    }
    // The words are joined by single blanks: `api-log a b` and `api-log "a b"` write the same
    // text. The temporary string lives until the call returns, which keeps the pointer valid that
    // long.
    ornil2::WriteAPIMessage(words.join(' ').toStdU16String().c_str());
    return 0;
}

int VantrelHost::options(const QStringList& words) {
    // Creates the option containers before the observer is walked, so listing and searching cover
    // them all and not just those some earlier code happened to need.
    ornil2::ContainerCreater::CreateAllContainers();
    const ornil2::ItOptionsObserver& observer = ornil2::GetItOptionsObserver();
    if (words.isEmpty()) {
        // One line per item: container.key, then group id, item id and default string id in
        // brackets, then the value. The item id is what `set` accepts when a key alone is
        // ambiguous.
        for (ornil2::ItOptionContainer* c : observer)
            for (ornil2::ItOptionItem* item : c->OptItemArray())
                out_ << text(c->GetName().c_str()) << '.' << keyText(*item) << " (" << idText(item->GetGroup()) << ", "
                     << idText(item->GetItem()) << ", " << idText(item->GetDefString()) << ") = " << valueText(*item)
                     << Qt::endl;
        return 0;
    }
    if (words.size() != 3 || words[0] != "set") return usage();
    const QString target = words[1];
    // The split is at the first dot, so "A.b.c" means container "A" and key "b.c". The test below
    // refuses both a missing dot (-1) and an empty container name (0).
    const int dot = target.indexOf('.');
    if (dot <= 0) return usage();
    const QString containerName = target.left(dot), key = target.mid(dot + 1);
    // toUInt accepts the text only as a whole: "57" gives numeric true and id 57, while "57x"
    // leaves numeric false and is looked up as a name alone.
    bool numeric = false;
    const unsigned id = key.toUInt(&numeric);
    std::vector<ornil2::ItOptionItem*> found;
    // The search runs to the end and doesn't stop at the first hit, because the number of matches
    // decides below whether the target is clear.
    for (ornil2::ItOptionContainer* c : observer) {
        if (text(c->GetName().c_str()) != containerName) continue;
        for (ornil2::ItOptionItem* item : c->OptItemArray()) {
            // Items whose id is a string are left out of the comparison by number; for them only
            // the name can match.
            const bool byId = numeric && !item->GetItem().IsString() && item->GetItem().GetNum() == id;
            // Id and name are joined in one condition, so an item that matches both ways is added
            // once and doesn't look ambiguous.
            if (byId || text(item->GetName().c_str()).trimmed() == key) found.push_back(item);
        }
    }
    // With several matches nothing is changed: picking one silently could store the value under an
    // item the user didn't mean.
    if (found.size() != 1) {
        err_ << (found.empty() ? "no option " + target
                               : target + " stands for " + QString::number(found.size()) +
                                     " items: name one by its item id")
             << Qt::endl;
        return 1;
    }
    ornil2::ItOptionItem& item = *found.front();
    // The text is set, parsed into the item's value and marked as modified before Save is called.
    // The line printed at the end packs the value again, so it shows what the item made of the
    // text and not simply the words typed.
    item.SetValueText(words[2].toStdU16String().c_str());
    item.Parse();
    item.SetModified(true);
    // Installed just before Save, so refusals from earlier work don't count. It stays until the
    // function returns, on the failure paths too.
    RefusalWatch watch;
    item.Save();
    if (!ornil2::ItOptionContainer::IsCFGWriteSuccess() || !ornil2::ItOptionContainer::IsPRJWriteSuccess() ||
        !ornil2::ItOptionContainer::IsINIWriteSuccess())
        return 1;
    // Asked separately from the write flags above. On the terminal ConsoleMessages answers an
    // overwrite question with no, so a file that another program changed leads here and keeps its
    // contents.
    if (watch.Refused()) {
        err_ << target << " not stored: its file was changed by another program" << Qt::endl;
        return 1;
    }
    out_ << containerName << '.' << keyText(item) << " = " << valueText(item) << Qt::endl;
    return 0;
}

int VantrelHost::watch(const QStringList& words) {
    if (words.size() != 1) return usage();
    // Reading the file options starts the file observer and autosave as they say.
    ornil2::GetFileOpt();
    // The window hands its lines to this callback, and they go to the output stream. The callback
    // captures this, and the window ends inside the method, so the capture stays valid.
    WatchWindow window(words.front(), [this](const QString& line) { out_ << line << Qt::endl; });
    ornil2::SetMainWindow(&window);
    window.show();
    const int code = QApplication::exec();
    // The shared main window is restored before the local one is destroyed, so the library isn't
    // left with a pointer to a dead window during shutdown.
    ornil2::SetMainWindow(&mainWindow_);
    return code;
}

int VantrelHost::fileDialog(const QStringList& words) {
    // Accepts no words, a mode, or a mode and a file. A file alone is refused, because the first
    // word has to be `open` or `save`; without words the dialog opens a file.
    if (words.size() > 2 || (!words.isEmpty() && words[0] != "open" && words[0] != "save")) return usage();
    const bool open = words.isEmpty() || words[0] == "open";
    // Kept in a named string because the dialog is given a pointer into it. An empty name is
    // passed on as null, meaning no initial file.
    const std::u16string name = words.size() > 1 ? words[1].toStdU16String() : std::u16string();
    ornil2::CFileDialogEx dialog(open, u"txt", name.empty() ? nullptr : name.c_str(),
                                 open ? ornil2::OFN_FILEMUSTEXIST | ornil2::OFN_HIDEREADONLY
                                      : ornil2::OFN_OVERWRITEPROMPT | ornil2::OFN_HIDEREADONLY,
                                 u"Текстовые файлы|*.txt|Все файлы|*||");
    const int answer = dialog.DoModal();
    out_ << "result " << answer << Qt::endl;
    // Cancelling returns 1, yet the result line has already been printed, so a script can see the
    // dialog's answer in either case.
    if (answer == ornil2::IDCANCEL) return 1;
    out_ << "file " << QString::fromStdU16String(dialog.GetPathName()) << Qt::endl;
    return 0;
}

// The version block of a file, or of the system library when none is named.
int VantrelHost::version(const QStringList& words) {
    if (words.size() > 1) return usage();
    const std::u16string file = words.isEmpty() ? std::u16string() : words.front().toStdU16String();
    // Two constructors are in play: one takes the library's own module, the other a file name. The
    // name points into `file`, which lives to the end of the method.
    const ornil2::FsModuleVersionInfo info =
        words.isEmpty() ? ornil2::FsModuleVersionInfo(ornil2::LibraryModule()) : ornil2::FsModuleVersionInfo(file.c_str());
    if (!info.HasBlock()) {
        err_ << "no version information: " << (words.isEmpty() ? QStringLiteral("Ornil2") : words.front()) << Qt::endl;
        return 1;
    }
    using Getter = bool (ornil2::FsModuleVersionInfo::*)(const char16_t*&, std::uint32_t) const;
    // The getters share one signature, so a table of member pointers is enough. A further field
    // with such a getter needs just one more row.
    const std::pair<const char*, Getter> fields[] = {
        {"FileDescription", &ornil2::FsModuleVersionInfo::GetFileDescription},
        {"FileVersion", &ornil2::FsModuleVersionInfo::GetFileVersion},
        {"InternalName", &ornil2::FsModuleVersionInfo::GetInternalName},
        {"LegalCopyright", &ornil2::FsModuleVersionInfo::GetLegalCopyright},
        {"OriginalFilename", &ornil2::FsModuleVersionInfo::GetOriginalFilename},
        {"ProductName", &ornil2::FsModuleVersionInfo::GetProductName},
        {"ProductVersion", &ornil2::FsModuleVersionInfo::GetProductVersion},
    };
    for (const auto& [name, get] : fields) {
        const char16_t* value = nullptr;
        // A field missing from the version block is skipped without an error, and value is read
        // only after the getter has returned true.
        if ((info.*get)(value, 0)) out_ << name << " = " << QString::fromStdU16String(value) << Qt::endl;
    }
    // The upper 16 bits hold the language: a translation of 0x040904B0 gives 0x0409.
    const unsigned language = info.Translation() >> 16;
    out_ << "Language = " << QString::fromStdU16String(ornil2::FsModuleVersionInfo::GetLanguageName(language).c_str())
         << Qt::endl;
    return 0;
}

// stylelib list <file> <kind>: the styles of a library kind (1 curve, 2 hatch, 3 text, 4-7 layout),
// a line "<number>\t<name>" each, then the count; stylelib add <file> <n>: a user copy of system curve
// style n stored under the library's first free number; stylelib rewrite <file>: every style reread
// and rewritten into a new file that takes the library's place, the old one kept as <file>.bak.
int VantrelHost::styleLibrary(const QStringList& words) {
    if (words.size() < 2) return usage();
    const QString verb = words[0];
    const std::u16string file = words[1].toStdU16String();
    const outside::ornil1::string path(file);
    if (verb == "list" && words.size() == 3) {
        bool numeric = false;
        const int kind = words[2].toInt(&numeric);
        // The range is checked before the cast: as an unsigned char, kind 300 would turn into 44
        // and list the wrong kind. The -1 for bad input shares the error path below with a
        // negative count from the library.
        const int count = numeric && kind >= 0 && kind <= 255
                              ? ornil2::GetLibraryStylesArray(file.c_str(), static_cast<unsigned char>(kind), nullptr, 0)
                              : -1;
        if (count < 0) {
            err_ << "cannot list " << words[1] << " as a library of kind " << words[2] << Qt::endl;
            return 1;
        }
        // The call above, without a buffer, only told the count; the same function now fills a
        // buffer of that many fixed-size records. The count is widened before multiplying, so the
        // product isn't formed in int.
        std::vector<unsigned char> records(std::size_t(count) * ornil2::kStyleRecordSize);
        ornil2::GetLibraryStylesArray(file.c_str(), static_cast<unsigned char>(kind), records.data(),
                                      unsigned(records.size()));
        for (int i = 0; i < count; ++i) {
            const unsigned char* r = records.data() + std::size_t(i) * ornil2::kStyleRecordSize;
            std::u16string name;
            // The name is UTF-16 with the low byte first: bytes 0x10 0x04 give the unit 0x0410. It
            // ends at a zero unit or after 255 units, so a name without a terminator can't run on
            // through the record.
            for (unsigned c = 0; c < 255 && (r[2 * c] || r[2 * c + 1]); ++c) name += char16_t(r[2 * c] | r[2 * c + 1] << 8);
            const unsigned char* n = r + ornil2::kStyleRecordNumberOffset;
            // The number is put together byte by byte, low byte first, so neither the record's
            // alignment nor the machine's byte order matters. Bytes 2C 01 00 00 give 300, and FF
            // FF FF FF gives -1.
            const std::int32_t number = std::int32_t(std::uint32_t(n[0]) | std::uint32_t(n[1]) << 8 |
                                                     std::uint32_t(n[2]) << 16 | std::uint32_t(n[3]) << 24);
            out_ << number << '\t' << QString::fromStdU16String(name) << Qt::endl;
        }
        out_ << "styles = " << count << Qt::endl;
        return 0;
    }
    if (verb == "add" && words.size() == 3) {
        bool numeric = false;
        const int n = words[2].toInt(&numeric);
        // Checked before the number is narrowed to unsigned short for the style id. The result is
        // 2, as for wrong usage, because the mistake is in the words.
        if (!numeric || n < 0 || n > 23) {
            err_ << "system curve styles are numbered 0 to 23" << Qt::endl;
            return 2;
        }
        ornil2::GrCurveStylesBank& bank = ornil2::GetGrCurveStylesBank();
        // The bank returns a base reference, and the pointer form of dynamic_cast gives null for a
        // style of another class. That is tested below together with the library.
        const auto* system = dynamic_cast<const ornil2::GrCurveStyle*>(
            &bank.GetCurveStyle(ornil2::WsStyleId(static_cast<unsigned short>(n), ornil2::WsStyleId::SystemStyle)));
        std::unique_ptr<ornil2::WsLibStyle> library(
            ornil2::OpenStyleLibrary(path, ornil2::kCurveLibraryType, nullptr, 0, true, true, nullptr));
        if (!system || !library) return 1;
        ornil2::GrUserCurveStyle copy(*system);
        // The copy gets a free number from the opened library before it is added, so it doesn't
        // land on a number already taken.
        copy.SetNumber(library->FreeDoubleNumb(0));
        const int result = library->Add(&copy, 0);
        // closeCatalog stands first so that it runs even when Add failed; behind the || it would
        // be skipped then. The style counts as stored only when both succeeded.
        if (!library->closeCatalog() || result == ornil2::resNothing) {
            err_ << "the style was not stored" << Qt::endl;
            return 1;
        }
        out_ << copy.GetNumber() << '\t' << QString::fromStdU16String(copy.GetName().u16()) << Qt::endl;
        return 0;
    }
    if (verb == "rewrite" && words.size() == 2) {
        bool rewritten = false;
        {
            // The inner scope ends the library object before RenameLibrary moves the files, so the
            // exchange doesn't happen while the object is still open on them.
            std::unique_ptr<ornil2::WsLibStyle> library(
                ornil2::OpenStyleLibrary(path, u"", nullptr, 0, false, true, nullptr));
            rewritten = library && library->RewriteLibrary();
        }
        // The rename is tried only after a complete rewrite. If the rewrite fails, the former file
        // hasn't been exchanged.
        if (!rewritten || !ornil2::WsLibStyle::RenameLibrary(path)) {
            err_ << "the library was not rewritten: " << words[1] << " is as it was" << Qt::endl;
            return 1;
        }
        out_ << words[1] << " rewritten, the former file kept as " << words[1] << ".bak" << Qt::endl;
        return 0;
    }
    return usage();
}

// draw-styles --moves <file>: each of the 24 system curve styles of the bank drawn on a line of
// 100 mm from (0, 0) along x, one millimetre a device unit; every pen move written as a line
// "<style>\t<up|down>\t<x>\t<y>". The other forms draw the sheet of styles (StyleSheet.h): --png <file> a
// picture by the raster tool, --gl <file> the same picture through OpenGL on a bitmap context, --pdf <file> the
// sheet printed through a printer context, --metafile <file> the sheet drawn into a metafile context (QPicture's
// file form). Options of the sheet: --user <curve style library> <number>, --texts, --hatch, --paper, --dpi <n>.
int VantrelHost::drawStyles(const QStringList& words) {
    if (words.size() < 2) return usage();
    const QString form = words[0];
    const QString target = words[1];
    if (form != "--moves" && form != "--png" && form != "--gl" && form != "--pdf" && form != "--metafile") return usage();
    outside::vantrel::StyleSheetOptions options;
    for (int i = 2; i < words.size(); ++i) {
        bool ok = true;
        // The bound makes sure both values exist before i is moved twice. In `--png a.png --user
        // lib 5` i is 2 and 4 < 5 holds; without the 5 it fails, the word falls to the last
        // branch, and usage is printed.
        if (words[i] == "--user" && i + 2 < words.size()) {
            options.userLibrary = QFileInfo(words[++i]).absoluteFilePath();
            options.userNumber = words[++i].toDouble(&ok);
        } else if (words[i] == "--dpi" && i + 1 < words.size()) {
            options.dpi = words[++i].toInt(&ok);
            // `ok` keeps the conversion's result, so text that isn't a number is refused as well
            // as a value outside 24 to 1200.
            ok = ok && options.dpi >= 24 && options.dpi <= 1200;
        } else if (words[i] == "--texts") {
            options.texts = true;
        } else if (words[i] == "--hatch") {
            options.hatch = true;
        } else if (words[i] == "--paper") {
            options.paper = true;
        } else {
            ok = false;
        }
        // --moves takes no options: any further word leads to the usage text, even one that the
        // other forms accept.
        if (!ok || form == "--moves") return usage();
    }
    // The forms all gather their output here, and the target is written once at the end. A drawing
    // that fails on the way leaves an existing target as it was.
    QByteArray bytes;
    QString error;
    if (form == "--png" || form == "--gl") {
        const QImage picture = form == "--gl" ? outside::vantrel::DrawSystemStylesGL(options, &error)
                                              : outside::vantrel::DrawSystemStyles(options, &error);
        if (picture.isNull()) {
            err_ << (error.isEmpty() ? QStringLiteral("no OpenGL context can be made (an X display is needed)") : error)
                 << Qt::endl;
            return 1;
        }
        // The picture is encoded in memory, so a failing encoder is noticed before the target is
        // touched.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG")) {
            err_ << "cannot make the picture" << Qt::endl;
            return 1;
        }
    } else if (form == "--pdf" || form == "--metafile") {
        // Written into a file of its own beside the target first; its bytes take the target's place when whole.
        const QString partial = target + QStringLiteral(".part");
        bool made = false;
        if (form == "--pdf") {
            made = outside::vantrel::PrintStyleSheet(partial, options, &error);
        } else {
            const ornil2::Metafile metafile = outside::vantrel::DrawStyleSheetMetafile(options, &error);
            made = !metafile.IsNull() && metafile.Save(partial);
        }
        QFile written(partial);
        // Read back only if the drawing reported success; bytes left empty by a failed open are
        // caught by the check below.
        if (made && written.open(QIODevice::ReadOnly)) bytes = written.readAll();
        written.close();
        // Removed on success and on failure alike, so no partial file stays beside the target. It
        // is closed first, since some systems refuse to delete an open file.
        QFile::remove(partial);
        // Empty output counts as failed even when the drawing reported success, so an empty file
        // never replaces the target.
        if (!made || bytes.isEmpty()) {
            err_ << (error.isEmpty() ? QStringLiteral("cannot draw into ") + target : error) << Qt::endl;
            return 1;
        }
    } else {
        outside::vantrel::RecordingDraw tool;
        tool.InitTool();
        const outside::quetra::QgLineSegment line({0, 0}, {100, 0});
        for (unsigned short n = 0; n < 24; ++n) {
            // One tool serves all the styles, so its record is emptied each time; otherwise a
            // style's text would repeat the moves of the styles before it.
            tool.moves.clear();
            ornil2::CurvePainters::PutGeoLineSeg(tool, ornil2::WsStyleId(n, ornil2::WsStyleId::SystemStyle), line, 0);
            bytes += QByteArray::fromStdString(outside::vantrel::MovesText(n, tool.moves));
        }
    }
    if (!suite::files::WriteFileWhole(target, bytes)) {
        err_ << "cannot write " << target << Qt::endl;
        return 1;
    }
    out_ << "24 styles drawn into " << target << Qt::endl;
    return 0;
}

int VantrelHost::dde(const QStringList& words) {
    if (words.size() == 2 && words[0] == "serve") {
        // The server belongs to this block and stays registered through the event loop below, in
        // which its commands are run.
        ornil2::DDEServer server(words[1].toStdU16String().c_str());
        const QString name = ornil2::DdeBusName(words[1].toStdU16String());
        if (!server.IsOK()) {
            err_ << "cannot serve " << name << ": no session bus, or the name is taken" << Qt::endl;
            return 1;
        }
        // Set before the commands are registered, so the first one to run already finds its
        // stream. It is cleared after the loop, so no callback keeps pointing to it.
        ddeOutput = &out_;
        server.AddCommand(u"open", ddeOpen);
        server.AddCommand(u"echo", ddeEcho);
        out_ << "serving " << name << Qt::endl;
        const int code = QApplication::exec();
        ddeOutput = nullptr;
        return code;
    }
    if ((words.size() == 4 || words.size() == 5) && words[0] == "send") {
        bool number = true;
        // Without a fifth word the wait is 10000 ms and `number` stays true. A given timeout has
        // to be an unsigned number as a whole, so "-1" and "5s" lead to the usage text.
        const unsigned timeout = words.size() == 5 ? words[4].toUInt(&number) : 10000;
        if (!number) return usage();
        ornil2::DDEClient client(words[1].toStdU16String().c_str());
        if (!client.Connected()) {
            err_ << "no DDE service " << ornil2::DdeBusName(words[1].toStdU16String()) << " on the session bus" << Qt::endl;
            return 1;
        }
        if (!client.Execute(words[2].toStdU16String().c_str(), words[3].toStdU16String().c_str(), timeout)) {
            err_ << "the service did not run " << words[2] << Qt::endl;
            return 1;
        }
        // Sent without waiting: the run says so, then stays until the answer came.
        if (timeout == 0) out_ << "sent" << Qt::endl;
        return 0;
    }
    return usage();
}

// styles: a window listing the 24 system curve styles with samples painted by the library's line
// painter; styles --gl: the styles drawn through OpenGL in a QOpenGLWidget. Esc closes either.
int VantrelHost::stylesWindow(bool gl) {
    std::unique_ptr<QWidget> window;
    if (gl)
        window = std::make_unique<GlStylesWindow>();
    else
        window = std::make_unique<StylesWindow>();
    // The library sees this window as the main one while it is shown. The shared one is put back
    // below before the unique_ptr deletes the window on return.
    ornil2::SetMainWindow(window.get());
    window->show();
    const int code = QApplication::exec();
    ornil2::SetMainWindow(&mainWindow_);
    return code;
}

// raster <image file> --png <file> [<angle in degrees>]: the image placed as a linked raster object
// at its own resolution, turned by the angle about its lower left corner and drawn at 96 dpi by the
// raster tool into a PNG picture with a margin of 16 pixels.
int VantrelHost::drawRaster(const QStringList& words) {
    if ((words.size() != 3 && words.size() != 4) || words[1] != "--png") return usage();
    bool numeric = true;
    const double degrees = words.size() == 4 ? words[3].toDouble(&numeric) : 0;
    if (!numeric) return usage();
    // The object is built before the picture so that its size is known. An image without extent is
    // refused along with an unreadable one, as no useful picture size would follow from it.
    ornil2::CMRaster object(words[0].toStdU16String().c_str(), false, true);
    if (object.IsBadReading() || object.IsDegenerate()) {
        err_ << "cannot read the image " << words[0] << Qt::endl;
        return 1;
    }
    // At 96 dpi one millimetre is about 3.78 pixels, so an image 100 mm by 50 mm becomes about 378
    // by 189 pixels.
    constexpr double kPixelsPerMm = 96 / 25.4;
    constexpr int kMargin = 16;
    const double angle = degrees * M_PI / 180, c = std::cos(angle), s = std::sin(angle);
    const double w = object.GetWidth() * kPixelsPerMm, h = object.GetHeight() * kPixelsPerMm;
    // The turned rectangle's extent in pixels, y up from the corner.
    const double xs[4] = {0, w * c, w * c - h * s, -h * s}, ys[4] = {0, w * s, w * s + h * c, h * c};
    // The corners are listed round the rectangle from the fixed one at (0, 0). At 90 degrees, with
    // w 378 and h 189, x is about 0, 0, -189, -189 and y about 0, 378, 378, 0, so left is near
    // -189 and high near 378. Left and low are never above 0, nor right and high below it, because
    // the fixed corner is among the points.
    const double left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
    const double low = *std::min_element(ys, ys + 4), high = *std::max_element(ys, ys + 4);
    // Rounded up so that a fraction of a pixel isn't cut off, with the margin added on both sides:
    // 377.95 by 188.98 pixels unturned give a picture of 410 by 221.
    const int width = int(std::ceil(right - left)) + 2 * kMargin, height = int(std::ceil(high - low)) + 2 * kMargin;
    std::unique_ptr<ornil2::BitmapObject> bitmap(ornil2::CreateColorBitmap(width, height));
    if (!bitmap) {
        err_ << "the picture would be too large" << Qt::endl;
        return 1;
    }
    // The picture is bigger than the image by the margin and, when turned, by the triangles at its
    // corners; those parts keep this white.
    bitmap->image.fill(Qt::white);
    {
        // The scope ends the tool and the device context before the bitmap is encoded, so the
        // drawing is finished and nothing holds the bitmap any more.
        ornil2::GDC dc(ornil2::RasterDevice::CreateCompatible(nullptr), true);
        dc.SelectObject(bitmap.get());
        // Places the image's fixed corner in the picture. Rows count downwards while y above
        // counts upwards, hence minus left but plus high: at 90 degrees in the example the corner
        // is near column 205 and row 394, leaving 16 rows below it in a height of about 410.
        outside::vantrel::RasterDraw tool(kPixelsPerMm, true, kMargin - left, kMargin + high);
        tool.SetDrawDC(&dc, false, ornil2::RGB(255, 255, 255));
        tool.InitTool();
        outside::quetra::QgMatrix turn;
        turn.Rotate(angle);
        // The turn is about the origin, which the tool's offset has put on the image's lower left
        // corner. That is the same turn the extent above was computed for.
        tool.AddAnnMatr(turn);
        object.DrawRaster(tool, false, false, nullptr);
        // The tool lets go of the device context while both still exist.
        tool.SetDrawDC(nullptr, false, 0);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bitmap->image.save(&buffer, "PNG");
    if (!suite::files::WriteFileWhole(words[2], bytes)) {
        err_ << "cannot write " << words[2] << Qt::endl;
        return 1;
    }
    // The size reported is that of the source image in its own pixels, not that of the picture
    // written.
    out_ << QString::number(object.GetSourceSize().cx) << 'x' << QString::number(object.GetSourceSize().cy)
         << " pixels drawn into " << words[2] << Qt::endl;
    return 0;
}

// Returns 2, so a command method can refuse its words with `return usage()`. The text goes to the
// error stream and doesn't mix with results a script reads from the output.
int VantrelHost::usage() {
    err_ << "usage: vantrel-host paths\n"
            "       vantrel-host api-log <text>\n"
            "       vantrel-host options\n"
            "       vantrel-host options set <container>.<key or item id> <text>\n"
            "       vantrel-host watch <file>\n"
            "       vantrel-host file-dialog [open|save] [<file>]\n"
            "       vantrel-host version [<file>]\n"
            "       vantrel-host stylelib list <file> <kind>\n"
            "       vantrel-host stylelib add <file> <system curve style 0-23>\n"
            "       vantrel-host stylelib rewrite <file>\n"
            "       vantrel-host draw-styles --moves <file>\n"
            "       vantrel-host draw-styles --png|--gl|--pdf|--metafile <file> [--user <library> <number>] [--texts]\n"
            "                                [--hatch] [--paper] [--dpi <24-1200>]\n"
            "       vantrel-host dde serve <service>\n"
            "       vantrel-host dde send <service> <command> <argument> [<timeout ms, 0 no wait>]\n"
            "       vantrel-host styles [--gl]\n"
            "       vantrel-host raster <image file> --png <file> [<angle in degrees>]\n"
            "       vantrel-host doc save <file> <text> [--password <text>]\n"
            "       vantrel-host doc open <file> [--hold]\n"
            "       vantrel-host tree new <library file> [--3d]\n"
            "       vantrel-host tree [--memory] <file> [list | select:<a|b> | mkdir:<name> | item:<name>=<text> |\n"
            "                                 rename:<name> | delete | comment:<line|line> | comments | text | copy |\n"
            "                                 cut | paste | rebuild | save | open:<file> | menus | show]...\n"
         << QuillonSelect::Usage() << "\n"
         << QuillonIndex::Usage() << "\n"
         << QuillonApi::Usage() << Qt::endl;
    return 2;
}

} // namespace outside::vantrel
