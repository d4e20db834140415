// SPDX-License-Identifier: BSL-1.0
#include "eh.h"

#include "harness.h"
#include "image.h"
#include "thread.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace pel::eh {

namespace {

using handler_fn = int (*)(exception_record*, registration*, void*, void*);
using destructor_fn = void(__attribute__((thiscall)) *)(void*);
using copy_fn = void(__attribute__((thiscall)) *)(void*, const void*);
using copy_with_vbase_fn = void(__attribute__((thiscall)) *)(void*, const void*, int);
using what_fn = const char*(__attribute__((thiscall)) *)(const void*);

// Handlers take a context record; the frame handlers here never read it.
struct context_record {
    unsigned char bytes[716];
};

// What the prologue of a function with handlers lays out below its saved EBP,
// around the registration node it links in: the stack pointer the function's
// body runs with (continuations reload it), the node, and the state, which
// names the entry of the function's tables that the code being run lies in.
// The function's frame pointer, and so its funclets' EBP, is just above.
struct eh_frame {
    std::uint32_t saved_esp;
    registration node;
    int state;
};
static_assert(offsetof(eh_frame, saved_esp) == 0 && offsetof(eh_frame, node) == 4 &&
              offsetof(eh_frame, state) == 12 && sizeof(eh_frame) == 16);

// The frame around a node that the handler of such a function was called with.
eh_frame& frame_of(registration* node) {
    return *reinterpret_cast<eh_frame*>(reinterpret_cast<unsigned char*>(node) -
                                        offsetof(eh_frame, node));
}
void* frame_pointer_of(registration* node) { return &frame_of(node) + 1; }

// The code alone is not enough, because a plain raise can carry it too. The three parameters are
// read as magic, object and type information, so object_of and info_of have a meaning only after
// this returns true.
bool is_cxx(const exception_record& r) {
    return r.code == cxx_exception_code && r.parameter_count >= 3 && r.parameters[0] >= cxx_magic &&
           r.parameters[0] <= cxx_magic + 2;
}
void* object_of(const exception_record& r) { return reinterpret_cast<void*>(r.parameters[1]); }
const throw_info* info_of(const exception_record& r) {
    return reinterpret_cast<const throw_info*>(r.parameters[2]);
}

// Checks a node as the system does before calling its handler: on this
// thread's stack, above the previous node, and with a handler the module that
// contains it declares safe.
void check_node(const registration* node, const registration* previous) {
    thread_state& t = this_thread();
    auto at = reinterpret_cast<const unsigned char*>(node);
    // Addresses must rise strictly along the chain, as the stack grows downwards and older nodes
    // lie higher. That also stops a node that links to itself or backwards from looping forever.
    if (at < t.stack_low || at + sizeof *node > t.stack_high ||
        (reinterpret_cast<std::uintptr_t>(node) & 3) != 0 ||
        (previous != nullptr && node <= previous))
        abort_case("corrupt exception registration chain at %p", static_cast<const void*>(node));
    module* m = module_containing(node->handler);
    if (m == nullptr)
        return;
    auto rva =
        static_cast<unsigned int>(static_cast<const unsigned char*>(node->handler) - m->base);
    if (m->no_seh)
        abort_case("exception handler %s+0x%x refused: the image says it has no handlers "
                   "(it needs a load configuration with a SafeSEH table)",
                   m->name.c_str(), rva);
    // The table holds offsets from the module base and must be sorted in ascending order for the
    // binary search. A null table skips this test.
    if (m->safe_handlers != nullptr &&
        !std::binary_search(m->safe_handlers, m->safe_handlers + m->safe_handler_count, rva))
        abort_case("exception handler %s+0x%x refused: not in the image's SafeSEH table",
                   m->name.c_str(), rva);
}

int call_handler(registration* node, exception_record& record) {
    context_record context{};
    void* dispatcher = nullptr;
    return reinterpret_cast<handler_fn>(node->handler)(&record, node, &context, &dispatcher);
}

// Without a virtual base table only mdisp counts. With mdisp 0, pdisp 4 and a table entry of 12,
// the table pointer is read at p + 4 and the result is p + 0 + 12 + 4 = p + 16, since the entry is
// relative to the place of that pointer.
void* adjust(void* object, const pmd& where) {
    auto p = static_cast<unsigned char*>(object);
    unsigned char* result = p + where.mdisp;
    if (where.pdisp >= 0) {
        auto vbtable = *reinterpret_cast<unsigned char**>(p + where.pdisp);
        result += *reinterpret_cast<int*>(vbtable + where.vdisp) + where.pdisp;
    }
    return result;
}

bool is_ellipsis(const handler_type& h) { return h.type == nullptr || h.type->name[0] == '\0'; }

// Types from different modules have different descriptors, so the names decide.
bool type_match(const handler_type& h, const catchable_type& c, const throw_info& info) {
    if (is_ellipsis(h))
        return true;
    if (h.type != c.type && std::strcmp(h.type->name, c.type->name) != 0)
        return false;
    if ((c.properties & ct_by_reference_only) != 0 && (h.adjectives & ht_is_reference) == 0)
        return false;
    // A handler may add const to what was thrown but not drop it; volatile and unaligned follow
    // the same rule.
    if ((info.attributes & ti_is_const) != 0 && (h.adjectives & ht_is_const) == 0)
        return false;
    if ((info.attributes & ti_is_volatile) != 0 && (h.adjectives & ht_is_volatile) == 0)
        return false;
    if ((info.attributes & ti_is_unaligned) != 0 && (h.adjectives & ht_is_unaligned) == 0)
        return false;
    return true;
}

void build_catch_object(void* object, const handler_type& h, const catchable_type& c,
                        registration* frame) {
    void* slot = static_cast<unsigned char*>(frame_pointer_of(frame)) + h.catch_object_offset;
    // The slot gets the address of the base part within the thrown object, which must therefore
    // live until the catch block ends.
    if ((h.adjectives & ht_is_reference) != 0) {
        *static_cast<void**>(slot) = adjust(object, c.this_displacement);
    } else if ((c.properties & ct_is_simple_type) != 0) {
        std::memcpy(slot, object, static_cast<unsigned int>(c.size));
        // A pointer is caught as a pointer to the handler's base.
        auto& pointer = *static_cast<void**>(slot);
        // Null stays null, as adding an offset would turn it into a bogus address. A four-byte
        // integer comes through here too and keeps its value when mdisp is 0 and pdisp is -1.
        if (c.size == sizeof(void*) && pointer != nullptr)
            pointer = adjust(pointer, c.this_displacement);
    } else if (c.copy_function == nullptr) {
        std::memcpy(slot, adjust(object, c.this_displacement), static_cast<unsigned int>(c.size));
    } else if ((c.properties & ct_has_virtual_base) != 0) {
        // The extra 1 tells the copy constructor to build the virtual bases as well, because the
        // slot holds a complete object.
        reinterpret_cast<copy_with_vbase_fn>(c.copy_function)(
            slot, adjust(object, c.this_displacement), 1);
    } else {
        reinterpret_cast<copy_fn>(c.copy_function)(slot, adjust(object, c.this_displacement));
    }
}

// Follows the chain of states down, running the cleanup of each state it leaves. With state 3
// leading to 1 and 1 to -1, a target of 1 runs only the action of 3, while -1 runs both.
void unwind_frame_to(registration* frame, const func_info& info, int target) {
    int state = frame_of(frame).state;
    while (state != target && state != -1) {
        if (state < -1 || state >= info.max_state)
            abort_case("corrupt exception state %d in the frame at %p", state,
                       static_cast<void*>(frame));
        const unwind_entry& entry = info.unwind_map[state];
        // The state moves first, so a cleanup that raises is not run twice.
        frame_of(frame).state = entry.to_state;
        if (entry.action != nullptr)
            pel_call_funclet(entry.action, frame_pointer_of(frame));
        state = entry.to_state;
    }
}

// The same object can stand in several records after a rethrow, so it is destroyed only once the
// last of them is gone.
bool still_in_use(const void* object) {
    thread_state& t = this_thread();
    for (unsigned int i = 0; i < t.catch_count; ++i)
        if (t.catches[i].object == object)
            return true;
    return false;
}

void destroy_object(void* object, const throw_info* info) {
    if (object != nullptr && info != nullptr && info->destructor != nullptr)
        reinterpret_cast<destructor_fn>(info->destructor)(object);
}

// True when the try block lies inside the catch block of `block`: a try
// written in a handler has its states within that handler's range.
bool inside_catch_of(const try_block& inner, const try_block& block) {
    // With try states 0 to 1 and catch_high 4, a try with states 2 to 3 lies inside the catch: 2 >
    // 1 and 3 <= 4.
    return inner.try_low > block.try_high && inner.try_high <= block.catch_high;
}

// The catch blocks that a catch by `block` of `frame` leaves: those of frames
// already unwound, and those of this frame that do not enclose the try. Each
// gives its function's frame back the stack pointer it had before, and its
// exception is destroyed unless still in use (a rethrow carries it on).
void leave_catches_for(registration* frame, const try_block& block, const void* in_flight) {
    thread_state& t = this_thread();
    while (t.catch_count != 0) {
        const catch_record& top = t.catches[t.catch_count - 1];
        // A lower frame address belongs to a deeper call, which has already been unwound when this
        // runs.
        bool left =
            reinterpret_cast<std::uintptr_t>(top.frame) < reinterpret_cast<std::uintptr_t>(frame) ||
            (top.frame == frame &&
             !inside_catch_of(block, *static_cast<const try_block*>(top.block)));
        if (!left)
            break;
        // Popped before the test below, since still_in_use would otherwise find this very record
        // and the object would never be destroyed.
        catch_record gone = t.catches[--t.catch_count];
        if (gone.frame == frame)
            frame_of(frame).saved_esp = gone.frame_esp;
        if (gone.object != in_flight && !still_in_use(gone.object))
            destroy_object(gone.object, gone.info);
    }
}

// Leaves by a jump into the catching function, so nothing after a call to it runs. The order
// matters: the handler's variable is filled first, then deeper frames are unwound, then this
// frame, and only then does the catch block run.
[[noreturn]] void catch_it(exception_record& record, registration* frame, const func_info& info,
                           const try_block& block, const handler_type& h, const catchable_type* c) {
    void* object = object_of(record);
    const throw_info* thrown = info_of(record);
    // A null c comes from catch (...), and offset 0 from a handler without a variable. The copy is
    // made before cleanups run, so it shows the object as it was thrown.
    if (c != nullptr && h.catch_object_offset != 0)
        build_catch_object(object, h, *c, frame);
    unwind_to(frame, record);
    unwind_frame_to(frame, info, block.try_low);
    leave_catches_for(frame, block, object);
    // The first state past the try. An exception raised in the catch block then fails the try_high
    // test in pel_cxx_frame_handler and cannot be caught by the same try again.
    frame_of(frame).state = block.try_high + 1;

    thread_state& t = this_thread();
    if (t.catch_count == thread_state::max_catches)
        abort_case("catch blocks nested too deeply");
    // The catch block keeps its own stack pointer in the frame for the
    // continuations inside it; the frame's own comes back afterwards.
    std::uint32_t frame_esp = frame_of(frame).saved_esp;
    // Only its address is used: it tells abandon_catches how deep on the stack this catch was
    // started.
    int mark = 0;
    t.catches[t.catch_count++] = {object, thrown, &mark, frame, &block, frame_esp};
    const void* continuation = pel_call_funclet(h.handler, frame_pointer_of(frame));
    frame_of(frame).saved_esp = frame_esp;
    // Reached only when the catch block ends normally. One left by another exception has its
    // record removed by leave_catches_for or abandon_catches.
    --t.catch_count;
    // After a rethrow caught inside an outer catch block, the outer record still names this
    // object, so it is left for that one to destroy.
    if (!still_in_use(object))
        destroy_object(object, thrown);

    set_chain_head(frame);
    pel_jump_to(continuation, frame_pointer_of(frame),
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(frame_esp)));
}

