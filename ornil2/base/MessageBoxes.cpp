/*
 * Turns message requests into one of four outcomes: an automatic answer, silence, a balloon or a
 * modal box. The helpers for files, OLE errors and system errors build a text and style, then pass
 * them to SysMessageBox, which consults three registered hooks in a fixed order. The hooks are
 * shared state for the whole library, and each has a fallback when it is not set. A result of 0
 * means that no box was shown and no answer was made up.
 */
#include "ornil2/base/MessageBoxes.h"

#include "ornil2/base/FileNames.h"
#include "ornil2/base/Resources.h"
#include "ornil2/base/Strings.h"

namespace ornil2 {

namespace {

struct MessageHooks {
    MessageService* service = nullptr;
    MessageAnswerSource* answers = nullptr;
    BalloonOptionSource* balloons = nullptr;
};

// Built on the first call, so a hook can be registered even while other static objects are still
// being constructed.
MessageHooks& hooks() {
    static MessageHooks h;
    return h;
}

// With no answer source registered the mode is 0 (ask) and messages stay enabled; with no balloon
// source there are no balloons.
int answerMode() { return hooks().answers ? hooks().answers->GetAnswerMode() : 0; }
bool messagesEnabled() { return !hooks().answers || hooks().answers->AreMessagesEnabled(); }
bool useBallons() { return hooks().balloons && hooks().balloons->UseBallons(); }

// The service's application name comes first, then the executable's name; the caption stays empty
// if neither can be had.
std::u16string defaultCaption() {
    if (hooks().service) {
        std::u16string name = hooks().service->ApplicationName();
        if (!name.empty()) return name;
    }
    char16_t exe[IOS_PATH_CHARS];
    return GetExeLongName(exe) ? std::u16string(exe) : std::u16string();
}

constexpr unsigned kFileMessageStyle = MB_TASKMODAL | MB_ICONWARNING;
constexpr unsigned kMfcFileMissingPrompt = 0xF100;

} // namespace

// The setters keep bare pointers and take no ownership: a registered object must outlive its use
// here or be replaced by null first.
void SetMessageService(MessageService* service) { hooks().service = service; }
MessageService* GetMessageService() { return hooks().service; }
void SetMessageAnswerSource(MessageAnswerSource* source) { hooks().answers = source; }
void SetBalloonOptionSource(BalloonOptionSource* source) { hooks().balloons = source; }

// Any mode other than 1 counts as negative. Only the low three bits of the style matter: 0x24, a
// question with Yes and No, gives 4 and so IDYES or IDNO. A negative answer to an OK box is
// IDCANCEL, though that box has no such button.
int AutomaticAnswer(unsigned style, int mode) {
    const bool positive = mode == 1;
    switch (style & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL: return positive ? IDOK : IDCANCEL;
    case MB_ABORTRETRYIGNORE: return positive ? IDABORT : IDIGNORE;
    case MB_YESNOCANCEL:
    case MB_YESNO: return positive ? IDYES : IDNO;
    case MB_RETRYCANCEL: return positive ? IDRETRY : IDCANCEL;
    default: return IDCANCEL;
    }
}

int SysMessageBox(const char16_t* text, const char16_t* caption, unsigned style, unsigned helpId) {
    const int mode = answerMode();
    // The answer mode is tested before suppression, so a batch run gets its automatic answers even
    // with messages disabled.
    if (mode != 0) return AutomaticAnswer(style, mode);
    if (!messagesEnabled()) return 0;
    const std::u16string body = text ? text : u"";
    const std::u16string title = caption && *caption ? std::u16string(caption) : defaultCaption();
    // The style must equal the bare icon value: another button set or a flag such as MB_TASKMODAL
    // forces a real box. IDOK is returned at once, whether or not the balloon could be posted.
    if ((style == MB_ICONINFORMATION || style == MB_ICONWARNING) && helpId == 0 && useBallons()) {
        SysMessageBallon(body.c_str(), title.c_str(), style, 0, 0, nullptr);
        return IDOK;
    }
    MessageService* service = hooks().service;
    // Without a host window there is nobody to show the box: nothing is shown, as when messages
    // are suppressed.
    if (!service) return 0;
    if (!service->HasMainWindow()) return service->ShowBox(body, title, style | MB_TASKMODAL, 0);
    // Remembered from before the box, so that the begin and end notices come as a pair or not at
    // all, whatever the window's state is afterwards.
    const bool announced = service->IsMainWindowEnabled();
    if (announced) service->ModalBoxState(false);
    unsigned helpContext = 0;
    if (helpId != 0) {
        // Help id 5 becomes context 0x30005; id 0 leaves out both the context and the Help flag.
        helpContext = 0x30000u + helpId;
        style |= MB_HELP;
    }
    const int answer = service->ShowBox(body, title, style, helpContext);
    if (announced) service->ModalBoxState(true);
    return answer;
}

int SysMessageBoxStr(const char16_t* text, unsigned id, ModuleHandle module, unsigned style) {
    const Text message = CombineTextWithFormat(id, module, text);
    if (!message) return 0;
    return SysMessageBox(message.get(), nullptr, style, 0);
}

int SysMessageBoxIdRes(unsigned id, ModuleHandle module, unsigned style) {
    return SysMessageBox(LoadResString(id, module), nullptr, style, 0);
}

int SysMessageBoxTwoText(const char16_t* first, const char16_t* second, unsigned id, ModuleHandle module,
                         unsigned style) {
    const Text message = CombineTwoTextWithFormat(id, module, first, second);
    if (!message) return 0;
    return SysMessageBox(message.get(), nullptr, style, 0);
}

void SysMessageBeep(unsigned type) {
    if (answerMode() != 0 || !hooks().service) return;
    hooks().service->Beep(type);
}

void SysMessageBallon(const char16_t* text, const char16_t* caption, unsigned style, std::uint32_t value1,
                      std::uint32_t value2, ModuleHandle module) {
    // Past the next check the mode is 0, so the request's answerMode is 0 too.
    const int mode = answerMode();
    if (mode != 0 || !messagesEnabled()) return;
    MessageService* service = hooks().service;
    if (!service || !service->HasMainWindow()) return;
    auto request = std::make_unique<BalloonRequest>();
    request->text = text ? text : u"";
    request->caption = caption ? caption : u"";
    request->style = style;
    request->value1 = value1;
    request->value2 = value2;
    request->module = module;
    request->answerMode = std::uint32_t(mode);
    // Ownership of the request passes to the service, and a failed post is not reported to the
    // caller.
    service->PostBalloon(std::move(request));
}

int ReadFileErrorMessage(const char16_t* name, bool badStructure, bool isLibrary) {
    // A library gives 2043, or 2044 for a bad structure; other files give 2040 or 2041.
    const unsigned id = 2043u + (badStructure ? 1u : 0u) - (isLibrary ? 0u : 3u);
    return SysMessageBoxStr(name, id, LibraryModule(), kFileMessageStyle);
}

int FileVersionErrorMessage(const char16_t* name) {
    // The text takes no file name: it is shown as it stands.
    (void)name;
    return SysMessageBoxIdRes(2042, LibraryModule(), kFileMessageStyle);
}

int WriteFileErrorMessage(const char16_t* name, bool readOnly) {
    return SysMessageBoxStr(name, readOnly ? 2046 : 2045, LibraryModule(), kFileMessageStyle);
}

int FileWriteReadonlyMessage(const char16_t* name) { return SysMessageBoxStr(name, 2050, LibraryModule(), kFileMessageStyle); }
int FileWriteErrorMessage(const char16_t* name) { return SysMessageBoxStr(name, 2045, LibraryModule(), kFileMessageStyle); }
int FileErrorStrMessage(unsigned id, const char16_t* name) {
    return SysMessageBoxStr(name, id, LibraryModule(), kFileMessageStyle);
}

bool RereadQuestion(const char16_t* name, const char16_t* document) {
    const std::u16string file = CompressPath(name ? name : u"", 80, false);
    const std::u16string doc = document && *document ? std::u16string(CompressPath(document, 80, false)) : std::u16string();
    const unsigned style = MB_ICONQUESTION | MB_YESNO;
    const int answer = doc.empty() ? SysMessageBoxStr(file.c_str(), 1041, LibraryModule(), style)
                                   : SysMessageBoxTwoText(file.c_str(), doc.c_str(), 1043, LibraryModule(), style);
    // Only an explicit or automatic Yes counts; a suppressed box returns 0 and so means no.
    return answer == IDYES;
}

int OleErrorMessage(const OleError* error) {
    if (!error) return 1;
    std::u16string text = error->source;
    if (!text.empty()) text += u" - ";
    text += error->description.empty() ? u"unknown error" : error->description;
    // The help context is used only when the error also names a help file.
    const unsigned helpId = error->helpFile.empty() ? 0 : error->helpContext;
    return SysMessageBox(text.c_str(), nullptr, MB_TASKMODAL | MB_ICONERROR, helpId);
}

int LastErrorMessage(std::uint32_t code) {
    // Code 0 is replaced by the last system error, so call this before other system calls can
    // change it. With no error or no text, the result 1 equals IDOK.
    if (code == 0) code = GetLastErrorCode();
    if (code == 0) return 1;
    const char16_t* text = SystemErrorText(code);
    if (!text) return 1;
    return SysMessageBox(text, nullptr, MB_TASKMODAL | MB_ICONERROR, 0);
}

bool CheckFileExistMessage(const char16_t* name) {
    if (name && *name && IsFileExist(name)) return true;
    // Message 2053 needs a name to insert, so a null or empty name gets a prompt without one.
    if (name && *name) FileErrorStrMessage(2053, name);
    else SysMessageBoxIdRes(kMfcFileMissingPrompt, LibraryModule(), kFileMessageStyle);
    return false;
}

void QuitSafeMessageBox(unsigned flags, const char16_t* text, const char16_t* caption) {
    if (!text || !*text) return;
    // The added flags keep the style from matching a bare icon, so this never becomes a balloon.
    // An empty caption is replaced by the default one in SysMessageBox.
    SysMessageBox(text, caption ? caption : u"", flags | MB_SETFOREGROUND | MB_TASKMODAL, 0);
}

} // namespace ornil2
