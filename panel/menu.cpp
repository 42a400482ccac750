/*
 * Builds the window's menu bar and opens what its entries lead to. AddMenuBar creates a
 * PanelMaker, a child of the window that keeps the device, the presets folder and the rate until
 * the Signals panel is first asked for. OpenSignalsPanel finds that maker again by its object
 * name, so AddMenuBar has to run before it. The maker holds on to one panel, joins it to the
 * window so that starting one's sound stops the other's, and closes it when the window hides.
 * Help's three entries share one modal text box.
 */
#include "panel/menu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

#include "panel/fquorvox.h"
#include "panel/licence_text.h"
#include "panel/save_sound.h"
#include "panel/signals/signals_panel.h"

namespace {


// Beside the window where the screen has room, so that the classic panel
// stays in sight (a window manager would centre it over its parent).
void PlaceBeside(QWidget& panel, const QWidget& window)
{
  // Without a visible window there is no frame to stand beside, so the position is left to the
  // window manager.
  if (!window.isVisible() || !window.screen())
    return;
  const QRect screen = window.screen()->availableGeometry();
  const QRect w = window.frameGeometry();
  const QSize size = panel.sizeHint();
  constexpr int kGap = 8;
  // QRect::right() is the last pixel inside, hence the + 1 on both sides. On a screen 1920 wide, a
  // frame from 100 to 899 leaves 1920 - 908 = 1012 on the right and 100 - 8 = 92 on the left, so a
  // panel 600 wide goes to x = 908.
  const int right = screen.right() + 1 - (w.right() + 1 + kGap);
  const int left = w.left() - kGap - screen.left();
  int x = 0;
  if (size.width() <= right)
    x = w.right() + 1 + kGap;
  else if (size.width() <= left)
    x = w.left() - kGap - size.width();
  else  // against the screen's edge on the roomier side, over as little of the window as can be
    x = right >= left ? screen.right() + 1 - size.width() : screen.left();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. With a panel 1200 high on a screen 1080 high the bound would be -120; it becomes
  // the screen's top, so the title stays reachable.
  panel.move(x, std::clamp(w.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
}

// Holds what the Signals panel needs until it is first opened.
class PanelMaker final : public QObject {
public:
  // The window owns the maker as its QObject parent. The device is held by reference and must
  // outlive the maker.
  PanelMaker(TfQuorvox& window, WaveOut& device, std::string presets, std::function<unsigned()> own_rate)
      : QObject(&window), window_(window), device_(device), presets_(std::move(presets)), own_rate_(std::move(own_rate))
  {
    // MakerOf searches for this very name; the two strings must stay the same.
    setObjectName(QStringLiteral("SignalsPanelMaker"));
    window.installEventFilter(this);
  }
  // Makes the panel on the first call and brings the same one forward on later calls, so its
  // settings and its place on the screen survive being closed.
  SignalsPanel* Open()
  {
    if (!panel_) {
      // The pointer is never reset, so closing the panel may hide it but must not delete it.
      panel_ = new SignalsPanel(device_, presets_, &window_, own_rate_);
      // One sound at a time: starting either panel's stops the other's.
      connect(panel_, &SignalsPanel::Sounding, this, [this] { window_.Controls().StopOutput(); });
      // Qt emits pressed before clicked, so the panel falls silent before a click on the button is
      // handled.
      connect(window_.btnStart, &QPushButton::pressed, panel_, &SignalsPanel::StopSound);
      PlaceBeside(*panel_, window_);
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    return panel_;
  }
  // Null until Open has run; asking does not make the panel.
  SignalsPanel* Panel() const { return panel_; }

protected:
  // The panel goes with the window.
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    // Returning false afterwards lets the window handle its own events as usual.
    if (watched == &window_ && event->type() == QEvent::Hide && panel_)
      panel_->close();
    return false;
  }

private:
  TfQuorvox& window_;
  WaveOut& device_;
  std::string presets_;
  std::function<unsigned()> own_rate_;
  SignalsPanel* panel_ = nullptr;
};

// Null when AddMenuBar has not been run for this window.
PanelMaker* MakerOf(TfQuorvox& window) { return window.findChild<PanelMaker*>(QStringLiteral("SignalsPanelMaker")); }

// Blocks in exec() until the box is closed. The box lives on the stack and deletes its children,
// so nothing is left to free.
void ShowText(QWidget* parent, const QString& title, const QString& text)
{
  QDialog box(parent);
  box.setWindowTitle(title);
  auto* browser = new QTextBrowser(&box);
  // Plain text, so that angle brackets or ampersands in the manual or the licence show as they
  // are.
  browser->setPlainText(text);
  browser->setAccessibleName(title);
  browser->setMinimumSize(560, 420);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
  // The Close button has the reject role, so it is rejected, not accepted, that ends the box.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(browser);
  layout->addWidget(buttons);
  box.exec();
}

}  // namespace

// Written by hand rather than gathered from the actions: a shortcut changed in AddMenuBar has to
// be changed here too.
QString ShortcutsText()
{
  return QStringLiteral(
      "The window\n"
      "  Alt+S        Start or stop\n"
      "  Alt+X        Exit\n"
      "  Page Up, Page Down   nudge the manual frequency\n"
      "  Tab, Shift+Tab       next or previous control\n"
      "  Alt+F, Alt+G, Alt+H  the File, Signals and Help menus\n"
      "  Ctrl+Shift+S Save sound as...: the sound of the window in front\n"
      "  Ctrl+G       the Signals panel\n"
      "  F1           the manual\n"
      "  Ctrl+Q       Quit\n"
      "\n"
      "The Signals panel\n"
      "  Alt+S signal, Alt+G length, Alt+L level, Alt+A fade, Alt+O outputs,\n"
      "  Alt+T rate, Alt+M format; each setting of the signal by its underlined letter\n"
      "  Tab to each speaker, Space to switch it on or off\n"
      "  Alt+R Start or Stop (Alt+P while playing), Alt+V Save sound as...\n"
      "  Alt+E the preset's name\n");
}

QString AboutText()
{
  // The two-argument arg() fills both places in one pass, so a "%1" inside the licence text would
  // not be replaced.
  return QStringLiteral("Quorvox %1\n\nA generator of audio test signals.\n\n%2")
      .arg(QStringLiteral(QUORVOX_VERSION), QString::fromUtf8(kLicenceText));
}

SignalsPanel* OpenSignalsPanel(TfQuorvox& window)
{
  PanelMaker* maker = MakerOf(window);
  return maker ? maker->Open() : nullptr;
}

// Call it once per window, after pnlMain exists: a second call would move the panel down and grow
// the window again.
QMenuBar* AddMenuBar(TfQuorvox& window, WaveOut& device, const std::string& presets, std::string manual_text,
                     std::function<unsigned()> own_rate)
{
  // The menu's handlers keep this raw pointer; it stays valid because the maker and the
  // connections both go with the window.
  auto* maker = new PanelMaker(window, device, presets, std::move(own_rate));
  auto* bar = new QMenuBar(&window);
  bar->setObjectName(QStringLiteral("menuBar"));

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  QAction* save = file->addAction(QStringLiteral("&Save sound as..."));
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  // The sound of the window in front: the Signals panel's from it or its
  // speaker check (the shortcut), else the classic panel's.
  save->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(save, &QAction::triggered, &window, [maker, &window] {
    // Asks for the panel without making one: before it is first opened, the classic sound is
    // saved.
    SignalsPanel* panel = maker->Panel();
    QWidget* front = QApplication::activeWindow();
    if (panel && front && (front == panel || panel->isAncestorOf(front)))
      panel->AskAndSaveSound();
    else
      AskAndSaveClassicSound(window);
  });
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("&Quit"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QObject::connect(quit, &QAction::triggered, &window, [&window] { window.btnExitClick(&window); });

  QMenu* panel = bar->addMenu(QStringLiteral("Si&gnals"));
  QAction* open = panel->addAction(QStringLiteral("&Signals panel..."));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  QObject::connect(open, &QAction::triggered, &window, [maker] { maker->Open(); });

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  QAction* manual = help->addAction(QStringLiteral("&Manual"));
  manual->setShortcut(QKeySequence(Qt::Key_F1));
  // The text is converted once, here, and the handler keeps its own copy, so the caller's string
  // need not live on.
  QObject::connect(manual, &QAction::triggered, &window, [&window, text = QString::fromStdString(manual_text)] {
    ShowText(&window, QStringLiteral("Quorvox manual"), text);
  });
  QAction* keys = help->addAction(QStringLiteral("&Keyboard shortcuts"));
  QObject::connect(keys, &QAction::triggered, &window,
                   [&window] { ShowText(&window, QStringLiteral("Keyboard shortcuts"), ShortcutsText()); });
  QAction* about = help->addAction(QStringLiteral("&About Quorvox"));
  QObject::connect(about, &QAction::triggered, &window,
                   [&window] { ShowText(&window, QStringLiteral("About Quorvox"), AboutText()); });
  // Shortcuts work while the bar is closed.
  window.addActions({save, quit, open, manual});

  // The classic panel keeps its size and everything in it; the window grows
  // above it by the bar's height.
  const int height = bar->sizeHint().height();
  // The bar is placed by hand, and its height is read after the menus are in, since the hint
  // depends on them. With a hint of 24, a window of 600 by 400 becomes 600 by 424 and a panel at y
  // = 0 moves to y = 24.
  bar->setGeometry(0, 0, window.width(), height);
  window.pnlMain->move(window.pnlMain->x(), window.pnlMain->y() + height);
  window.setFixedSize(window.width(), window.height() + height);
  return bar;
}
