// Raster data through the host's raster engine: rotated copies, the stream form, the block drawer,
// and raster objects with their dimensions, editor files and drawing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "ornil2/base/options/HostOptions.h"
#include "ornil2/base/options/SystemVariables.h"
#include "ornil2/drawing/gdi/RasterObject.h"
#include "outside/ornil1/Stream.h"
#include "outside/rasterengine/QtRasterOutput.h"
#include "outside/vantrel/RasterDraw.h"
#include "platform/testing/DamagedPictures.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"

using namespace ornil2;
namespace o1 = outside::ornil1;

// Gives each test a registered raster engine and a screen of 96 pixels per inch, so that sizes in
// pixels and millimetres can be checked against each other. Tests take their sample from
// picture(), which returns a new copy at each call and hands it to the caller.
class RasterData : public ::testing::Test {
protected:
    void SetUp() override {
        outside::rasterengine::QtRasterOutput::Register();
        // A pixel is 25.4 / 96, about 0.2646 mm, so the 40 pixels of the sample come to about
        // 10.58 mm. The inverse pair must stay the exact reciprocal of this one.
        SyVars::XDiskrete = SyVars::YDiskrete = 25.4 / 96;
        SyVars::InverseXDiskrete = SyVars::InverseYDiskrete = 96 / 25.4;
    }
    void TearDown() override { RegCreator_RasterOutput(nullptr); }

    // A 40 × 20 picture: red left half, blue right half.
    static std::unique_ptr<TDib> picture() {
        // The unequal sides show a quarter turn by the width alone (40 becomes 20), and the two
        // colours tell the left end from the right. Columns 0 to 19 stay red, 20 to 39 turn blue,
        // and no pixel is white, so white on a target means unpainted.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 0));
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
        return TDib::FromImage(image);
    }
};

// The host's raster engine reads pictures of documents and files through the suite's picture guard: damaged ones
// (a BMP whose pixels start past its end was drawn from memory nobody wrote, a different picture each run; an MNG
// of one pixel asked for gigabytes) are refused from memory, from a file and when decoded, each within 64 MiB of
// memory; one that is also a harmless picture (runs that skip pixels) shows the skipped pixels in its first colour.
TEST_F(RasterData, DamagedPicturesAreRefusedFromMemoryFilesAndDecoding) {
    // Done once, ahead of the loop, so that what the decoders set up on first use is not counted
    // in any sample's peak.
    suite::testing::WarmUpPictureDecoders();
    QTemporaryDir folder;
    for (const suite::testing::DamagedPicture& damaged : suite::testing::DamagedPictures()) {
        SCOPED_TRACE(damaged.name);
        const QString file = suite::testing::WriteDamagedPicture(folder.path(), damaged);
        ASSERT_FALSE(file.isEmpty());
        // Comes before the peak is taken, so its own use of memory stays out of the measurement.
        suite::testing::SoilFreeMemory();
        const suite::testing::PeakMemory peak;
        // Rasters from the engine are given back through Release(), not delete, hence the deleter
        // on both pointers below.
        const auto release = [](RasterOutput* r) { r->Release(); };
        // The TDib made here belongs to the caller. A raster that holds nothing may give null,
        // which becomes a null QImage, the form in which a refused picture is compared.
        const auto shown = [](RasterOutput& raster) {
            const std::unique_ptr<TDib> dib(raster.CreateTDIB(false, false, 0));
            return dib ? dib->ToImage() : QImage();
        };
        // A sample without a picture of its own must be refused; one with a picture must load in
        // all three ways and show that picture.
        const bool readable = !damaged.picture.isNull();
        std::unique_ptr<RasterOutput, decltype(release)> raster(outside::rasterengine::QtRasterOutput::Create(), release);
        EXPECT_EQ(raster->LoadMemory(damaged.bytes.constData(), (unsigned long)damaged.bytes.size(), 0, 0), readable);
        EXPECT_TRUE(suite::testing::ReadAsItMayBe(damaged, shown(*raster)));
        std::unique_ptr<RasterOutput, decltype(release)> fromFile(outside::rasterengine::QtRasterOutput::Create(), release);
        int error = 0;
        EXPECT_EQ(fromFile->LoadFile(file.toStdU16String().c_str(), &error), readable);
        EXPECT_TRUE(suite::testing::ReadAsItMayBe(damaged, shown(*fromFile)));
        ItDib decoded;
        // Decode() fills a separate ItDib and is tried on this raster whether or not LoadMemory()
        // succeeded. On failure the ItDib is not looked at; a null image stands for it.
        const bool isDecoded = raster->Decode(damaged.bytes.constData(), (unsigned long)damaged.bytes.size(), 0, &decoded);
        EXPECT_EQ(isDecoded, readable);
        EXPECT_TRUE(suite::testing::ReadAsItMayBe(damaged, isDecoded ? decoded.ToImage() : QImage()));
        // One measurement spans all three readings, with both rasters and the decoded copy still
        // alive, so the limit holds for their sum.
        EXPECT_LT(peak.GrownMiB(), 64);
    }
}

