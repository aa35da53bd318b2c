/*
 * Keeps one process-wide pointer to the current message service, which SetMessageService and
 * TMessageServiceScope write and GetMessageService reads. While it is null, boxes are only logged
 * and get the negative answer, which a scripted service also gives once its queue is empty.
 */
#include "materials/foundation/MessageService.h"

#include <QtDebug>

namespace materials {

namespace {

TMessageService*& CurrentMessageService() {
    static TMessageService* service = nullptr;
    return service;
}

class TUnansweredMessageService : public TMessageService {
public:
    int ShowMessageBox(const QString& text, const QString& caption, int flags) override {
        qWarning().noquote() << caption << ':' << text;
        return NegativeAnswer(flags);
    }
};

}  // namespace

int NegativeAnswer(int flags) {
    // Masking drops the icon bits: mbYesNo with mbIconWarning is 0x34, which leaves 4 and gives
    // idNo.
    switch (flags & mbButtonsMask) {
    case mbOKCancel: return idCancel;
    case mbYesNo: return idNo;
    default: return idOK;
    }
}

int TScriptedMessageService::ShowMessageBox(const QString& text, const QString& caption, int flags) {
    shown_.push_back(TShown{text, caption, flags});
    if (answers_.empty()) return NegativeAnswer(flags);
    const int answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
}

TMessageService& GetMessageService() {
    static TUnansweredMessageService unanswered;
    TMessageService* service = CurrentMessageService();
    return service ? *service : unanswered;
}

void SetMessageService(TMessageService* service) { CurrentMessageService() = service; }

// saved_ takes the old pointer before the body replaces it, so nested scopes must end in reverse
// order.
TMessageServiceScope::TMessageServiceScope(TMessageService& service) : saved_(CurrentMessageService()) {
    CurrentMessageService() = &service;
}

TMessageServiceScope::~TMessageServiceScope() { CurrentMessageService() = saved_; }

}  // namespace materials
