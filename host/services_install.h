// Fills g_host_services with the subsystems built into the runner. Called
// once by the executable's main before host_main; tests that run host_main
// install their own stand-ins instead (or call this).
#pragma once

void install_host_services();
