// The floor under a render's start-up: a Qt Widgets program that only makes
// its application on the offscreen platform and exits. A render drives the
// real window, so it can start no faster than this. Timed by
// bench/render-vs-others.sh.
#include <QApplication>

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return 0;
}
