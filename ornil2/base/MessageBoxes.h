#pragma once
// Message boxes. Every message of the library (and of the host, through the exports) goes through
// SysMessageBox: the file observer may answer boxes itself or suppress them for batch work, and
// simple information and warnings may become balloons. The host's windows show what is asked of
// them through a MessageService.
#include <cstdint>
#include <memory>
#include <string>

#include "ornil2/base/Runtime.h"

namespace ornil2 {

// Box styles and answers, with the values the host's callers pass and expect.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0x7,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_TASKMODAL = 0x2000,
    MB_HELP = 0x4000,
    MB_SETFOREGROUND = 0x10000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Window messages of the host's main window.
inline constexpr unsigned kModalBoxMessage = 1544;  // wParam 0 before a box, 1 after it
inline constexpr unsigned kBalloonMessage = 1555;   // posted with a BalloonRequest

// A balloon for the host's main window, which owns it once posted.
struct BalloonRequest {
    std::u16string text;
    std::u16string caption;
    std::uint32_t style = 0;
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    ModuleHandle module = nullptr;
    std::uint32_t answerMode = 0;
};

// What the host's windows do for the boxes.
class MessageService {
public:
    virtual ~MessageService() = default;
    // A main window that is still a window.
    virtual bool HasMainWindow() const = 0;
    virtual bool IsMainWindowEnabled() const = 0;
    // Message 1544: a modal box begins (false) or has ended (true).
    virtual void ModalBoxState(bool ended) = 0;
    // Shows the box, modal; helpId is the help context (0x30000 + the caller's id, or 0). The button.
    virtual int ShowBox(const std::u16string& text, const std::u16string& caption, unsigned style,
                        unsigned helpContext) = 0;
    // Message 1555; false when it could not be posted (the request is then dropped).
    virtual bool PostBalloon(std::unique_ptr<BalloonRequest> request) = 0;
    virtual void Beep(unsigned type) = 0;
    // The application's name for empty captions; empty when it has none.
    virtual std::u16string ApplicationName() const = 0;
};
void SetMessageService(MessageService* service);
MessageService* GetMessageService();

// The file observer's answers: 0 ask, 1 answer positively, 2 negatively; and whether messages are
// shown at all.
class MessageAnswerSource {
public:
    virtual ~MessageAnswerSource() = default;
    virtual int GetAnswerMode() const = 0;
    virtual bool AreMessagesEnabled() const = 0;
};
void SetMessageAnswerSource(MessageAnswerSource* source);
// The balloon option's useBallons.
class BalloonOptionSource {
public:
    virtual ~BalloonOptionSource() = default;
    virtual bool UseBallons() const = 0;
};
void SetBalloonOptionSource(BalloonOptionSource* source);

// The automatic answer for a box type in an answer mode (not 0).
int AutomaticAnswer(unsigned style, int answerMode);

int SysMessageBox(const char16_t* text, const char16_t* caption, unsigned style, unsigned helpId);
int SysMessageBoxStr(const char16_t* text, unsigned id, ModuleHandle module, unsigned style);
int SysMessageBoxIdRes(unsigned id, ModuleHandle module, unsigned style);
int SysMessageBoxTwoText(const char16_t* first, const char16_t* second, unsigned id, ModuleHandle module,
                         unsigned style);
void SysMessageBeep(unsigned type);
void SysMessageBallon(const char16_t* text, const char16_t* caption, unsigned style, std::uint32_t value1,
                      std::uint32_t value2, ModuleHandle module);

// File messages of the library's own string table.
int ReadFileErrorMessage(const char16_t* name, bool badStructure, bool isLibrary);
int FileVersionErrorMessage(const char16_t* name);
int WriteFileErrorMessage(const char16_t* name, bool readOnly);
int FileWriteReadonlyMessage(const char16_t* name);
int FileWriteErrorMessage(const char16_t* name);
int FileErrorStrMessage(unsigned id, const char16_t* name);
bool RereadQuestion(const char16_t* name, const char16_t* document);
// An error with its source and description (OLE errors of the host); 1 for none.
struct OleError {
    std::u16string source;
    std::u16string description;
    std::u16string helpFile;
    unsigned helpContext = 0;
};
int OleErrorMessage(const OleError* error);
// The text of an error number (0: the last error); 1 when there is none.
int LastErrorMessage(std::uint32_t code);
bool CheckFileExistMessage(const char16_t* name);
// Shows a box even while the host is quitting.
void QuitSafeMessageBox(unsigned flags, const char16_t* text, const char16_t* caption);

} // namespace ornil2
