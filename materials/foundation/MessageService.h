#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace materials {

// Flags of a message box: one button set plus one icon, as the callers combine them.
enum TMessageBoxFlag : int {
    mbOK = 0,
    mbOKCancel = 1,
    mbYesNo = 4,
    mbIconError = 0x10,
    mbIconQuestion = 0x20,
    mbIconWarning = 0x30,
    mbIconInformation = 0x40,
    mbButtonsMask = 0x0F,
    mbIconMask = 0xF0,
};

// The button the user closed the box with.
enum TMessageBoxResult : int { idOK = 1, idCancel = 2, idYes = 6, idNo = 7 };

// Shows modal message boxes. The program installs the QMessageBox-based service (materials/forms, over
// TQtMessageService of materials/foundation/widgets); tests install a TScriptedMessageService that answers without a
// screen and records what would have been shown.
class TMessageService {
public:
    virtual ~TMessageService() = default;
    // Shows Text under Caption with the flags and returns the pressed button.
    virtual int ShowMessageBox(const QString& text, const QString& caption, int flags) = 0;
};

// Answers boxes from a queue of answers and records each box. When the queue is empty it answers the
// default answer of the button set: OK for OK and OK/Cancel, No for Yes/No.
class TScriptedMessageService : public TMessageService {
public:
    struct TShown {
        QString Text;
        QString Caption;
        int Flags = 0;
    };

    void Answer(int result) { answers_.push_back(result); }
    int ShowMessageBox(const QString& text, const QString& caption, int flags) override;
    const std::vector<TShown>& Shown() const { return shown_; }
    const TShown& Last() const { return shown_.back(); }
    void Clear() { shown_.clear(); answers_.clear(); }

private:
    std::vector<TShown> shown_;
    std::vector<int> answers_;
};

// The answer given when nobody is there to answer: OK where OK is all there is, otherwise the cautious one (No,
// Cancel).
int NegativeAnswer(int flags);

// The process-wide service. Until one is installed nobody can answer (the libraries below the windows show none):
// each box gives the negative answer and its text goes to the warning output.
TMessageService& GetMessageService();
// Installs a service (nullptr restores the one that answers alone). The caller keeps it alive while installed.
void SetMessageService(TMessageService* service);

// Installs a service for the lifetime of the scope and restores the previous one on every way out.
class TMessageServiceScope {
public:
    explicit TMessageServiceScope(TMessageService& service);
    ~TMessageServiceScope();
    TMessageServiceScope(const TMessageServiceScope&) = delete;
    TMessageServiceScope& operator=(const TMessageServiceScope&) = delete;

private:
    TMessageService* saved_;
};

}  // namespace materials
