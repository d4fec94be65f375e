#include <QApplication>

#include "localert/localert.h"

int main(int argc, char** argv) {
  CLocalertApp reminder;
  // A fitting locale ends before any window system is touched.
  if (reminder.check().fits()) return 0;
  QApplication application(argc, argv);
  return reminder.InitInstance();
}