// The calls form a sequence: each one starts from the angle the one before it left, so their order
// matters.
TEST_F(RasterData, TurnsOnlyBeyondItsAngleTolerance) {
    CSRaster raster(*picture());
    ASSERT_TRUE(raster.IsValidRaster());
    // 2π - 0.0001 is the same direction as -0.0001, so the comparison has to work around the full
    // circle and not on the plain difference from 0.
    EXPECT_FALSE(raster.PrepareAngle(2 * M_PI - 0.0001)) << "a whole turn less a tenth of a milliradian is no turn";
    EXPECT_FALSE(raster.HasKeptImage());
    EXPECT_EQ(raster.GetRasterSize().cx, 40);
    EXPECT_FALSE(raster.PrepareAngle(0.001));
    EXPECT_FALSE(raster.HasKeptImage()) << "0.001 after 0 does nothing";
    EXPECT_TRUE(raster.PrepareAngle(0.002));
    EXPECT_TRUE(raster.HasKeptImage());
    EXPECT_NEAR(raster.PreparedAngle(), 0.002, 1e-12);
    EXPECT_TRUE(raster.PrepareAngle(M_PI / 2));
    EXPECT_EQ(raster.GetRasterSize().cx, 20) << "the engine holds the turned copy";
    EXPECT_EQ(raster.GetSourceSize().cx, 40) << "the kept image is the unturned one";
    // The image changes here from the turned copy back to the original, yet the result is false:
    // it tells whether a turned copy is in use, not whether anything was done.
    EXPECT_FALSE(raster.PrepareAngle(2 * M_PI - 0.0001));
    EXPECT_EQ(raster.GetRasterSize().cx, 40) << "the unturned image is back";
    EXPECT_FALSE(raster.HasKeptImage());
}

