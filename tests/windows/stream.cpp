// SPDX-License-Identifier: BSL-1.0
// The stream interfaces as a client derives from them: a complete stream made
// and deleted through its interface, the interface part copied and assigned,
// the slots of the three exported virtual tables, and a pure slot reached.
#include "tests.h"

extern "C" {
__declspec(dllimport) extern void* const ktstream_vftable[] __asm__("??_7KTStream@@6B@");
__declspec(dllimport) extern void* const ktinputstream_vftable[] __asm__("??_7KTInputStream@@6B@");
__declspec(dllimport) extern void* const ktoutputstream_vftable[] __asm__(
    "??_7KTOutputStream@@6B@");
}

namespace {

int streams_destroyed = 0;

// Every operation implemented, each answering something of its own.
class complete_input : public KTInputStream {
public:
    ~complete_input() override { ++streams_destroyed; }
    bool isOpen() const override { return true; }
    void close() override {}
    bool good() const override { return true; }
    int get() override { return 'g'; }
    int peek() override { return 'p'; }
    bool unget() override { return false; }
    unsigned int read(char*, unsigned int n) override { return n; }
    unsigned int readWide(unsigned short*, unsigned int n) override { return n; }
    unsigned int readString(std::string&, unsigned int) override { return 0; }
    unsigned int readWideString(std::wstring&, unsigned int) override { return 0; }
    bool readLine(std::string&) override { return false; }
    unsigned int skip(unsigned int n) override { return n; }
    unsigned int available() const override { return 0; }
    bool atEnd() const override { return true; }
    unsigned int tellg() const override { return 7; }
    bool seekg(unsigned int) override { return false; }
    bool canSeek() const override { return false; }
};

} // namespace

PEL_CASE(a_complete_stream_is_deleted_through_its_interface) {
    const unsigned int live = pel_live_blocks();
    streams_destroyed = 0;
    KTInputStream* in = new complete_input;
    PEL_CHECK_EQUAL(in->get(), 'g');
    PEL_CHECK_EQUAL(in->tellg(), 7);
    PEL_CHECK(in->atEnd());
    delete in;
    PEL_CHECK_EQUAL(streams_destroyed, 1);
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}

PEL_CASE(copying_the_interface_part_keeps_each_objects_class) {
    complete_input a;
    complete_input b(a); // through KTInputStream's copy constructor
    const void* concrete = vptr_of(&a);
    PEL_CHECK(vptr_of(&b) == concrete);
    static_cast<KTInputStream&>(b) = a;
    static_cast<KTStream&>(b) = a;
    PEL_CHECK(vptr_of(&b) == concrete);
    PEL_CHECK(concrete != ktinputstream_vftable);
}

// KTStream's four slots, its pure destructor's included, all lead to the pure-call
// handler; the derived tables have eighteen, the destructor's fourth and the
// only one of their own.
PEL_CASE(the_interface_tables_hold_the_pure_call_handler) {
    void* const pure = ktstream_vftable[0];
    for (unsigned int slot = 0; slot < 4; ++slot)
        ROW_CHECK(slot, ktstream_vftable[slot] == pure);
    void* const* const derived[] = {ktinputstream_vftable, ktoutputstream_vftable};
    for (unsigned int t = 0; t < 2; ++t)
        for (unsigned int slot = 0; slot < 18; ++slot)
            ROW_EQUAL(t * 100 + slot, derived[t][slot] == pure, slot != 3);
    PEL_CHECK(derived[0][3] != derived[1][3]);
}

// What a stream's get() reaches while only its interface part is built (the
// interface's own constructor or destructor running): the slot of the
// interface's table. The compiler would call the concrete class's get() here.
PEL_CASE_FAILS(a_pure_slot_of_a_stream_interface_reaches_the_handler,
               "pure virtual function called") {
    complete_input stream;
    typedef int(__thiscall * get_slot)(KTInputStream*);
    const get_slot get = reinterpret_cast<get_slot>(ktinputstream_vftable[4]);
    get(&stream);
    PEL_CHECK(!"the pure slot returned");
}
