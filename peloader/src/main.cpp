// SPDX-License-Identifier: BSL-1.0
// peloader: runs the test cases of a 32-bit Windows module on this machine.
//
//   peloader [-v] [--timeout S] [--library NAME]... MODULE [CASE...]
//   peloader --def DLL [FILE] the module definition of a stand-in DLL
//   peloader --stand-ins      every stand-in, its convention and who may import it
//   peloader --version        the loader's version
//
// MODULE and the modules it imports (from its directory) are mapped and bound,
// the DLLs get process attach in load order, each case runs under a guard,
// the DLLs get process detach in reverse order, and one summary line ends the
// output. Exit status: 0 all passed, 1 a failure, 2 the modules could not be
// loaded.
#include "harness.h"
#include "image.h"
#include "run.h"
#include "services.h"
#include "stand_ins.h"
#include "thread.h"

#include <pel_case.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pel;

// Filled by parse and only read afterwards. An empty `only` selects every case.
struct options {
    bool verbose = false;
    bool list = false;
    // In seconds, and given to begin_run anew for each case and each attach or detach, so it does
    // not limit the whole program.
    unsigned int timeout = 60;
    std::vector<std::string> libraries;
    std::string module;
    std::vector<std::string> only;
};

unsigned int cases_run = 0;
// Also counts failed attaches, failed detaches and sections left after unload, so it can exceed
// the number of failed cases: two passing cases and one failed detach end as "2 cases, 1 failed".
unsigned int failed = 0;

int usage() {
    std::fprintf(stderr,
                 "usage: peloader [-v] [--list] [--timeout SECONDS] [--library NAME]... MODULE "
                 "[CASE...]\n"
                 "       peloader --def DLL [FILE] | --stand-ins | --version\n");
    return 2;
}

void print_failures(const std::string& context, const std::vector<std::string>& messages) {
    for (const std::string& m : messages)
        std::printf("FAIL %s: %s\n", context.c_str(), m.c_str());
}

using dll_main = int(PEL_STDCALL*)(void*, std::uint32_t, void*);

// guarded_call passes a single pointer, so the arguments and the result of an entry point travel
// together in here.
struct entry_call {
    module* m;
    std::uint32_t reason;
    int result;
};

void call_entry(void* arg) {
    auto c = static_cast<entry_call*>(arg);
    c->result = reinterpret_cast<dll_main>(c->m->entry)(c->m->base, c->reason, nullptr);
}

// Process attach or detach of one DLL; false when it failed.
bool notify(module& m, std::uint32_t reason, const options& opt) {
    std::string context =
        std::string(reason == pe::dll_process_attach ? "process attach" : "process detach") +
        " of " + m.name;
    begin_run(context, opt.timeout);
    entry_call call{&m, reason, 0};
    guard g{};
    // Set before the call, so that a DLL whose entry point refuses or fails still gets its detach
    // from main.
    if (reason == pe::dll_process_attach)
        m.attached = true;
    bool returned = guarded_call(g, call_entry, &call) == 0;
    if (reason == pe::dll_process_detach)
        m.attached = false;
    // Only a call that came back can refuse: after one that was cut short, `result` is still the
    // initial 0 and says nothing. The result of a detach is ignored.
    if (returned && call.result == 0 && reason == pe::dll_process_attach)
        report_failure("the entry point refused process attach");
    std::vector<std::string> messages = end_run();
    print_failures(context, messages);
    // However many messages a notification left, it counts as one failure.
    if (!messages.empty())
        ++failed;
    return messages.empty();
}

void run_case_body(void* arg) { static_cast<const pel_case*>(arg)->run(); }

void run_case(const pel_case& c, const options& opt) {
    ++cases_run;
    set_watchdog_counts(cases_run, failed);
    begin_run(c.name, opt.timeout);
    guard g{};
    // The result is not needed, since a case that was cut short has left its failure among the
    // messages. It may have ended without unwinding, so its destructors cannot be relied on and
    // the state it left is put right below.
    guarded_call(g, run_case_body, const_cast<pel_case*>(&c));
    // This and the catch check report failures of their own, so both must come before end_run
    // collects the messages.
    kernel32::release_sections_held_by(this_thread().tid, "at the end of the case");
    // The switches outlive a case; left on, they would disturb the next one. The first call also
    // cancels a pending fail_next_allocation.
    msvcrt::fail_allocations_from(0);
    msvcrt::fail_allocations_with_null(0);
    msvcrt::capture_output(0);
    if (this_thread().catch_count != 0) {
        report_failure("%u exception(s) still being handled at the end of the case",
                       this_thread().catch_count);
        // Cleared once reported, or the next case would be blamed for the same exceptions.
        this_thread().catch_count = 0;
    }
    std::vector<std::string> messages = end_run();
    if (c.expected_failure == nullptr) {
        print_failures(c.name, messages);
        if (!messages.empty())
            ++failed;
        else if (opt.verbose)
            std::printf("ok   %s\n", c.name);
        return;
    }
    // One message containing the expected text is enough, and any others are then dropped. A case
    // that reports nothing at all falls through to the failure below.
    for (const std::string& m : messages) {
        if (m.find(c.expected_failure) != std::string::npos) {
            if (opt.verbose)
                std::printf("ok   %s (failed as expected: %s)\n", c.name, m.c_str());
            return;
        }
    }
    std::printf("FAIL %s: expected a failure reporting \"%s\"\n", c.name, c.expected_failure);
    print_failures(c.name, messages);
    ++failed;
}

