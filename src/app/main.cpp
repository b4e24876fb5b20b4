/*
 * Starts the Qt application, shows one empty titled window and returns the event loop's exit code.
 */
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Varnel"));
    window.setMinimumSize(960, 640);
    window.show();
    return application.exec();
}
