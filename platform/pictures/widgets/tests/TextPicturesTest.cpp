#include "platform/pictures/Pictures.h"
#include "platform/pictures/widgets/TextsAsWritten.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/DamagedPictures.h"

#include <QApplication>
#include <QBuffer>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The application with its tooltips shown as written, as every deliverable starts it.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "suite_pictures_text_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    new QApplication(argc, argv);
    suite::testing::WarmUpPictureDecoders();
    ASSERT_TRUE(suite::pictures::ShowTextsAsWritten());
}

// The tooltip on show, a label of Qt's own.
QLabel* ShownToolTip() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible()) return static_cast<QLabel*>(widget);
    return nullptr;
}

// The tooltip the widget shows when the pointer rests at the point: its width (-1 when it shows none) and text.
struct Tip {
    int width = -1;
    QString text;
};

Tip ToolTipAt(QWidget& widget, const QPoint& at) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    Tip tip;
    if (const QLabel* label = ShownToolTip()) tip = {label->sizeHint().width(), label->text()};
    QToolTip::hideText();
    return tip;
}

// A text shown as a widget's own tooltip, and as an item view's (its model's tooltip role): the roads catalogs'
// names, values and descriptions take.
struct Road {
    const char* name;
    std::function<Tip(const QString&)> shown;
};

// What a tooltip shows for a text as written: the text itself, or when it looks like HTML, HTML that shows it.
QString AsWritten(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

std::vector<Road> Roads() {
    return {
        {"a widget's tooltip",
         [](const QString& text) {
             QPushButton button(QStringLiteral("Болт"));
             button.setToolTip(text);
             button.resize(100, 30);
             return ToolTipAt(button, QPoint(10, 10));
         }},
        {"an item view's tooltip",
         [](const QString& text) {
             QStandardItemModel model;
             auto* item = new QStandardItem(QStringLiteral("Болт"));
             item->setToolTip(text);
             model.appendRow(item);
             QTreeView view;
             view.setModel(&model);
             view.resize(300, 200);
             const QRect row = view.visualRect(model.index(0, 0));
             return ToolTipAt(*view.viewport(), row.center());
         }},
    };
}

QString DataAddress(const QByteArray& bytes, const char* mime) {
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(mime), QString::fromLatin1(bytes.toBase64()));
}

class TextPicturesTest : public ::testing::TestWithParam<suite::testing::DamagedPicture> {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
};

// A name or a description that names a damaged picture (an object named <img src="...">), shown as a tooltip,
// decodes nothing: the text shows as written, within 64 MiB, whether the picture is named by its bytes or its
// file.
TEST_P(TextPicturesTest, TooltipsNamingPicturesShowTheTextAsWritten) {
    const suite::testing::DamagedPicture& picture = GetParam();
    QTemporaryDir folder;
    const QString file = suite::testing::WriteDamagedPicture(folder.path(), picture);
    ASSERT_FALSE(file.isEmpty());
    const QString addresses[] = {DataAddress(picture.bytes, picture.mime), file,
                                 QUrl::fromLocalFile(file).toString()};
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        for (const Road& road : Roads()) {
            SCOPED_TRACE(road.name);
            suite::testing::SoilFreeMemory();
            const suite::testing::PeakMemory peak;
            const QString text = QStringLiteral("<img src=\"%1\">").arg(address);
            const Tip tip = road.shown(text);
            EXPECT_GT(tip.width, 0);
            EXPECT_EQ(tip.text, AsWritten(text));
            EXPECT_LT(peak.GrownMiB(), 64);
        }
    }
}

// A text shown by a label, as the windows show catalogs' names, files' names and servers' answers: the label that
// shows it, once its window is shown and painted.
struct LabelRoad {
    const char* name;
    std::function<const QLabel*(QWidget& window, const QString& text)> shown;
};