// Reads the section as an array of pel_case in the mapped image. The pointers returned lead into
// that image, so they are valid only while it stays mapped.
std::vector<const pel_case*> cases_of(const module& m) {
    std::vector<const pel_case*> found;
    const pe::section_header* s = m.find_section(".pelcase");
    if (s == nullptr)
        return found;
    auto first = reinterpret_cast<const pel_case*>(m.base + s->VirtualAddress);
    // The linker may pad between the contributions of separate objects.
    for (unsigned int i = 0; i < s->VirtualSize / sizeof(pel_case); ++i)
        if (first[i].name != nullptr && first[i].run != nullptr)
            found.push_back(&first[i]);
    return found;
}

// Goes on after a problem so that one run names them all. An import that another loaded module
// satisfies is refused too, because find_stand_in has no entry for it.
bool check_library_imports(const options& opt) {
    bool ok = true;
    for (const std::string& name : opt.libraries) {
        module* m = module_by_name(name);
        if (m == nullptr) {
            std::fprintf(stderr, "peloader: --library %s: no such module was loaded\n",
                         name.c_str());
            ok = false;
            continue;
        }
        for (const import_ref& i : m->imports) {
            const stand_in* s = find_stand_in(i.dll.c_str(), i.name.c_str());
            if (s == nullptr || s->who != use::library) {
                std::fprintf(stderr,
                             "peloader: %s imports %s!%s, which is not in the library's platform "
                             "interface\n",
                             m->name.c_str(), i.dll.c_str(), i.name.c_str());
                ok = false;
            }
        }
    }
    return ok;
}

// The first bare argument is the module and later ones are case names: "-v t.dll a b" gives module
// t.dll and `only` = {a, b}.
bool parse(int argc, char** argv, options& opt) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-v") {
            opt.verbose = true;
        } else if (a == "--list") {
            opt.list = true;
        } else if (a == "--timeout" && i + 1 < argc) {
            opt.timeout = static_cast<unsigned int>(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--library" && i + 1 < argc) {
            opt.libraries.emplace_back(argv[++i]);
        } else if (!a.empty() && a[0] == '-') {
            // An option whose value is missing also ends here: a final "--timeout" fails the `i +
            // 1 < argc` test above.
            return false;
        } else if (opt.module.empty()) {
            opt.module = a;
        } else {
            opt.only.push_back(a);
        }
    }
    return !opt.module.empty();
}

bool selected(const pel_case& c, const options& opt) {
    if (opt.only.empty())
        return true;
    for (const std::string& name : opt.only)
        if (name == c.name)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--def") == 0) {
        std::FILE* out = argc == 4 ? std::fopen(argv[3], "w") : stdout;
        // print_def is not reached when the file could not be opened; that and an unknown DLL both
        // give status 2.
        bool known = out != nullptr && print_def(argv[2], out);
        if (out != nullptr && out != stdout)
            std::fclose(out);
        return known ? 0 : 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("peloader %s\n", PELOADER_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--stand-ins") == 0) {
        print_stand_ins(stdout);
        return 0;
    }
    options opt;
    if (!parse(argc, argv, opt))
        return usage();
    // Must precede the first output to stdout. With line buffering, finished lines are already out
    // if a case brings the process down, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    if (!enter_windows_thread())
        return 2;
    install_fault_handlers();

    std::string error;
    module* test = load_module(opt.module, error);
    if (test == nullptr) {
        std::fprintf(stderr, "peloader: cannot load %s:\n%s", opt.module.c_str(), error.c_str());
        return 2;
    }
    // Comes after loading, since the libraries are looked up among the loaded modules, and before
    // any entry point is called.
    if (!check_library_imports(opt))
        return 2;
    std::vector<const pel_case*> cases = cases_of(*test);
    // Listing stops short of process attach, so no entry point and no case runs.
    if (opt.list) {
        for (const pel_case* c : cases)
            std::printf("%s%s\n", c->name, c->expected_failure != nullptr ? " (fails)" : "");
        return 0;
    }
    if (cases.empty()) {
        std::fprintf(stderr, "peloader: %s registers no cases\n", test->name.c_str());
        return 2;
    }

    // The first failed attach stops the rest. With load order A, B, C and B refusing, C is never
    // called, no case runs, and B and then A get their detach.
    bool attached = true;
    for (module* m : modules_in_load_order())
        if (m->is_dll && m->entry != nullptr && attached)
            attached = notify(*m, pe::dll_process_attach, opt);
    if (attached)
        for (const pel_case* c : cases)
            if (selected(*c, opt))
                run_case(*c, opt);
    const auto& order = modules_in_load_order();
    // Going backwards, a module is detached before the modules it imports, which it may still use
    // while cleaning up.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->attached)
            notify(**it, pe::dll_process_detach, opt);

    // Asked only after the detaches, because a DLL may delete its static sections there.
    if (unsigned int left = kernel32::live_sections()) {
        std::printf("FAIL after unload: %u critical section(s) never deleted\n", left);
        ++failed;
    }
    std::printf("peloader: %u cases, %u failed\n", cases_run, failed);
    return failed == 0 ? 0 : 1;
}
