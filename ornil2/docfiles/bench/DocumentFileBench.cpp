// Saving and opening a large document (its bulk in one entry of the host's) beside writing and
// reading the same bytes as a plain file. Goal: within three times the plain figures.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <vector>

#include "ornil2/base/Runtime.h"
#include "ornil2/docfiles/DocReaderWriter.h"

namespace {

namespace o1 = outside::ornil1;

constexpr std::size_t kBytes = 50u << 20;

[[maybe_unused]] const bool started = [] { return ornil2::init(); }();

class BulkDocument final : public ornil2::VantrelDocument {
public:
    // The document saved holds its 50 MB; the one opened starts empty and gets them from the file.
    explicit BulkDocument(std::size_t size = 0) : VantrelDocument(false), bulk(size, 0x5A) {}
    ornil2::SysDocumentType GetDocumentType() const override { return ornil2::kTextDocument; }
    bool Write(o1::Catalog& c, bool autosave) override {
        o1::writer* w = ornil2::CreateEntryForWriting(c, o1::EntryName(u"Bulk"));
        if (!w || !w->putln(bulk.data(), bulk.size())) return false;
        c.close();
        return VantrelDocument::Write(c, autosave);
    }
    bool Read(o1::Catalog& c, ornil2::ReadingRegime& regime) override {
        o1::reader* r = ornil2::OpenEntryForReading(c, o1::EntryName(u"Bulk"));
        if (!r) return false;
        bulk.resize(std::size_t(r->bytesLeft()));
        const bool ok = r->getln(bulk.data(), bulk.size());
        c.close();
        return ok && VantrelDocument::Read(c, regime);
    }
    std::vector<char> bulk;
};

class BulkReader final : public ornil2::VantrelDocReader {
public:
    using VantrelDocReader::VantrelDocReader;
    bool ReadDocumentOfType(ornil2::SysDocumentType, ornil2::ReadingRegime& regime, bool) override {
        doc = new BulkDocument();
        return doc->Read(GetCatalog(), regime);
    }
    BulkDocument* doc = nullptr;
};

void SaveAndOpenDocument(benchmark::State& state) {
    QTemporaryDir dir;
    const std::u16string path = (dir.path() + "/bulk.vdw").toStdU16String();
    auto* doc = new BulkDocument(kBytes);
    for (auto _ : state) {
        {
            ornil2::VantrelDocWriter writer(doc, path.c_str(), ornil2::kNoAddInfo, false, false);
            if (!writer.Write(false, true)) state.SkipWithError("save failed");
        }
        BulkReader reader(path.c_str(), ornil2::kNoDocument, false, false);
        ornil2::ReadingRegime regime(ornil2::SAType{-1, 0});
        if (!reader.Read(regime, true)) state.SkipWithError("open failed");
        if (reader.doc) reader.doc->Release();
    }
    doc->Release();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes) * 2);
}

void WriteAndReadRawBytes(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/bulk.raw").toStdString();
    std::vector<char> bytes(kBytes, 0x5A);
    for (auto _ : state) {
        {
            // Synced as the container's save is.
            const int fd = ::open((path + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0)
                state.SkipWithError("write failed");
            if (fd >= 0) ::close(fd);
        }
        // Renamed over the file and the folder synced, as the container's save does.
        if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) state.SkipWithError("rename failed");
        const int folder = ::open(dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
        if (folder < 0 || ::fsync(folder) != 0) state.SkipWithError("folder sync failed");
        if (folder >= 0) ::close(folder);
        // Read into memory of its own, as an opened document's bytes are: a buffer kept from the run before would
        // spare the first touch of 50 MB of fresh pages that every opening pays.
        const auto back = std::make_unique_for_overwrite<char[]>(kBytes);
        std::ifstream in(path, std::ios::binary);
        if (!in.read(back.get(), std::streamsize(kBytes))) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(back.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes) * 2);
}

BENCHMARK(SaveAndOpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAndReadRawBytes)->Unit(benchmark::kMillisecond);

} // namespace
