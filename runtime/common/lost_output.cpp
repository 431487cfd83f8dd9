/*
 * ORs each noted loss bit into one process-wide word until cleared.
 */
#include "runtime/common/lost_output.h"

namespace {

unsigned g_lost = 0;

}  // namespace

void lost_output_note(LostOutput kind) { g_lost |= unsigned(kind); }

unsigned lost_outputs() { return g_lost; }

void lost_outputs_clear() { g_lost = 0; }
