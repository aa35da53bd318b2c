#include "materials/properties/RichText.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/tests/DesignationFixture.h"
#include "platform/pictures/Pictures.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/DamagedPictures.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <QFile>
#include <QImage>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace materials::propertiestest {
namespace {

class RichTextTest : public ::testing::Test {
protected:
    RichTextTest() { EnsureApplication(); }
};

struct TRtfCase {
    const char* name;
    QByteArray rtf;
    QString text;
};
class RtfReadTest : public RichTextTest, public ::testing::WithParamInterface<TRtfCase> {};

TEST_P(RtfReadTest, ReadsToThePlainText) { EXPECT_EQ(RichTextToPlainText(GetParam().rtf), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Table, RtfReadTest,
    ::testing::Values(
        // Windows-1251 bytes in the declared code page, and by default when none is declared.
        TRtfCase{"CodePage", "{\\rtf1\\ansi\\ansicpg1251 \\'d1\\'f2\\'e0\\'eb\\'fc}", QStringLiteral("Сталь")},
        TRtfCase{"DefaultCodePage", "{\\rtf1\\ansi \\'d1\\'f2}", QStringLiteral("Ст")},
        TRtfCase{"OtherCodePage", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", QStringLiteral("café")},
        // \u with its replacement characters skipped, by \uc.
        TRtfCase{"Unicode", "{\\rtf1\\uc1\\u1055?\\u1088?\\uc2\\u1080??}", QStringLiteral("При")},
        TRtfCase{"UnicodeSkipsHexReplacement", "{\\rtf1\\uc1\\u1044\\'c4\\u1072\\'e0}", QStringLiteral("Да")},
        TRtfCase{"ParagraphsAndTabs", "{\\rtf1 one\\par two\\tab three}", QStringLiteral("one\ntwo\tthree")},
        // Tables of fonts and colours, information, pictures and ignorable groups are no text.
        TRtfCase{"SkippedGroups",
                 "{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0\\green0\\blue0;}{\\info{\\title T}}"
                 "{\\*\\generator Writer}{\\pict\\pngblip 89504e47}Text}",
                 QStringLiteral("Text")},
        TRtfCase{"EscapedCharacters", "{\\rtf1 a\\{b\\}c\\\\d}", QStringLiteral("a{b}c\\d")},
        // A cut text keeps what was read before the cut.
        TRtfCase{"Cut", "{\\rtf1 begin\\par end\\'d", QStringLiteral("begin\nend")},
        TRtfCase{"Unclosed", "{\\rtf1 {\\b bold", QStringLiteral("bold")}),
    [](const ::testing::TestParamInfo<TRtfCase>& info) { return std::string(info.param.name); });

TEST_F(RichTextTest, BoldAndItalicBecomeTheFormatOfTheirText) {
    QTextDocument document;
    ReadRtf("{\\rtf1 plain {\\b bold} {\\i italic}}", document);
    const QTextBlock block = document.begin();
    bool sawBold = false, sawItalic = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text() == u"bold") sawBold = it.fragment().charFormat().fontWeight() == QFont::Bold;
        if (it.fragment().text() == u"italic") sawItalic = it.fragment().charFormat().fontItalic();
    }
    EXPECT_TRUE(sawBold);
    EXPECT_TRUE(sawItalic);
}

TEST_F(RichTextTest, PlainBlobsAreUtf8ElseWindows1251) {
    EXPECT_EQ(RichTextToPlainText(QStringLiteral("Латунь").toUtf8()), QStringLiteral("Латунь"));
    QStringEncoder cp1251("windows-1251");
    EXPECT_EQ(RichTextToPlainText(cp1251.encode(QStringLiteral("Латунь"))), QStringLiteral("Латунь"));
}

TEST_F(RichTextTest, ARtfBlobAndItsSavedHtmlGiveOneText) {
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'e5\\'f0\\'e2\\'e0\\'ff\\par \\'c2\\'f2\\'ee\\'f0\\'e0\\'ff\\tab x}";
    QTextDocument document;
    LoadDescriptionDocument(rtf, document);
    const QByteArray html = SaveDescriptionDocument(document);
    EXPECT_TRUE(html.contains("<html"));
    EXPECT_EQ(RichTextToPlainText(html), RichTextToPlainText(rtf));
    EXPECT_EQ(RichTextToPlainText(html), QStringLiteral("Первая\nВторая\tx"));
}

TEST_F(RichTextTest, PicturesAreEmbeddedAndReadBack) {
    QTextDocument document;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")), image);
    document.setHtml(QStringLiteral("<p>до <img src=\"picture\"> после</p>"));
    const QByteArray html = SaveDescriptionDocument(document);
    ASSERT_TRUE(html.contains("data:image/png;base64,"));
    QTextDocument again;
    LoadDescriptionDocument(html, again);
    bool found = false;
    for (auto it = again.begin().begin(); !it.atEnd(); ++it) {
        if (!it.fragment().charFormat().isImageFormat()) continue;
        const QString name = it.fragment().charFormat().toImageFormat().name();
        found = again.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size() == QSize(4, 3);
    }
    EXPECT_TRUE(found);
}

// A description holding a damaged picture (a PNG whose chunk runs past its end took the server from 49 to 849 MB),
// named by its bytes or by its file's name or address: read for its text (the object's checksum,
// "descriptionAsString"), and read, laid out and painted by the description pane, it costs less than 64 MiB of
// memory, and the picture shows as the refused picture (a name the guard answered with nothing would be read by
// Qt's own decoders) or as the harmless picture it also is.
class DamagedDescriptionPictureTest : public RichTextTest,
                                      public ::testing::WithParamInterface<suite::testing::DamagedPicture> {
protected:
    DamagedDescriptionPictureTest() {
        // What the first document of a program pays once (the decoders' plug-ins, the fonts of the layout).
        // The description's whole road once, with a whole picture: each case runs in a process of its own.
        suite::testing::WarmUpPictureDecoders();
        QImage source(8, 8, QImage::Format_RGB32);
        source.fill(0xFF336699);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        source.save(&buffer, "png");
        const QByteArray html = QByteArray("<html><body><p>Сталь<img src=\"data:image/png;base64,") + png.toBase64() +
                                "\"></p></body></html>";
        (void)RichTextToPlainText(html);
        TfrmDescriptionEditor pane;
        LoadDescriptionDocument(html, pane.Logic().Document());
        pane.show();
        (void)pane.grab();
    }
};

TEST_P(DamagedDescriptionPictureTest, IsReadAndShownWithLittleMemoryAsTheRefusedPictureOrItself) {
    const suite::testing::DamagedPicture& picture = GetParam();
    QTemporaryDir folder;
    const QString file = suite::testing::WriteDamagedPicture(folder.path(), picture, QStringLiteral(".mng"));
    ASSERT_FALSE(file.isEmpty());
    const QString addresses[] = {
        QStringLiteral("data:%1;base64,%2").arg(QLatin1String(picture.mime), QString::fromLatin1(picture.bytes.toBase64())),
        file, QUrl::fromLocalFile(file).toString()};
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.left(80).toStdString());
        const QByteArray html = (QStringLiteral("<html><body><p>Сталь<img src=\"%1\"></p></body></html>").arg(address)).toUtf8();
        suite::testing::SoilFreeMemory();
        const suite::testing::PeakMemory peak;
        EXPECT_TRUE(RichTextToPlainText(html).startsWith(u"Сталь"_qs));
        TfrmDescriptionEditor pane;
        pane.resize(400, 200);
        LoadDescriptionDocument(html, pane.Logic().Document());
        pane.show();
        (void)pane.grab();
        const QSizeF laidOut = pane.Logic().Document().size();
        EXPECT_LT(peak.GrownMiB(), 64);
        EXPECT_LT(laidOut.width(), 500) << "the picture shows as the refused one or as itself";
        const QImage shown =
            pane.Logic().Document().resource(QTextDocument::ImageResource, QUrl(address)).value<QImage>();
        EXPECT_TRUE(picture.picture.isNull() ? suite::pictures::IsRefusedPicture(shown)
                                             : suite::testing::ReadAsItMayBe(picture, shown));
    }
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedDescriptionPictureTest, ::testing::ValuesIn(suite::testing::DamagedPictures()),
                         suite::testing::NameOf<&suite::testing::DamagedPicture::name>());