TEST_F(RasterData, OlderDocumentsKeepTheRawBitmapNewerOnesPng) {
    CSRaster raster(*picture());
    // Writes the same raster in the form that belongs to the given document version and returns
    // the bare bytes.
    auto written = [&](std::int32_t version) {
        o1::membuf buf;
        o1::writer out(buf, version);
        raster.Write(out);
        return buf.bytes();
    };
    const std::vector<std::uint8_t> old = written(0x06000040);
    // 44 is 4 bytes of length plus the 40 bytes of a BITMAPINFOHEADER, whose first field is its
    // own size; so byte 4 reads 40.
    ASSERT_GE(old.size(), 44u);
    EXPECT_EQ(old[4], 40) << "the length, then the packed bitmap's header";
    const std::vector<std::uint8_t> encoded = written(kRasterEncodedVersion);
    // The newer form is a 4-byte format code, a 4-byte length, then the file. A PNG signature is 8
    // bytes, which makes 16; it starts at byte 8 with 0x89, so the letters stand at 9 to 11.
    ASSERT_GE(encoded.size(), 16u);
    EXPECT_EQ(encoded[0], 4) << "format code 4";
    EXPECT_EQ(std::string(encoded.begin() + 9, encoded.begin() + 12), "PNG");
    // The bytes are read with the version they were written for, as the reader is told the version
    // and picks the form by it.
    for (const auto& [bytes, version] : {std::pair{old, 0x06000040}, std::pair{encoded, kRasterEncodedVersion}}) {
        o1::membuf buf(bytes);
        o1::reader in(buf, version);
        CSRaster back{CSRaster::ForReading{}};
        back.Read(in);
        EXPECT_TRUE(in.good());
        EXPECT_TRUE(back.IsEqualRaster(raster)) << std::hex << version;
    }
    // Code 0 goes through the engine's memory loading; a length beyond the stream fails it.
    o1::membuf buf;
    o1::writer out(buf, kRasterEncodedVersion);
    // Reuses the older form's packed bitmap: its own 4-byte length is skipped, and a code 0 and
    // the same length are put in front.
    out << std::int32_t(0) << std::uint32_t(old.size() - 4);
    out.putln(old.data() + 4, old.size() - 4);
    o1::membuf codeZero(buf.bytes());
    o1::reader in(codeZero, kRasterEncodedVersion);
    CSRaster zero{CSRaster::ForReading{}};
    zero.Read(in);
    EXPECT_TRUE(zero.IsEqualRaster(raster));
    // Little-endian: code 4, then a length of 0x7FFFFFFF (2147483647) with only two bytes behind
    // it. The reader must end in failure.
    o1::membuf bad(std::vector<std::uint8_t>{4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2});
    o1::reader badIn(bad, kRasterEncodedVersion);
    CSRaster damaged{CSRaster::ForReading{}};
    damaged.Read(badIn);
    EXPECT_FALSE(badIn.good());
}