// Turns ".?AVname@space@@" into "space::name"; other forms are shown as written.
void undecorate_class(const char* decorated, char* out, unsigned int size) {
    // Written first so that each early return below leaves the decorated name in place.
    std::snprintf(out, size, "%s", decorated);
    if (std::strncmp(decorated, ".?AV", 4) != 0 && std::strncmp(decorated, ".?AU", 4) != 0)
        return;
    const char* body = decorated + 4;
    const char* end = std::strstr(body, "@@");
    if (end == nullptr || std::strchr(body, '?') != nullptr || std::strchr(body, '$') != nullptr)
        return;
    const char* parts[16];
    unsigned int count = 0;
    for (const char* p = body; p < end && count < 16; p = std::strchr(p, '@') + 1) {
        parts[count++] = p;
        if (std::strchr(p, '@') >= end)
            break;
    }
    char buffer[256];
    unsigned int used = 0;
    for (unsigned int i = count; i-- > 0;) {
        const char* stop = std::strchr(parts[i], '@');
        unsigned int len = static_cast<unsigned int>(std::min(stop, end) - parts[i]);
        // The 3 leaves room for the two colons and the final zero.
        if (used + len + 3 >= sizeof buffer)
            return;
        if (used != 0) {
            std::memcpy(buffer + used, "::", 2);
            used += 2;
        }
        std::memcpy(buffer + used, parts[i], len);
        used += len;
    }
    buffer[used] = '\0';
    std::snprintf(out, size, "%s", buffer);
}

} // namespace

