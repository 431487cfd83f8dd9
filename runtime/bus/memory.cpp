// The single instances of the console's memories and hardware record. They
// live for the whole process; zero-initialised at load.
#include "runtime/bus/memory.h"

#include "runtime/bus/machine_record.h"

WorkRam g_work_ram;
RomImage g_rom;
MachineRecord g_machine;
