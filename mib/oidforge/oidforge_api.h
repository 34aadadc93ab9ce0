// Marks the functions that liboidforge.so exports by their plain C names; everything else in
// the library stays hidden.
#pragma once

#define OIDFORGE_API extern "C" __attribute__((visibility("default")))
