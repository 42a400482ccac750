#include "controls/accessible.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include <mutex>

#include "controls/label.h"
#include "controls/trackbar.h"

namespace {

class TrackBarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit TrackBarAccessible(TTrackBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override
  {
    if (type == QAccessible::ValueInterface)
      return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override
  {
    // Qt's bridge to the Linux screen readers carries only the number as
    // the value, so the shown text goes in the description as well.
    if (t == QAccessible::Value || t == QAccessible::Description)
      return Bar()->ValueText();
    return QAccessibleWidget::text(t);
  }

  QVariant currentValue() const override { return Bar()->value(); }
  void setCurrentValue(const QVariant& value) override { Bar()->setValue(value.toInt()); }
  QVariant maximumValue() const override { return Bar()->maximum(); }
  QVariant minimumValue() const override { return Bar()->minimum(); }
  QVariant minimumStepSize() const override { return Bar()->singleStep(); }

private:
  TTrackBar* Bar() const { return static_cast<TTrackBar*>(widget()); }
};

class LabelAccessible final : public QAccessibleWidget {
public:
  explicit LabelAccessible(TLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override
  {
    if (t == QAccessible::Name)
      return static_cast<TLabel*>(widget())->SpokenText();
    return QAccessibleWidget::text(t);
  }

  // Enabled or not by its own state, as it is drawn: a reading inside a
  // group that is locked while output runs is still current.
  QAccessible::State state() const override
  {
    QAccessible::State s = QAccessibleWidget::state();
    s.disabled = widget()->testAttribute(Qt::WA_ForceDisabled);
    return s;
  }
};

QAccessibleInterface* Factory(const QString& /*class_name*/, QObject* object)
{
  if (auto* bar = qobject_cast<TTrackBar*>(object))
    return new TrackBarAccessible(bar);
  if (auto* label = qobject_cast<TLabel*>(object))
    return new LabelAccessible(label);
  return nullptr;
}

}  // namespace

void InstallAccessibleControls()
{
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(Factory); });
}
