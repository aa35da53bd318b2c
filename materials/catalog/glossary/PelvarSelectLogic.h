#pragma once
// The behaviour of the glossary search window (TfrmPelvarSelect): the cards it lists (those it was opened with,
// then those of its own searches), the search, and the opening of a card's document text or card.

#include "materials/catalog/glossary/PelvarIntegrator.h"

#include <functional>
#include <memory>

namespace materials {

// What the window shows of a card: "текст документа" or "карточку документа".
enum TPelvarShow : int { psDocumentText = 0, psDocumentCard = 1 };

class TPelvarSelectLogic {
public:
    // Shows `cards` (not owned; none: an empty list) until the first search.
    explicit TPelvarSelectLogic(TCardInfoList* cards);
    ~TPelvarSelectLogic();

    QString SearchText;
    int Show = psDocumentText;

    const TCardInfoList& Cards() const;
    // A new search with the trimmed text into the window's own list. "Поиск не дал результатов" when the search ran
    // without an error and found nothing; a failed call is shown as the system's warning. The list is empty then.
    void Find();
    // Opens the card's text or card as Show chooses; when the card has none, tells so.
    void OpenCard(int index);

    // The search and the opener; the link's (GetPelvarIntegrator()) unless a test sets others.
    std::function<bool(const QString& text, TCardInfoList& cards, bool* resolverError)> Search;
    std::function<void(const QString& url)> Open;

private:
    TCardInfoList* shown_;
    std::unique_ptr<TCardInfoList> own_;
};

}  // namespace materials
