// The runner's executable: everything lives in the host library.
#include "host/app.h"
#include "host/services_install.h"
#include "runtime/common/std_fds.h"

int main(int argc, char** argv) {
  std_fds_hold();  // before anything is opened
  install_host_services();
  return host_main(argc, argv);
}
