/*
 * Each getter keeps one guarded static pointer, and Shared builds the style behind it on first
 * use.
 */
#include "controls/classicstyle.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

class ClassicIndicators final : public QProxyStyle {
public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
  {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return 13;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
      return 3;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

QStyle* Shared(QPointer<QStyle>& style, QStyle* (*make)())
{
  // The guarded pointer turns null when the application deletes its child style, so a later
  // application object gets a fresh style, not a dangling one.
  if (!style) {
    style = make();
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

QStyle* ClassicIndicatorStyle()
{
  static QPointer<QStyle> style;
  return Shared(style, [] () -> QStyle* { return new ClassicIndicators; });
}

QStyle* ClassicGroupBoxStyle()
{
  static QPointer<QStyle> style;
  return Shared(style, [] () -> QStyle* {
    QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"));
    // create gives null where that style is unavailable; the plain proxy keeps setParent from
    // being called on null.
    return windows ? windows : new QProxyStyle;
  });
}