TEST_F(RichTextTest, APictureThatCannotBeReadIsAnErrorNamingIt) {
    QTextDocument document;
    document.setHtml(QStringLiteral("<img src=\"nowhere.png\">"));
    try {
        SaveDescriptionDocument(document);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(u"nowhere.png"), -1);
    }
}

}  // namespace
}  // namespace materials::propertiestest

namespace materials::propertiestest {
namespace {

QByteArray ReadTestFile(const QString& name) {
    QFile file(QStringLiteral(SUITE_TEST_DATA_DIR "/tests/data/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A description written by LibreOffice Writer (Cyrillic as "\uN" with "?" replacements, bold and italic runs, its
// font, colour and style tables) reads to the text LibreOffice itself exports for it, and is stored back as HTML
// that reads to the same text.
TEST_F(RichTextTest, ADescriptionSavedByLibreOfficeReadsToItsPlainTextAndIsStoredAsHtml) {
    const QByteArray rtf = ReadTestFile(QStringLiteral("description-libreoffice.rtf"));
    QString expected = QString::fromUtf8(ReadTestFile(QStringLiteral("description-libreoffice.txt")));
    ASSERT_FALSE(rtf.isEmpty());
    if (expected.startsWith(QChar(0xFEFF))) expected.remove(0, 1);
    while (expected.endsWith(u'\n')) expected.chop(1);
    QTextDocument document;
    LoadDescriptionDocument(rtf, document);
    QString text = document.toPlainText();
    while (text.endsWith(u'\n')) text.chop(1);
    EXPECT_EQ(text, expected);
    const QByteArray html = SaveDescriptionDocument(document);
    EXPECT_FALSE(IsRtfText(html));
    QString again = RichTextToPlainText(html);
    while (again.endsWith(u'\n')) again.chop(1);
    EXPECT_EQ(again, expected);
}

}  // namespace
}  // namespace materials::propertiestest
