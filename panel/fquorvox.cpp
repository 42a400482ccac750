#include "panel/fquorvox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "panel/sample_path.h"

TfQuorvox::TfQuorvox(QuorvoxPlatform platform, QWidget* parent)
    : QWidget(parent),
      platform_(platform),
      path_(std::make_unique<SamplePath>(platform.memory, platform.waveOut, static_cast<GeneratorView&>(*this),
                                         platform.sample_thread ? SamplePath::Thread::own
                                                                : SamplePath::Thread::window)),
      generator_(&path_->generator()),
      model_(std::make_unique<ControlsModel>(
          static_cast<ControlsView&>(*this),
          [path = path_.get()](Order order) { path->Run(std::move(order)); },
          *generator_))
{
  readings_clock_ = new QTimer(this);
  readings_clock_->setSingleShot(true);
  readings_clock_->setTimerType(Qt::PreciseTimer);
  connect(readings_clock_, &QTimer::timeout, this, [this] { ShowHeardReadings(); });
  CreateControls();
  NameControls();
  FormCreate(this);
}

TfQuorvox::~TfQuorvox()
{
  FormDestroy(this);
  path_.reset();  // its last reports reach a whole window
}

void TfQuorvox::SeedNoise(std::uint64_t seed) { model_->SeedNoise(seed); }

std::string TfQuorvox::SamplePriorityNote() const { return path_->PriorityNote(); }

void TfQuorvox::closeEvent(QCloseEvent* event)
{
  bool canClose = true;
  FormCloseQuery(this, canClose);
  if (canClose)
    event->accept();
  else
    event->ignore();
}

// Centred on the screen when first shown; later shows keep the place the
// window was moved to. The show event comes before the window is mapped.
void TfQuorvox::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  if (testAttribute(Qt::WA_Moved) || !screen())
    return;
  const QRect s = screen()->geometry();
  const QRect f = frameGeometry();
  move(s.x() + (s.width() - f.width()) / 2, s.y() + (s.height() - f.height()) / 2);
}
