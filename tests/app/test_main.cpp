// Test entry for everything that needs Qt: widgets run on the offscreen
// platform unless the caller chose another.
#include <QApplication>

#include <gtest/gtest.h>

#include "devices/sound_module.h"

int main(int argc, char** argv)
{
#ifdef QUORVOX_SOUND_MODULE
  UseSoundModuleAt(QUORVOX_SOUND_MODULE);
#endif
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvox"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