void dispatch(exception_record& record) {
    registration* previous = nullptr;
    for (registration* node = chain_head(); node != chain_end; node = node->next) {
        check_node(node, previous);
        int result = call_handler(node, record);
        if (result == continue_search) {
            previous = node;
            continue;
        }
        if (result == continue_execution && (record.flags & flag_noncontinuable) == 0)
            return;
        abort_case("exception handler at %p answered %d to a non-continuable exception",
                   node->handler, result);
    }
}

void unwind_to(registration* target, exception_record& record) {
    record.flags |= flag_unwinding;
    registration* previous = nullptr;
    for (registration* node = chain_head(); node != target && node != chain_end;
         node = node->next) {
        check_node(node, previous);
        call_handler(node, record);
        // Unlinked only after its handler has run, so an exception from a cleanup still finds this
        // frame in the chain.
        set_chain_head(node->next);
        previous = node;
    }
    record.flags &= ~flag_unwinding;
}

// The stack grows downwards, so a mark below esp belongs to a call being dropped: with esp at
// 0x2000, a mark at 0x1f00 goes and one at 0x2100 stays. Unlike in leave_catches_for, saved_esp is
// not restored.
void abandon_catches(void* esp, bool destroy, const void* in_flight) {
    thread_state& t = this_thread();
    while (t.catch_count != 0 &&
           reinterpret_cast<std::uintptr_t>(t.catches[t.catch_count - 1].mark) <
               reinterpret_cast<std::uintptr_t>(esp)) {
        catch_record gone = t.catches[--t.catch_count];
        if (destroy && gone.object != in_flight && !still_in_use(gone.object))
            destroy_object(gone.object, gone.info);
    }
}

