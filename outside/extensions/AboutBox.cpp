// The About box of the materials program: its name, its version, the Qt it runs on and its licence line, over the
// window whose handle the caller passes. The entry point never lets an exception out.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

namespace {

QString FromWide(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int exRunAboutDlg(void* /*instance*/, quintptr parentWindow,
                                                                    quint32 /*language*/,
                                                                    const char16_t* /*bitmapName*/,
                                                                    const char16_t* credits) {
    try {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
        QWidget* parent = parentWindow ? QWidget::find(WId(parentWindow)) : nullptr;
        QDialog box(parent);
        box.setWindowTitle(QStringLiteral("О программе"));
        // Wide enough for the title the window manager shows ("О программе — Велмира") beside its buttons.
        box.setMinimumWidth(360);
        auto* layout = new QVBoxLayout(&box);
        // The program's name as its main window shows it ("Библиотека Велмира"); the display name the program
        // gives its boxes is the short one.
        QString name = parent ? parent->window()->windowTitle() : QString();
        if (name.isEmpty()) name = QGuiApplication::applicationDisplayName();
        if (name.isEmpty()) name = FromWide(credits);
        // A window's title is outside text: shown as written, in bold by the font rather than by markup.
        auto* title = new QLabel(name, &box);
        title->setObjectName(QStringLiteral("lbName"));
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
        const QString version = QCoreApplication::applicationVersion();
        auto* details = new QLabel(QStringLiteral("Версия %1\nQt %2\nВсе права защищены.")
                                       .arg(version.isEmpty() ? QStringLiteral("—") : version,
                                            QString::fromLatin1(qVersion())),
                                   &box);
        details->setObjectName(QStringLiteral("lbDetails"));
        details->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(details);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
        layout->addWidget(buttons);
        return box.exec();
    } catch (...) {
        return 0;
    }
}
