#include "app/shell/app_context.h"
#include "app/shell/spindora_f.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Spindora");
  TAppContext context;
  TSpindoraF window(context);
  window.show();
  return QApplication::exec();
}
