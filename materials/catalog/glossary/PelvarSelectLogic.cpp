/*
 * Decides which card list is shown and what a search or an opening does, without any widget. The
 * list passed in is shown until the first Find, which switches to a list of the logic's own and
 * leaves the caller's untouched.
 */
#include "materials/catalog/glossary/PelvarSelectLogic.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"

namespace materials {

namespace {

QString SelectText(const char* text) {
    return Tr(QString::fromUtf8(text), QStringLiteral("TfrmPelvarSelect"));
}

QString SystemNotice(const QString& text) {
    return Tr(QStringLiteral("Система Рекснал/Кордилат:\n%s"), QStringLiteral("UPelvarIntegrator")).replace(QStringLiteral("%s"), text);
}

// Static, so that the reference Cards() returns stays valid when there is no list.
const TCardInfoList& EmptyCards() {
    static const TCardInfoList empty;
    return empty;
}

}  // namespace

TPelvarSelectLogic::TPelvarSelectLogic(TCardInfoList* cards) : shown_(cards) {
    Search = [](const QString& text, TCardInfoList& found, bool* resolverError) {
        return GetPelvarIntegrator().SearchCards(text, found, resolverError);
    };
    Open = [](const QString& url) { GetPelvarIntegrator().OpenUrl(url, false); };
}

TPelvarSelectLogic::~TPelvarSelectLogic() = default;

const TCardInfoList& TPelvarSelectLogic::Cards() const {
    return shown_ ? *shown_ : EmptyCards();
}

void TPelvarSelectLogic::Find() {
    if (!own_) own_ = std::make_unique<TCardInfoList>();
    // Switched before the call, so that a failed search shows an empty list and not the former
    // cards.
    shown_ = own_.get();
    bool resolverError = false;
    try {
        Search(SearchText.trimmed(), *own_, &resolverError);
    } catch (const EMaterialsError& error) {
        own_->Clear();
        ShowWarningMessage(SystemNotice(error.Message()));
        return;
    }
    // With resolverError set the link has already shown the resolver's warning, so a second
    // message is left out.
    if (own_->Count() == 0 && !resolverError) ShowInfoMessage(SelectText("Поиск не дал результатов"));
}

void TPelvarSelectLogic::OpenCard(int index) {
    const TCardInfo* card = Cards().GetCard(index);
    // Covers an empty list and a row of -1.
    if (!card) return;
    const bool text = Show == psDocumentText;
    const QString url = text ? card->FileUrl : card->CardUrl;
    if (url.isEmpty()) {
        ShowInfoMessage(SystemNotice(text ? SelectText("Текст документа отсутствует.") : SelectText("Карточка документа отсутствует.")));
        return;
    }
    Open(url);
}

}  // namespace materials
