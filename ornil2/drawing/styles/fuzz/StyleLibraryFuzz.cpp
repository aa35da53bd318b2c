// Style library files from elsewhere: opened for every kind, listed, numbered and read style by
// style. A damaged or foreign file opens as none or reads as none; nothing may crash.
#include <QFile>
#include <memory>

#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "ornil2/drawing/styles/StyleLibrary.h"
#include "ornil2/drawing/styles/fuzz/FuzzWorld.h"

namespace {

using namespace ornil2;
namespace o1 = outside::ornil1;

// Feeds damaged library files to the code that opens, lists and reads style libraries. A valid
// library with three styles is written once and its bytes kept in memory; each input is turned
// into a variant of those bytes and saved as a file, because the library code takes a path. The
// file is then listed for each kind from 1 to 8 and, if it opens at all, its styles are read one
// by one.
struct Sample {
    std::u16string path;
    std::vector<std::uint8_t> bytes;
    explicit Sample(const QString& folder) {
        path = (folder + "/sample.lib").toStdU16String();
        {
            // The inner block destroys the library object before the file is read back, so the
            // sample is taken after the writer has finished with it.
            std::unique_ptr<WsLibStyle> lib(OpenStyleLibrary(o1::string(path), kCurveLibraryType, nullptr, 0, true, false, nullptr));
            // The fractional 7.5 puts a number that is not whole into the sample beside 1 and 2.
            for (double n : {1.0, 2.0, 7.5}) {
                auto* dash = new GrDashCurveData(true, 1);
                dash->AddPattern(4, 2);
                GrUserCurveStyle style(u"стиль", GrPen(0, 1, 0.25f, PS_SOLID), dash, false);
                style.SetNumber(n);
                lib->Add(&style, 0);
            }
        }
        QFile f(QString::fromStdU16String(path));
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        bytes.assign(all.begin(), all.end());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::World world;
    // Must come after the world, whose folder it writes into. Both are built on the first input
    // and reused.
    static Sample sample(world.dir.path());
    const std::vector<std::uint8_t> bytes = fuzz::mutated(sample.bytes, data, size);
    const QString file = world.dir.path() + "/input.lib";
    {
        // The block closes the file, and so flushes it, before the library code opens it by path.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    const std::u16string path = file.toStdU16String();
    // Room for the sample's three records. A damaged file may claim more, so the buffer's size
    // goes along with it as the limit.
    std::vector<unsigned char> records(3 * kStyleRecordSize);
    for (unsigned char kind = 1; kind <= 8; ++kind)
        GetLibraryStylesArray(path.c_str(), kind, records.data(), unsigned(records.size()));
    std::unique_ptr<WsLibStyle> library(OpenStyleLibrary(o1::string(path), u"", nullptr, 0, false, false, nullptr));
    if (library) {
        library->FreeDoubleNumb(0);
        const int last = library->MaxIndex(0);
        // The cap of 64 keeps an input with a huge last index from running for ages. Found styles
        // belong to the caller; deleting a null result does nothing.
        for (int i = 0; i <= last && i < 64; ++i) delete library->Find(i, 0);
    }
    return 0;
}
