#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("Vocarta");
    w.resize(800, 538);
    w.show();
    return app.exec();
}
