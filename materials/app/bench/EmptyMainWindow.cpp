// An empty main window of Qt, built as the program is: what a start of a Qt program to its first window costs on
// this machine, the baseline of the program's start.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Пустое главное окно"));
    window.resize(1024, 768);
    window.show();
    return application.exec();
}
