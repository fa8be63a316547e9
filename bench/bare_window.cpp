// The yardstick for seqstudio's start-up: a bare QMainWindow that reports,
// as `seqstudio --report-startup-time` does, when it was first shown, then
// quits. With --with-text it carries one menu and one label, so that it
// pays for the fonts as every real window does. bench/startup_bench.py runs
// them side by side.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(377, 400);
    if (argc > 1 && std::strcmp(argv[1], "--with-text") == 0) {
        window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"));
        window.setCentralWidget(new QLabel(QStringLiteral("RENV1")));
    }
    window.show();
    std::printf("first window shown: %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
    std::fflush(stdout);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
