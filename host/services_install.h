// Fills the host's hook table (host/services.h) with this build's
// subsystems. Called once by the program's main before host_main; whole-
// program tests call host_main directly and may install fakes instead.
#pragma once

void install_host_services();
