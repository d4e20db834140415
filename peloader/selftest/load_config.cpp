// SPDX-License-Identifier: BSL-1.0
// The load configuration that tells the system which exception handlers in
// the image are genuine. Without it the linker marks the image as having no
// handlers at all, and the system refuses every one of them.

extern "C" {
// Built by the linker from the handlers each object file declares safe.
extern const void* const __safe_se_handler_table[];
extern const unsigned char __safe_se_handler_count; // its address is the count

struct load_config_directory {
    unsigned int size;
    unsigned int unused[14];
    unsigned int security_cookie;
    const void* const* se_handler_table;
    const void* se_handler_count;
};

extern const load_config_directory _load_config_used = {
    sizeof(load_config_directory), {}, 0, __safe_se_handler_table, &__safe_se_handler_count};
}
