// screenshot: saves what an X display shows as a PNG, for looking at the windows under Xvfb.
//   screenshot OUT.png    (the display comes from DISPLAY)

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot OUT.png\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "screenshot: cannot grab the screen or write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
