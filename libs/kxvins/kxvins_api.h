// libKxvIns.so as its callers see it: the trap viewer's uninstall hooks and its login writer.
#pragma once

#include <cstdint>

#define CVD_KXVINS_API extern "C" __attribute__((visibility("default")))

// Before the viewer's files go: removes its work files, the shared help files and the data
// source cvddb when no other product uses them, and its folder when empty. Returns 0.
CVD_KXVINS_API std::int32_t UninstInitialize(void* owner, std::int32_t, std::int32_t);
// After: removes the console's menu shortcuts unless the trap manager stays. Returns 0.
CVD_KXVINS_API std::int32_t UninstUnInitialize(std::int32_t, std::int32_t, std::int32_t);
// As SaveUserInfo of libKxsIns.so: 0 done, 1 no data source, 2 statement failed, 3 refused.
CVD_KXVINS_API std::int32_t SaveUserInfo(const char* userName, const char* password);
