/* The seventeen host runtime functions, as one list:
 * DZ_HOST_FUNCTION(result, name, (parameters), (arguments)), in the order the
 * library binds them (a row of the binding table each). The arguments are the
 * parameters' names, for an expansion that passes a call on.
 * HostHandle and HostPath come from dazirazi.h or qxrt.h. Define
 * DZ_HOST_FUNCTION before including, and undefine it after. */
DZ_HOST_FUNCTION(void *, MmAllocPtrZero, (size_t size), (size))
DZ_HOST_FUNCTION(int32_t, MmFreeHdl, (HostHandle h), (h))
DZ_HOST_FUNCTION(int32_t, SyLockEnter, (uint64_t mutex), (mutex))
DZ_HOST_FUNCTION(int32_t, MmGrowHdlZero, (HostHandle h, size_t size), (h, size))
DZ_HOST_FUNCTION(int32_t, SyLockLeave, (uint64_t mutex), (mutex))
DZ_HOST_FUNCTION(int32_t, PtBlank, (HostPath p), (p))
DZ_HOST_FUNCTION(HostHandle, PtAsNative, (HostPath p), (p))
DZ_HOST_FUNCTION(int32_t, PtValid, (HostPath p), (p))
DZ_HOST_FUNCTION(HostHandle, MmAllocHdlZero, (size_t size), (size))
DZ_HOST_FUNCTION(int32_t, MmResizeHdl, (HostHandle h, size_t size), (h, size))
DZ_HOST_FUNCTION(HostHandle, MmAllocHdl, (size_t size), (size))
DZ_HOST_FUNCTION(int32_t, TxCountBytes, (const char *text), (text))
DZ_HOST_FUNCTION(size_t, MmHdlBytes, (HostHandle h), (h))
DZ_HOST_FUNCTION(int32_t, TxFillCounted, (HostHandle *var, int32_t count, const char *bytes), (var, count, bytes))
DZ_HOST_FUNCTION(int32_t, MmCopyBytes, (const void *src, void *dst, size_t size), (src, dst, size))
DZ_HOST_FUNCTION(int32_t, SyLockMake, (uint64_t *var, const char *name), (var, name))
DZ_HOST_FUNCTION(int32_t, SyLockDrop, (uint64_t mutex), (mutex))
