// Texts the content model reads from hosts, servers and its own files: location strings (readers and the fill
// of a class), the KTE positioning answer, and the favourites, last-applied and column-order files. None may
// crash or hang; refusals are the component's own errors or log lines.

#include "quillon/component/AttributeSequence.h"
#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/Locations.h"
#include "quillon/component/SessionState.h"

#include "quillon/core/Errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

using namespace quillon;

void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A class of three positions, the second a free value, held without a server.
void fillClass(const QString& location) {
    SISystemState state;
    auto* node = dynamic_cast<AbstractPartNode*>(Content::AddNode(QStringLiteral("X"), QStringLiteral("X"), QString(), ntPartClass));
    if (!node)
        return;
    const QChar cr(13);
    auto keys = std::make_unique<KeyArguments>();
    keys->AddOrt(QStringLiteral("T"), QStringLiteral("3") + cr + QStringLiteral("2") + cr +
                                          QStringLiteral("D{|}[Р]Диаметр{|}1{|}real{|}0") + cr +
                                          QStringLiteral("H{|}Глубина [1;20]{|}2{|}real{|}2") + cr + QStringLiteral("1") + cr +
                                          QStringLiteral("20") + cr + QStringLiteral("5") + cr +
                                          QStringLiteral("L{|}[Р]Длина{|}3{|}real{|}1") + cr + QStringLiteral("M8") + cr +
                                          QStringLiteral("M10") + cr + QStringLiteral("5") + cr + QStringLiteral("5") + cr +
                                          QStringLiteral("40") + cr + QStringLiteral("50") + cr);
    node->SetKeyArguments(std::move(keys));
    node->SetInstanceHolder(std::make_unique<InstanceHolder>(*node, &state, QString()));
    Content::FillParamsFromLocation(node, state, location);
    Content::DelNodeFromLoaded(QStringLiteral("X"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir home;
    static const bool pointed = [] {
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        return true;
    }();
    (void)pointed;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    (void)LocationKind(text);
    for (int k = 0; k < 4; ++k)
        (void)PositionalValue(text, k);
    (void)NamedValue(text, QStringLiteral("T"), QStringLiteral("[Р]Диаметр"));
    (void)CodedValue(text, QStringLiteral("D"));
    (void)Content::GetPrefilterFormKTELocation(size > 0 ? int(data[0]) << 8 : 0, text);

    Content::GlobalInit();
    fillClass(text);
    Content::GetNodeByLocation(text);
    // The readers only: a store let go without its save writes nothing (saves go through one tested writer).
    writeFile(Content::FavoritesFileName(), bytes);
    Content::LoadFavorite();
    Content::Clear();
    Content::GlobalFree();

    writeFile(LastAppliedParams::FileName(), bytes);
    try {
        LastAppliedParams::GlobalInit();
        LastAppliedParams::SetLastLocation(text, QStringLiteral("3DSolid"));
        (void)LastAppliedParams::GetLastLocation(QStringLiteral("3DSolid"), text);
    } catch (const Error&) {
    }
    writeFile(AttributeSequenceManager::FileName(), bytes);
    try {
        AttributeSequenceManager::GlobalInit(home.filePath(QStringLiteral("no-template")));
        (void)AttributeSequenceManager::Sequence(text, text);
    } catch (const Error&) {
    }
    return 0;
}
