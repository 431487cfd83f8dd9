// The runner's executable: everything lives in the host library.
#include "host/app.h"

int main(int argc, char** argv) { return host_main(argc, argv); }
