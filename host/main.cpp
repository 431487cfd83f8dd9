// The runner's executable: everything lives in the host library.
#include "host/app.h"
#include "host/services_install.h"

int main(int argc, char** argv) {
  install_host_services();
  return host_main(argc, argv);
}
