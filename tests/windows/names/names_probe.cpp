// SPDX-License-Identifier: BSL-1.0
// What the compiler names by itself, made here from the library's declarations
// so that its names can be read: the default constructor closures (which this
// compiler emits only for a class it exports), the virtual tables, the local
// static _C of _Nullstr and the message literals. Compiled, never linked.
#define ZUBCPRT_BUILDING_MODULE
#define ZUBCPRT_BUILDING_STRINGS

namespace std {
template <class CharT, class Traits, class Alloc>
class __declspec(dllexport) basic_string;
class __declspec(dllexport) bad_alloc;
class __declspec(dllexport) bad_exception;
} // namespace std

#include <zubcprt.h>

namespace std {

// The default constructors with their default arguments, and so their closures.
template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(const Alloc&) {}
template <class CharT, class Traits, class Alloc>
const CharT* basic_string<CharT, Traits, Alloc>::_Nullstr() {
    static const CharT _C = 0;
    return &_C;
}
template class basic_string<char>;
template class basic_string<unsigned short>;
bad_alloc::bad_alloc(const char* text) noexcept : exception(text) {}
bad_exception::bad_exception(const char* text) noexcept : exception(text) {}

// A constructor sets its class's table: each table is emitted with one.
logic_error::logic_error(const string& message) : exception(""), _Message(message) {}
domain_error::domain_error(const string& message) : logic_error(message) {}
length_error::length_error(const string& message) : logic_error(message) {}
out_of_range::out_of_range(const string& message) : logic_error(message) {}
runtime_error::runtime_error(const string& message) : exception(""), _Message(message) {}
range_error::range_error(const string& message) : runtime_error(message) {}
overflow_error::overflow_error(const string& message) : runtime_error(message) {}
underflow_error::underflow_error(const string& message) : runtime_error(message) {}

// The literals as any module's code writes them.
extern const char* const message_literals[] = {"", "bad allocation", "bad exception"};

} // namespace std

KTStream::KTStream() {}
KTInputStream::KTInputStream() {}
KTOutputStream::KTOutputStream() {}