std::vector<LabelRoad> LabelRoads() {
    return {
        {"a window's label",
         [](QWidget& window, const QString& text) {
             auto* label = new QLabel(text);
             (new QVBoxLayout(&window))->addWidget(label);
             return label;
         }},
        {"a status line",
         [](QWidget& window, const QString& text) {
             auto* bar = new QStatusBar;
             (new QVBoxLayout(&window))->addWidget(bar);
             auto* label = new QLabel;
             bar->addWidget(label, 1);
             label->setText(text);
             return label;
         }},
        {"a message box",
         [](QWidget& window, const QString& text) {
             auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Материалы"), text, QMessageBox::Ok);
             box->setWindowFlags(Qt::Widget);
             (new QVBoxLayout(&window))->addWidget(box);
             return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
         }},
        {"an input dialog's prompt",
         [](QWidget& window, const QString& text) {
             auto* dialog = new QInputDialog;
             dialog->setWindowFlags(Qt::Widget);
             dialog->setLabelText(text);
             (new QVBoxLayout(&window))->addWidget(dialog);
             return dialog->findChild<QLabel*>();
         }},
    };
}

// A name that names a damaged picture (an object named <img src="...">), shown by a label of a window, a status
// line, a message box or a dialog of Qt's, decodes nothing: the label shows the text as written, within 64 MiB,
// whether the picture is named by its bytes or its file.
TEST_P(TextPicturesTest, LabelsNamingPicturesShowTheTextAsWritten) {
    const suite::testing::DamagedPicture& picture = GetParam();
    QTemporaryDir folder;
    const QString file = suite::testing::WriteDamagedPicture(folder.path(), picture, QStringLiteral(".mng"));
    ASSERT_FALSE(file.isEmpty());
    const QString addresses[] = {DataAddress(picture.bytes, picture.mime), file,
                                 QUrl::fromLocalFile(file).toString()};
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.left(80).toStdString());
        for (const LabelRoad& road : LabelRoads()) {
            SCOPED_TRACE(road.name);
            suite::testing::SoilFreeMemory();
            const suite::testing::PeakMemory peak;
            const QString text = QStringLiteral("Болт <img src=\"%1\">").arg(address);
            QWidget window;
            const QLabel* label = road.shown(window, text);
            ASSERT_NE(label, nullptr);
            window.show();
            (void)window.grab();
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), text);
            EXPECT_LT(peak.GrownMiB(), 64);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Damaged, TextPicturesTest, ::testing::ValuesIn(suite::testing::DamagedPictures()),
                         suite::testing::NameOf<&suite::testing::DamagedPicture::name>());

// A picture of a format the guard does not read (a portable bitmap 600 pixels wide, which Qt's own loader reads)
// named in a tooltip decodes nothing, by its bytes or its file; a text that looks like no HTML is shown as before.
TEST(TextPicturesGoodTest, TooltipsShowTheirTextsAsWritten) {
    EnsureApplication();
    QImage source(600, 20, QImage::Format_Mono);
    source.fill(0);
    QByteArray pbm;
    QBuffer out(&pbm);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&out, "pbm"));
    QTemporaryDir folder;
    QFile pbmFile(folder.filePath(QStringLiteral("wide.pbm")));
    ASSERT_TRUE(pbmFile.open(QIODevice::WriteOnly) && pbmFile.write(pbm) == pbm.size());
    pbmFile.close();
    const QString texts[] = {
        QStringLiteral("Болт<img src=\"%1\">").arg(DataAddress(pbm, "image/x-portable-bitmap")),
        QStringLiteral("<img src=\"%1\">").arg(pbmFile.fileName()),
        QStringLiteral("Болт М12 <10 мм>"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(80).toStdString());
        for (const Road& road : Roads()) {
            SCOPED_TRACE(road.name);
            const Tip tip = road.shown(text);
            EXPECT_EQ(tip.text, AsWritten(text));
            if (!text.contains(QLatin1String("data:"))) {
                EXPECT_LT(tip.width, 600) << "no picture";
            }
        }
    }
}

// A label the program makes rich text on purpose (its own markup around outside text it escapes) stays rich.
TEST(TextPicturesGoodTest, ALabelMadeRichOnPurposeStaysRich) {
    EnsureApplication();
    QWidget window;
    auto* label = new QLabel(&window);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<b>%1</b>").arg(QStringLiteral("Болт <М12>").toHtmlEscaped()));
    window.show();
    EXPECT_EQ(label->textFormat(), Qt::RichText);
}

}  // namespace