TEST_F(RasterData, TheBlockDrawerPaintsTheImageAndNothingBelowFourPixels) {
    // The bitmap, the context and the tool are declared in this order so that they are destroyed
    // in reverse, each before the one it draws on.
    std::unique_ptr<BitmapObject> target(CreateColorBitmap(60, 40));
    target->image.fill(Qt::white);
    GDC dc(RasterDevice::CreateCompatible(nullptr), true);
    dc.SelectObject(target.get());
    outside::vantrel::RasterDraw tool;
    tool.SetDrawDC(&dc, false, 0xFFFFFF);
    CSRaster raster(*picture());
    // The y given is the bottom edge: 20 rows standing on 30 cover rows 10 to 29, and 40 columns
    // from 10 cover 10 to 49. The four pixels checked are two opposite corners and their
    // neighbours just outside.
    raster.DrawRaster(tool, 10, 30, 40, 20, 0, 0xFF000000u, 0xFF000000u, nullptr, true);
    EXPECT_EQ(target->image.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(target->image.pixel(49, 29), qRgb(0, 0, 255));
    EXPECT_EQ(target->image.pixel(50, 29), qRgb(255, 255, 255));
    EXPECT_EQ(target->image.pixel(9, 10), qRgb(255, 255, 255));
    target->image.fill(Qt::white);
    // A 3 × 3 picture here would cover columns 10 to 12 and rows 27 to 29, so (11, 28) is its
    // centre.
    raster.DrawRaster(tool, 10, 30, 3, 3, 0, 0xFF000000u, 0xFF000000u, nullptr, true);
    EXPECT_EQ(target->image.pixel(11, 28), qRgb(255, 255, 255)) << "below four pixels both ways nothing is painted";
    // Large images are painted in blocks that meet without a seam.
    GetGeneralOpt();
    target->image.fill(Qt::white);
    // The picture is stretched over the whole 60 × 40 target, so a white pixel in the middle row
    // is a gap.
    raster.DrawRaster(tool, 0, 40, 60, 40, 0, 0xFF000000u, 0xFF000000u, nullptr, true);
    for (int x = 0; x < 60; ++x) EXPECT_NE(target->image.pixel(x, 20), qRgb(255, 255, 255)) << x;
    tool.SetDrawDC(nullptr, false, 0);
}

class RasterObject : public RasterData {};

TEST_F(RasterObject, ScaleResolutionAndOlderDocuments) {
    CMRaster object(*picture(), 40, 20, true);
    const double width = object.GetWidth();
    // A scale of 0 is ignored: the width stays. propRes belongs to the class and not to one
    // object, so a scale set on one raster shows to all others.
    object.SetScale(0);
    EXPECT_FALSE(CMRaster::propRes);
    EXPECT_DOUBLE_EQ(object.GetWidth(), width);
    object.SetScale(2 * object.GetScale());
    EXPECT_TRUE(CMRaster::propRes);
    EXPECT_NEAR(object.GetWidth(), 2 * width, 1e-9);

    // A document before resolutions were stored: the default resolution, and the scale corrected
    // by resolution / 96 when the outside file is read.
    QTemporaryDir dir;
    const QString file = dir.filePath("linked.png");
    ASSERT_TRUE(picture()->ToImage().save(file));
    CMRaster linked(file.toStdU16String().c_str(), false, true);
    ASSERT_FALSE(linked.IsBadReading());
    o1::membuf buf;
    {
        o1::writer out(buf, 0x05900000);
        CMRaster::Write(out, &linked);
    }
    o1::membuf oldForm(buf.bytes());
    o1::reader in(oldForm, 0x05900000);
    CMRaster read{o1::SpoolReading{}};
    CMRaster::Read(in, &read);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(read.GetResolution().cx, DefaultResolution());
    // Kept before ReadExternal(), which multiplies the scale in place. A default resolution of
    // 192, for example, would double it.
    const double scale = read.GetScale();
    CMRaster::ReadExternal(in, &read);
    EXPECT_DOUBLE_EQ(read.GetScale(), scale * DefaultResolution() / 96.0);
    EXPECT_FALSE(read.IsBadReading());

    read.SetResolution(300, 300);
    EXPECT_TRUE(read.IsEnableChangeResolution()) << "setting a resolution unlocks it";
    // Width is pixels × 25.4 / resolution × scale: 40 pixels at 300 per inch are about 3.387 mm
    // before the scale.
    EXPECT_NEAR(read.GetWidth(), 40 * 25.4 / 300 * read.GetScale(), 1e-9);

    // An embedded image survives the newer form whole.
    o1::membuf buf2;
    {
        o1::writer out(buf2, kRasterEncodedVersion);
        CMRaster::Write(out, &object);
    }
    o1::membuf newForm(buf2.bytes());
    o1::reader in2(newForm, kRasterEncodedVersion);
    CMRaster embedded{o1::SpoolReading{}};
    CMRaster::Read(in2, &embedded);
    EXPECT_TRUE(embedded.IsEqualRaster(object));
    EXPECT_NEAR(embedded.GetWidthRatio(), 1.0, 1e-9);
}

TEST_F(RasterObject, TheEditorGetsAFreshTemporaryFileAsOneArgument) {
    QTemporaryDir dir;
    FileOpt& files = GetFileOpt();
    files.autosaveToTMP = 0;
    files.autosaveDir = dir.path().toStdU16String().c_str();
    EnvDrawOpt& draw = GetEnvDrawOpt();
    draw.embRasterEditFormat = 3;
    // Creates an empty noname.png, so that the name is taken and the object must move on to
    // noname(1).png.
    QFile(dir.filePath("noname.png")).open(QIODevice::WriteOnly);
    // A test editor that writes its arguments, one a line, into a pipe the test reads to the editor's close: what
    // is read is everything the editor was given, however late it runs.
    suite::testing::WrittenPipe said(dir.filePath("args"));
    ASSERT_TRUE(said.IsValid());
    const QString editor = dir.filePath("editor with blanks.sh");
    {
        QFile script(editor);
        script.open(QIODevice::WriteOnly);
        // Each argument makes a line of its own, so a path split in two or an extra argument would
        // fail the comparison below.
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + said.Path() + "'\n").toUtf8());
        // The script must be executable by its owner, and closed by the end of this block, before
        // it is started: Linux refuses to run a file still open for writing.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    draw.embRasterEditDefaultApp = 0;
    draw.embRasterEditApp = editor.toStdU16String().c_str();
    CMRaster object(*picture(), 40, 20, true);
    ASSERT_TRUE(object.RunExternalEditor(0));
    EXPECT_EQ(QString::fromStdU16String(object.GetTempFileName().u16()), dir.filePath("noname(1).png"));
    EXPECT_TRUE(object.IsExternalEditing());
    QByteArray args;
    ASSERT_TRUE(said.ReadAll(args)) << "the editor wrote " << args.toStdString();
    EXPECT_EQ(args, (dir.filePath("noname(1).png") + "\n").toUtf8());
    // The edited file is read back while the editor is recorded.
    bool sizeChanged = false;
    // The test saves over the temporary file in the editor's place; 80 columns instead of 40 make
    // the change of size visible.
    QImage bigger(80, 20, QImage::Format_RGB32);
    bigger.fill(Qt::green);
    ASSERT_TRUE(bigger.save(dir.filePath("noname(1).png")));
    EXPECT_TRUE(object.ExternalFileChanged(nullptr, sizeChanged));
    EXPECT_TRUE(sizeChanged);
    EXPECT_EQ(object.GetSourceSize().cx, 80);

    // A folder that cannot be written: the warning, no temporary file, nothing recorded.
    files.autosaveDir = u"/proc/no-such-folder";
    // A new object, since the first one still has its temporary file and its recorded editor.
    CMRaster other(*picture(), 40, 20, true);
    EXPECT_FALSE(other.RunExternalEditor(0));
    EXPECT_TRUE(other.GetTempFileName().empty());
    EXPECT_FALSE(other.IsExternalEditing());
}

