// What the C runtime would otherwise give each module: the vtable that every
// type descriptor names, the floating-point marker, and the load configuration
// that tells the system which exception handlers in the image are genuine
// (without it the linker marks the image as having none). Compiled without
// run-time type information, which would clash with the type_info defined here.

class type_info {
public:
    virtual ~type_info();
};
type_info::~type_info() {}

inline void* operator new(unsigned int, void* where) noexcept { return where; }

// Constructing one makes the compiler emit the vtable in this module.
void support_emit_type_info_vtable(void* where) { ::new (where) type_info(); }

extern "C" {
int _fltused = 0;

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
