/*
 * Stores a text document as named entries of a catalog, its text in one and the libraries'
 * storages in another, and reads them back before handing over to the base class. Entries are
 * handled one at a time, each closed before the next is opened. TextDocumentReader creates the
 * document, holds a reference to it and gives that up through Take.
 */
#include "outside/vantrel/TextDocument.h"

#include <QImage>

namespace outside::vantrel {

namespace o1 = outside::ornil1;

int TextDocument::destroyed = 0;

TextDocument::~TextDocument() {
    storages_->Release();
    ++destroyed;
}

VantrelDocAddInfo* TextDocument::CreateDefaultVantrelAddInfo(const std::uint32_t* background, VantrelDocAddInfo*) {
    if (!withPreview) return nullptr;
    auto* info = new VantrelDocAddInfo();
    info->SetBkColor(background ? *background : 0x00FFFFFF);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    std::unique_ptr<TDib> dib = TDib::FromImage(picture);
    info->SetImage(new ItDib(*dib));
    info->SetCoordHPoint({1, 2});
    info->GetInfoTipArray().push_back(std::make_unique<o1::string>(u"подсказка"));
    // Code that walks the tips has to accept a null entry, as this one is.
    info->GetInfoTipArray().push_back(nullptr);
    return info;
}

bool TextDocument::Write(o1::Catalog& c, bool autosave) {
    if (o1::writer* w = CreateEntryForWriting(c, o1::EntryName(u"Content"))) {
        w->putln(content.constData(), std::size_t(content.size()));
        c.close();
    } else {
        return false;
    }
    if (newerEntry) {
        o1::FileEntry* entry = c.create(o1::EntryName(u"Newer"), 0, o1::defaultVersion());
        o1::writer* w = entry ? c.openw(entry) : nullptr;
        const bool ok = w && w->good();
        if (!ok) return false;
        c.close();
    }
    if (o1::writer* w = CreateEntryForWriting(c, o1::EntryName(u"UserLibData"))) {
        storages_->Write(*w);
        c.close();
    }
    return VantrelDocument::Write(c, autosave);
}

bool TextDocument::Read(o1::Catalog& c, ReadingRegime& regime) {
    if (o1::reader* r = OpenEntryForReading(c, o1::EntryName(u"Content"))) {
        // The buffer gets its full size first, because getln fills it in place. Without a Content
        // entry the old text stays.
        content.resize(qsizetype(r->bytesLeft()));
        r->getln(content.data(), std::size_t(content.size()));
        c.close();
    }
    if (o1::reader* r = OpenEntryForReading(c, o1::EntryName(u"UserLibData"))) {
        // The result is held until the entry is closed, so a failed read leaves no entry open.
        const bool ok = storages_->Read(*r);
        c.close();
        if (!ok) return false;
    }
    return VantrelDocument::Read(c, regime);
}

TextDocumentReader::~TextDocumentReader() {
    if (doc_) doc_->Release();
}

bool TextDocumentReader::ReadDocumentOfType(SysDocumentType type, ReadingRegime& regime, bool) {
    // A repeated call drops the document of the previous one, unless Take has already handed it
    // over.
    if (doc_) doc_->Release();
    doc_ = new TextDocument(type);
    SetDocument(doc_);
    return doc_->Read(GetCatalog(), regime);
}

TextDocument* TextDocumentReader::Take() {
    TextDocument* doc = doc_;
    // With the field cleared, the destructor does not release what the caller now owns; a second
    // Take gives null.
    doc_ = nullptr;
    return doc;
}

} // namespace outside::vantrel
