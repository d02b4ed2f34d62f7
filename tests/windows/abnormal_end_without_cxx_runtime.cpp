// The abnormal-end probe's ends through the C++ runtime where it links none
// (ARM64, for which Debian has no libstdc++): there are none.

#include "abnormal_end_cxx_runtime.h"

void EndThroughCxxRuntime(const wchar_t * /*how*/) {}