TEST_F(RasterObject, ALeftHandedMatrixPutsTheBaseAtTheImageOfTheTop) {
    std::unique_ptr<BitmapObject> target(CreateColorBitmap(60, 60));
    target->image.fill(Qt::white);
    GDC dc(RasterDevice::CreateCompatible(nullptr), true);
    dc.SelectObject(target.get());
    // One millimetre a pixel, y down from (10, 50).
    outside::vantrel::RasterDraw tool(1.0, true, 10, 50);
    tool.SetDrawDC(&dc, false, 0xFFFFFF);
    tool.InitTool();
    CMRaster object(*picture(), 40, 20, true);
    // At one pixel a millimetre the image covers columns 10 to 49 and rows 30 to 49, so row 45 is
    // inside and row 55 below it.
    object.SetSize(40, 20);
    object.DrawRaster(tool, false, false, nullptr);
    EXPECT_EQ(target->image.pixel(12, 45), qRgb(255, 0, 0)) << "the image stands on (10, 50)";
    EXPECT_EQ(target->image.pixel(12, 55), qRgb(255, 255, 255));
    target->image.fill(Qt::white);
    outside::quetra::QgMatrix mirror;
    // The mirror takes the top (0, 20) to (0, -20), which is row 70. Standing there, the image
    // covers rows 50 to 69, of which the target of 60 rows shows 50 to 59. Both colours run the
    // full height, so the test tells where the image stands, not whether it is flipped.
    mirror.ScaleY(-1);
    tool.AddAnnMatr(mirror);
    ASSERT_TRUE(tool.AnnMatr().IsLeft());
    object.DrawRaster(tool, false, false, nullptr);
    EXPECT_EQ(target->image.pixel(12, 55), qRgb(255, 0, 0)) << "the base is the image of (0, height), (10, 70)";
    EXPECT_EQ(target->image.pixel(12, 45), qRgb(255, 255, 255));
    tool.SetDrawDC(nullptr, false, 0);
}