void describe_exception(const exception_record& record, char* out, unsigned int size) {
    if (!is_cxx(record)) {
        std::snprintf(out, size, "0x%08x", record.code);
        return;
    }
    const throw_info* info = info_of(record);
    const catchable_type_array* types = info->catchable_types;
    char name[256];
    undecorate_class(types->types[0]->type->name, name, sizeof name);
    for (int i = 0; i < types->count; ++i) {
        const catchable_type& c = *types->types[i];
        if (std::strcmp(c.type->name, ".?AVexception@@") == 0) {
            void* base = adjust(object_of(record), c.this_displacement);
            auto vtable = *static_cast<void* const* const*>(base);
            // Slot 0 is the destructor and slot 1 is what. The object must still be alive for this
            // call.
            const char* what = reinterpret_cast<what_fn>(vtable[1])(base);
            std::snprintf(out, size, "%s: %s", name, what != nullptr ? what : "(null)");
            return;
        }
    }
    std::snprintf(out, size, "%s", name);
}

int guard_handler(exception_record* record, registration* frame, void*, void*) {
    if ((record->flags & (flag_unwinding | flag_exit_unwind)) != 0)
        return continue_search;
    auto g = reinterpret_cast<guard*>(frame);
    unwind_to(frame, *record);
    char description[512];
    // The text is built before the object is destroyed, because the message may point into it.
    describe_exception(*record, description, sizeof description);
    void* in_flight = is_cxx(*record) ? object_of(*record) : nullptr;
    // The object in flight is spared here and destroyed below, so that it happens exactly once
    // even if a catch record also names it.
    abandon_catches(g->saved_esp, true, in_flight);
    if (in_flight != nullptr)
        destroy_object(in_flight, info_of(*record));
    report_failure("uncaught exception %s", description);
    resume_guard(*g);
}

