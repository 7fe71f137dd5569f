#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvik 2.50");
    QMainWindow window;
    window.setWindowTitle("Tarvik 2.50");
    window.setMinimumSize(540, 400);
    window.resize(640, 480);
    window.show();
    return app.exec();
}
