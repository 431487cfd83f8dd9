// Fills the host's service table (host/services.h) with the subsystems that
// are built into this program. The executable calls it once, before
// host_main; tests that run host_main install only what they need.
#pragma once

void install_host_services();
