/*
 * Runs one index export of the component and hands its code back as the result. The number of
 * arguments picks the work: a storage alone creates its index, a storage with an element indexes
 * that element or a list of them. Failures before the export is called return 3 or 4, which keeps
 * them apart from the export's own 0 to 2.
 */
#include "outside/vantrel/QuillonIndex.h"

#include "outside/vantrel/QuillonLibrary.h"

#include "quillon/component/Quillon.h"

#include <QFileInfo>
#include <QLibrary>

namespace outside::vantrel {

QString QuillonIndex::Usage() {
    return QStringLiteral("       vantrel-host index [--library <absolute path of libQuillon.so>] <storage folder> [<element>]");
}

int QuillonIndex::Run(const QStringList& arguments) {
    QString library = QStringLiteral(VANTREL_QUILLON_LIBRARY);
    QStringList rest = arguments;
    // --library is recognised only in front of the other arguments; after it is cut off, one or
    // two must remain.
    if (rest.size() >= 2 && rest.front() == QLatin1String("--library")) {
        library = rest.at(1);
        rest = rest.mid(2);
    }
    if (rest.isEmpty() || rest.size() > 2) {
        err_ << "usage:\n" << Usage() << Qt::endl;
        return 4;
    }
    QLibrary component;
    if (const ComponentLoad loaded = LoadComponent(component, library, err_); loaded != ComponentLoad::Loaded)
        return loaded == ComponentLoad::NotAbsolute ? 4 : 3;
    const auto create = reinterpret_cast<decltype(&CreateNorvex)>(component.resolve("CreateNorvex"));
    const auto element = reinterpret_cast<decltype(&IndexateElement)>(component.resolve("IndexateElement"));
    const auto list = reinterpret_cast<decltype(&IndexateElementsList)>(component.resolve("IndexateElementsList"));
    if (!create || !element || !list) {
        err_ << library << " has no index exports" << Qt::endl;
        return 3;
    }
    // A relative folder is resolved against the current directory here, so the component gets a
    // full path.
    const std::u16string storage = QFileInfo(rest.front()).absoluteFilePath().toStdU16String();
    // Stays -1 if the export writes no code.
    int32_t code = -1;
    if (rest.size() == 1) {
        create(storage.c_str(), &code, 0);
    } else {
        // A "[" anywhere in the text selects the list export: "A1" goes to IndexateElement,
        // "[A1][B2]" to IndexateElementsList. The text itself is passed on unchanged.
        const std::u16string elements = rest.at(1).toStdU16String();
        (rest.at(1).contains(QLatin1Char('[')) ? list : element)(storage.c_str(), elements.c_str(), &code, 0);
    }
    out_ << "code: " << code << Qt::endl;
    return code;
}

}  // namespace outside::vantrel
