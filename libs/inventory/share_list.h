// The share iterator of cvdGetSystemShareList.
#pragma once

#include "libs/inventory/cvd_util.h"
#include "platform/netbrowse/network_browser.h"

namespace cvd::inventory {

// The first step: enumerates the shares of `server` (null or "": this computer) into a
// buffer of the library's own in *buffer, with their number in *count and 1 in *index.
// False, with *buffer left null, when there are none or the computer cannot be asked.
bool EnumerateShares(const netbrowse::NetworkBrowser& browser, const char* server, void** buffer,
                     int* count, int* index);

// Every step: copies share number *index (from 1) into `out` and moves on. At the end it
// frees the buffer, makes *buffer null and returns false.
bool NextShare(void** buffer, const int* count, int* index, ShareEntry* out);

}  // namespace cvd::inventory
