// SPDX-License-Identifier: BSL-1.0
// The module's load configuration. Its exception-handler table tells the system
// which handlers in the image are genuine (SafeSEH); without it the linker marks
// an x86 image as having no handlers at all, and the system refuses every one.
// No security cookie: the module is built without stack cookies.

extern "C" {

// Built by the linker from the handlers that each object file declares safe; the
// address of the count is the count. The linker's names:
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern const void* const __safe_se_handler_table[];
extern const unsigned char __safe_se_handler_count;
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// The system's IMAGE_LOAD_CONFIG_DIRECTORY32, up to the handler table.
struct load_config_directory {
    unsigned int Size;
    unsigned int TimeDateStamp;
    unsigned short MajorVersion;
    unsigned short MinorVersion;
    unsigned int GlobalFlagsClear;
    unsigned int GlobalFlagsSet;
    unsigned int CriticalSectionDefaultTimeout;
    unsigned int DeCommitFreeBlockThreshold;
    unsigned int DeCommitTotalFreeThreshold;
    const void* LockPrefixTable;
    unsigned int MaximumAllocationSize;
    unsigned int VirtualMemoryThreshold;
    unsigned int ProcessHeapFlags;
    unsigned int ProcessAffinityMask;
    unsigned short CSDVersion;
    unsigned short DependentLoadFlags;
    const void* EditList;
    const void* SecurityCookie;
    const void* const* SEHandlerTable;
    const void* SEHandlerCount;
};
static_assert(sizeof(load_config_directory) == 72, "the x86 load configuration to SEHandlerCount");

// The linker finds it by this name and points the image's directory entry at it.
extern const load_config_directory _load_config_used = {
    .Size = sizeof(load_config_directory),
    .SEHandlerTable = __safe_se_handler_table,
    .SEHandlerCount = &__safe_se_handler_count,
};
}
