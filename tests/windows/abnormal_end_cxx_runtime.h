#pragma once

// Ends the process through the C++ runtime in the way how names, "terminate"
// (std::terminate) or "pure-virtual-call", where the abnormal-end probe links
// one; returns for any other way, and always where it links none.
void EndThroughCxxRuntime(const wchar_t *how);
