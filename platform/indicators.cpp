/*
 * Wraps the application's style in a proxy that answers six size queries itself and passes the
 * rest on.
 */
#include "platform/indicators.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>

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

}  // namespace

QStyle* ClassicIndicatorStyle()
{
  // Turns null when the application deletes its child style, so a call under a new application
  // makes a fresh one instead of returning a dangling pointer.
  static QPointer<QStyle> style;
  if (!style) {
    style = new ClassicIndicators;
    style->setParent(qApp);
  }
  return style;
}
