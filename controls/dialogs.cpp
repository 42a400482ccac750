#include "controls/dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& text)
{
  // Texts carry Windows line breaks (\r, \r\n); the box wants \n.
  QString shown = text;
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(icon, QCoreApplication::applicationName(), shown, QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  // A screen reader reads the box whole as it opens: its title as the name,
  // its text as the description, and the icon by what it means.
  box.setAccessibleName(box.windowTitle());
  box.setAccessibleDescription(shown);
  if (auto* iconLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
    iconLabel->setAccessibleName(icon == QMessageBox::Warning ? QStringLiteral("Warning") : QString());
  box.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    box.move(r.center() - box.rect().center());
  }
  box.exec();
}

}  // namespace

void QtDialogs::ShowMessage(const QString& text)
{
  ShowBox(QMessageBox::NoIcon, text);
}

void QtDialogs::ShowWarning(const QString& text)
{
  ShowBox(QMessageBox::Warning, text);
}
