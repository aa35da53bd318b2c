// Any bytes read as a search answer of the glossary system's resolver: read or refused without a crash; a page count
// above 0 only with the answer read, none of the cards without a page count, and no card index outside the list.

#include "materials/catalog/glossary/PelvarIntegrator.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace materials;
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TCardInfoList cards;
    int pages = -1;
    const bool read = ReadCardsAnswer(xml, pages, cards);
    if (pages < 0 || (!read && (pages != 0 || cards.Count() != 0))) std::abort();
    if (pages == 0 && cards.Count() != 0) std::abort();
    cards.Sort();
    for (int i = 0; i < cards.Count(); ++i)
        if (!cards.GetCard(i)) std::abort();
    if (cards.GetCard(cards.Count()) || cards.GetCard(-1)) std::abort();
    return 0;
}
