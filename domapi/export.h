// Marks a function as part of the library's exported C interface. Everything
// else is hidden; the linker version script in exports/ has the final say.
#pragma once

#define DZ_EXPORT extern "C" __attribute__((visibility("default")))
