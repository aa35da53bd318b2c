// vantrel-host doc: saves a text document into a container file and opens it again, as the host does.
#include "outside/vantrel/VantrelHost.h"

#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/docfiles/Satellite.h"
#include "outside/vantrel/TextDocument.h"

namespace outside::vantrel {

namespace {

namespace o1 = outside::ornil1;

QString text(const o1::string& s) { return QString::fromStdU16String(s.u16()); }

// A relative name is resolved against the working directory, so the satellite check, the reader
// and the writer get the same full path.
std::u16string fullPath(const QString& file) { return QFileInfo(file).absoluteFilePath().toStdU16String(); }

// Another run holds the document: who, or empty when nobody does.
QString otherEditor(const std::u16string& path) {
    o1::string satellite, user;
    bool mine = false, same = false;
    // The answer is empty in three cases: no satellite is reported, it is this run's own, or
    // nobody holds it any longer.
    if (!ornil2::CheckFileSatellite(path.c_str(), satellite, user, mine, same) || mine ||
        !ornil2::IsSatelliteHeld(satellite))
        return {};
    // Callers take an empty string as "free", so a holder without a name still needs a visible
    // mark.
    return user.empty() ? QStringLiteral("?") : text(user);
}

// Lets unique_ptr give its object back through Release() instead of delete.
struct Releaser {
    void operator()(IfSomething* p) const {
        if (p) p->Release();
    }
};

} // namespace

// Returns the exit code: 0 on success, 1 when the document cannot be saved or read, 2 for a
// refused password, and what usage() gives for other words.
int VantrelHost::document(const QStringList& words) {
    // value(0) yields an empty string for an empty list, which then falls through to usage().
    const QString verb = words.value(0);
    // Four words match neither form, so a --password without its value ends in usage() and nothing
    // is saved.
    if (verb == "save" && (words.size() == 3 || (words.size() == 5 && words[3] == "--password"))) {
        const std::u16string path = fullPath(words[1]);
        // Asked before the document is built, so a file in use is left untouched.
        if (const QString user = otherEditor(path); !user.isEmpty()) {
            err_ << "the document " << words[1] << " is being edited by " << user << "; not saved" << Qt::endl;
            return 1;
        }
        std::unique_ptr<TextDocument, Releaser> doc(new TextDocument(ornil2::kTextDocument));
        doc->content = words[2].toUtf8();
        doc->SimpleChangeFileName(o1::string(path));
        // Stamp 1 is the length in UTF-8 bytes, while the item below stores the length in UTF-16
        // units: "Длина" gives 10 here and 5 there.
        doc->GetUpdateStamps()->SetUpdateStamp(1, std::uint32_t(doc->content.size()));
        // Protect() is called only when a password was given. A refusal returns before the writer
        // exists, so no unprotected file is written in its place.
        if (words.size() == 5 &&
            !doc->GetDocInfo()->Passwords().Protect(1.0, o1::string(words[4].toStdU16String()), o1::string(u"text"), false)) {
            err_ << "the password must be 1 to 128 characters" << Qt::endl;
            return 2;
        }
        // The pieces nest as item, storage, list, document. The local pointers release their
        // objects when this block ends, after the writer has run.
        std::unique_ptr<ornil2::CountedStorages, Releaser> list(ornil2::CountedStorages::Create());
        const o1::string name(u"Vantrel");
        std::unique_ptr<ornil2::CountedStorage, Releaser> storage(ornil2::CountedStorage::Create(&name));
        std::unique_ptr<ornil2::CountedStorageItem, Releaser> item(ornil2::CountedStorageItem::Create());
        item->SetValue(ornil2::Variant(std::int32_t(words[2].size())));
        item->SetComment(o1::string(u"length"));
        storage->Add(item.get());
        list->Add(storage.get());
        doc->GetUserLibDataStoragesMng()->Add(list.get());
        // Declared after doc, so the writer is destroyed before the document it points to.
        ornil2::VantrelDocWriter writer(doc.get(), path.c_str(), nullptr, true, true);
        if (!writer.Write(false, true)) return 1;
        out_ << "saved " << words[1] << Qt::endl;
        return 0;
    }
    if (verb == "open" && (words.size() == 2 || (words.size() == 3 && words[2] == "--hold"))) {
        const std::u16string path = fullPath(words[1]);
        // Has to stay alive after Take(), because its catalogue is read again below for the
        // preview.
        TextDocumentReader reader(path.c_str(), ornil2::kNoDocument, true, false);
        ornil2::ReadingRegime regime(ornil2::SAType{-1, 0});
        if (!reader.ReadDocument(regime, true)) return 1;
        std::unique_ptr<TextDocument, Releaser> doc(reader.Take());
        // Looked up once, so the read-only branch and the editing branch act on the same answer.
        // They differ in order too: type 4 is set before the document gets its file name, type 0
        // after it.
        const QString editor = otherEditor(path);
        if (!editor.isEmpty()) {
            doc->SetDocumentFileOpenType(4, false);
            out_ << "read-only: being edited by " << editor << Qt::endl;
        }
        doc->SimpleChangeFileName(o1::string(path));
        if (editor.isEmpty()) doc->SetDocumentFileOpenType(0, true);
        out_ << "type: " << int(doc->GetDocumentType()) << Qt::endl;
        out_ << "text: " << QString::fromUtf8(doc->content) << Qt::endl;
        const ornil2::VantrelDocInfo& info = *doc->GetDocInfo();
        std::u16string when;
        info.GetCreationTime().PutDateTimeAsString(when);
        out_ << "created: " << QString::fromStdU16String(when) << Qt::endl;
        info.GetModificationTime().PutDateTimeAsString(when);
        out_ << "modified: " << QString::fromStdU16String(when) << Qt::endl;
        out_ << "author: " << text(info.GetAuthor()) << Qt::endl;
        out_ << "organisation: " << text(info.GetOrganisation()) << Qt::endl;
        for (const o1::string& line : info.Comments()) out_ << "comment: " << text(line) << Qt::endl;
        std::uint32_t stamp = 0;
        // For a document saved by the branch above this prints its size in UTF-8 bytes; the line
        // is left out when there is no such stamp.
        if (doc->GetUpdateStamps()->GetUpdateStamp(1, stamp)) out_ << "stamp 1: " << stamp << Qt::endl;
        ornil2::VantrelDocInfo& record = *doc->GetDocInfo();
        out_ << "regimes: " << record.Regimes().Count() << ", current " << text(regime.GetReadingRegimeName())
             << Qt::endl;
        out_ << "protected: " << (record.Passwords().NeedLogin() ? "yes" : "no") << Qt::endl;
        ornil2::UserLibDataStoragesMng& storages = *doc->GetUserLibDataStoragesMng();
        for (unsigned i = 0; i < storages.Count(); ++i) {
            // Both GetItem() results are released at the end of their loop pass.
            std::unique_ptr<ornil2::UserLibDataStorages, Releaser> list(storages.GetItem(i));
            for (unsigned j = 0; j < list->Count(); ++j) {
                std::unique_ptr<ornil2::UserLibDataStorage, Releaser> s(list->GetItem(j));
                out_ << "storage: " << text(s->GetName()) << ", " << s->Count() << " item(s)" << Qt::endl;
            }
        }
        ornil2::VantrelDocAddInfo preview;
        // Starts the lookup at the root, so it does not depend on where earlier reading left the
        // catalogue.
        reader.GetCatalog().SetRoot();
        if (preview.ReadFromCatalog(reader.GetCatalog(), new ornil2::ItDib()) && preview.GetImage())
            out_ << "preview: " << preview.GetImage()->Width() << 'x' << preview.GetImage()->Height() << Qt::endl;
        out_ << "editing: " << (doc->GetSatellite() ? "yes" : "no") << Qt::endl;
        // With three words the condition above has already made sure that the last one is --hold.
        if (words.size() == 3) {
            // Held until the input ends: meanwhile another run finds the document in use.
            out_ << "holding" << Qt::endl;
            // The lines read are dropped; only the end of input matters. Waiting here keeps doc
            // and reader alive, as both are released when the function returns.
            std::string line;
            while (std::getline(std::cin, line)) {
            }
        }
        return 0;
    }
    return usage();
}

} // namespace outside::vantrel
