// SPDX-License-Identifier: BSL-1.0
// The parts of the PE/COFF image format that a 32-bit x86 loader reads.
//
// Field names follow the format's documentation so that a reader can hold this
// file beside it; only what the loader uses is declared.
#ifndef PELOADER_PE_H
#define PELOADER_PE_H

#include <cstdint>

namespace pel::pe {

// Describes the image as records to be laid over its bytes, so the order and width of the fields
// are the contract, and fields nobody reads still hold later ones at their offsets. Reading starts
// at dos_header, whose e_lfanew leads to nt_headers32; the section table and the data directories
// are found from there. Fields named VirtualAddress are offsets from the image's base, not
// pointers.
constexpr std::uint16_t dos_magic = 0x5A4D;    // "MZ"
constexpr std::uint32_t nt_signature = 0x4550; // "PE\0\0"
constexpr std::uint16_t machine_i386 = 0x014C;
constexpr std::uint16_t optional_magic_pe32 = 0x010B;

// The image has no relocations to apply, so it can only run at its ImageBase.
constexpr std::uint16_t file_relocs_stripped = 0x0001;
constexpr std::uint16_t file_dll = 0x2000;
// Tested against DllCharacteristics in the optional header, unlike the two flags above, which
// belong to Characteristics in file_header.
constexpr std::uint16_t dll_no_seh = 0x0400;

struct dos_header {
    std::uint16_t e_magic;
    // Fills the space up to e_lfanew: 2 + 29 * 2 = 60, which puts that field at 0x3C.
    std::uint16_t e_unused[29];
    std::int32_t e_lfanew;
};

struct file_header {
    std::uint16_t Machine;
    std::uint16_t NumberOfSections;
    std::uint32_t TimeDateStamp;
    std::uint32_t PointerToSymbolTable;
    std::uint32_t NumberOfSymbols;
    // The section table starts this many bytes after the start of the optional header, whatever
    // sizeof(optional_header32) is.
    std::uint16_t SizeOfOptionalHeader;
    std::uint16_t Characteristics;
};

struct data_directory {
    std::uint32_t VirtualAddress;
    std::uint32_t Size;
};

// Indexes into DataDirectory; the gaps are entries not named here, so the values must not be
// renumbered.
enum directory_index : unsigned int {
    dir_export = 0,
    dir_import = 1,
    dir_basereloc = 5,
    dir_tls = 9,
    dir_load_config = 10,
    dir_delay_import = 13,
    dir_clr = 14,
};

struct optional_header32 {
    std::uint16_t Magic;
    std::uint8_t MajorLinkerVersion;
    std::uint8_t MinorLinkerVersion;
    std::uint32_t SizeOfCode;
    std::uint32_t SizeOfInitializedData;
    std::uint32_t SizeOfUninitializedData;
    std::uint32_t AddressOfEntryPoint;
    std::uint32_t BaseOfCode;
    std::uint32_t BaseOfData;
    // Relocation adds the difference between the actual base and this value.
    std::uint32_t ImageBase;
    std::uint32_t SectionAlignment;
    std::uint32_t FileAlignment;
    std::uint16_t MajorOperatingSystemVersion;
    std::uint16_t MinorOperatingSystemVersion;
    std::uint16_t MajorImageVersion;
    std::uint16_t MinorImageVersion;
    std::uint16_t MajorSubsystemVersion;
    std::uint16_t MinorSubsystemVersion;
    std::uint32_t Win32VersionValue;
    std::uint32_t SizeOfImage;
    std::uint32_t SizeOfHeaders;
    std::uint32_t CheckSum;
    std::uint16_t Subsystem;
    std::uint16_t DllCharacteristics;
    std::uint32_t SizeOfStackReserve;
    std::uint32_t SizeOfStackCommit;
    std::uint32_t SizeOfHeapReserve;
    std::uint32_t SizeOfHeapCommit;
    std::uint32_t LoaderFlags;
    // Entries of DataDirectory at or past this count are absent, even though the array below has
    // room for 16.
    std::uint32_t NumberOfRvaAndSizes;
    data_directory DataDirectory[16];
};

struct nt_headers32 {
    std::uint32_t Signature;
    file_header FileHeader;
    optional_header32 OptionalHeader;
};

constexpr std::uint32_t scn_mem_execute = 0x20000000;
constexpr std::uint32_t scn_mem_read = 0x40000000;
constexpr std::uint32_t scn_mem_write = 0x80000000;
constexpr std::uint32_t scn_cnt_uninitialized_data = 0x00000080;

struct section_header {
    // Not terminated when all eight characters are used, as with ".pelcase".
    char Name[8];
    std::uint32_t VirtualSize;
    std::uint32_t VirtualAddress;
    std::uint32_t SizeOfRawData;
    std::uint32_t PointerToRawData;
    std::uint32_t PointerToRelocations;
    std::uint32_t PointerToLinenumbers;
    std::uint16_t NumberOfRelocations;
    std::uint16_t NumberOfLinenumbers;
    std::uint32_t Characteristics;
};

struct export_directory {
    std::uint32_t Characteristics;
    std::uint32_t TimeDateStamp;
    std::uint16_t MajorVersion;
    std::uint16_t MinorVersion;
    std::uint32_t Name;
    // Subtracted from an ordinal to index AddressOfFunctions: with Base 1, ordinal 3 is entry 2.
    // The values in AddressOfNameOrdinals are such indexes already.
    std::uint32_t Base;
    std::uint32_t NumberOfFunctions;
    std::uint32_t NumberOfNames;
    std::uint32_t AddressOfFunctions;
    std::uint32_t AddressOfNames;
    std::uint32_t AddressOfNameOrdinals;
};

// The array carries no count; an all-zero descriptor ends it.
struct import_descriptor {
    std::uint32_t OriginalFirstThunk; // the lookup table, left untouched
    std::uint32_t TimeDateStamp;
    std::uint32_t ForwarderChain;
    std::uint32_t Name;
    std::uint32_t FirstThunk; // the address table, written by the loader
};

// With this bit set a thunk imports by ordinal, so 0x80000005 means ordinal 5; otherwise it holds
// the RVA of a hint and name.
constexpr std::uint32_t ordinal_flag32 = 0x80000000;

// Followed by 16-bit entries, type in the top 4 bits and page offset in the low 12. SizeOfBlock
// includes these 8 bytes: 12 means (12 - 8) / 2 = 2 entries.
struct base_relocation_block {
    std::uint32_t VirtualAddress;
    std::uint32_t SizeOfBlock;
};

// Only pads a block to its alignment and changes nothing.
constexpr unsigned int rel_based_absolute = 0;
constexpr unsigned int rel_based_highlow = 3;

// Only the fields up to the SafeSEH table; Size tells how much of it a module has.
struct load_config_directory32 {
    std::uint32_t Size;
    std::uint32_t unused[14];
    std::uint32_t SecurityCookie;
    std::uint32_t SEHandlerTable; // virtual address of sorted handler RVAs
    std::uint32_t SEHandlerCount;
};
static_assert(sizeof(load_config_directory32) == 0x48, "SEHandlerCount ends at 0x48");

constexpr std::uint32_t dll_process_detach = 0;
constexpr std::uint32_t dll_process_attach = 1;
constexpr std::uint32_t dll_thread_attach = 2;
constexpr std::uint32_t dll_thread_detach = 3;

} // namespace pel::pe

#endif