void cxx_throw_exception(void* object, const throw_info* info) {
    if (object == nullptr && info == nullptr) {
        // throw; rethrows the exception whose catch block runs innermost.
        thread_state& t = this_thread();
        if (t.catch_count == 0)
            abort_case("throw; with no exception being handled (terminate)");
        // The original object goes on, not a copy, and its catch record stays in place while a
        // handler is being looked for.
        object = t.catches[t.catch_count - 1].object;
        info = t.catches[t.catch_count - 1].info;
    }
    if (info == nullptr || info->catchable_types == nullptr || info->catchable_types->count < 1)
        abort_case("an exception was thrown without type information");
    exception_record record{};
    record.code = cxx_exception_code;
    record.flags = flag_noncontinuable;
    record.address = __builtin_return_address(0);
    record.parameter_count = 3;
    record.parameters[0] = cxx_magic;
    record.parameters[1] = reinterpret_cast<std::uintptr_t>(object);
    record.parameters[2] = reinterpret_cast<std::uintptr_t>(info);
    dispatch(record);
    abort_case("exception not handled by any frame");
}

} // namespace pel::eh

using namespace pel::eh;

// Called twice for an exception that is caught further out: first to search, then with the
// unwinding flag to clean up. It returns only continue_search; a catch leaves through catch_it.
extern "C" int pel_cxx_frame_handler(exception_record* record, pel::registration* frame, void*,
                                     void*, const func_info* info) {
    if (info->magic < cxx_magic || info->magic > cxx_magic + 2)
        pel::abort_case("__CxxFrameHandler3: unknown function information 0x%08x", info->magic);
    if ((record->flags & (flag_unwinding | flag_exit_unwind)) != 0) {
        if (info->max_state > 0)
            unwind_frame_to(frame, *info, -1);
        return continue_search;
    }
    // Only C++ exceptions are caught, even by catch (...), as with /EHs.
    if (!is_cxx(*record) || info->try_count == 0)
        return continue_search;
    const throw_info& thrown = *info_of(*record);
    int state = frame_of(frame).state;
    for (unsigned int b = 0; b < info->try_count; ++b) {
        const try_block& block = info->try_map[b];
        // The first try in the map whose range holds the state is asked first, so inner blocks
        // have to precede outer ones. With state 3, a block of 2 to 3 is taken before a later one
        // of 0 to 5.
        if (state < block.try_low || state > block.try_high)
            continue;
        for (int h = 0; h < block.catch_count; ++h) {
            const handler_type& handler = block.handlers[h];
            if (is_ellipsis(handler))
                catch_it(*record, frame, *info, block, handler, nullptr);
            const catchable_type_array& types = *thrown.catchable_types;
            // The thrown types are tried for one handler before moving to the next, so an earlier
            // handler for a base wins over a later one for the exact class.
            for (int c = 0; c < types.count; ++c)
                if (type_match(handler, *types.types[c], thrown))
                    catch_it(*record, frame, *info, block, handler, types.types[c]);
        }
    }
    return continue_search;
}
