// The editor's executable: everything lives in COrvaneApp.
#include "ui/qt/orvane_app.h"

int main(int argc, char** argv) {
  return orvane::ui::COrvaneApp::Run(argc, argv);
}
