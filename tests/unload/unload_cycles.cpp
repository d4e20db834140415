// Loading and unloading the library again and again, as a host that loads and
// drops plugins does: every dlclose must really unmap it and run its exit list
// (which tears the lock down), every load must start from a lock that was never
// set up, and a thousand cycles must leave no memory or descriptors behind.
//
// This executable does not link the library, or it could never unload: it opens
// it by path and reaches the guard through dlsym. The library reaches the C
// library's pthread_mutex_init and pthread_mutex_destroy through the dynamic
// linker, so the definitions below take their place (the executable exports
// them) and count the calls made on a mutex inside the library's own image: the
// lock's set-up and its teardown.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <pthread.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

// The image of the loaded library, while it is loaded.
std::uintptr_t image_begin = 0;
std::uintptr_t image_end = 0;
int setups = 0;    // pthread_mutex_init on a mutex in the image
int teardowns = 0; // pthread_mutex_destroy on one
const void* set_up_mutex = nullptr;
const void* torn_down_mutex = nullptr;

bool in_image(const void* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return at >= image_begin && at < image_end;
}

template <class Fn>
Fn next_definition(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attr) {
    typedef int (*Fn)(pthread_mutex_t*, const pthread_mutexattr_t*);
    static const Fn real = next_definition<Fn>("pthread_mutex_init");
    if (in_image(mutex)) {
        ++setups;
        set_up_mutex = mutex;
    }
    return real(mutex, attr);
}

extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex) {
    typedef int (*Fn)(pthread_mutex_t*);
    static const Fn real = next_definition<Fn>("pthread_mutex_destroy");
    if (in_image(mutex)) {
        ++teardowns;
        torn_down_mutex = mutex;
    }
    return real(mutex);
}

namespace {

std::string real_path(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) != nullptr ? resolved : path;
}

const std::string& library_path() {
    static const std::string path = real_path(ZUBCPRT_LIBRARY);
    return path;
}

int find_image(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name == nullptr || real_path(info->dlpi_name) != library_path())
        return 0;
    image_begin = UINTPTR_MAX;
    image_end = 0;
    for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        image_begin = std::min(image_begin, begin);
        image_end = std::max(image_end, std::uintptr_t(begin + segment.p_memsz));
    }
    return 1;
}

bool mapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(library_path()) != std::string::npos)
            return true;
    return false;
}

// The loader's own answer: RTLD_NOLOAD finds only a library that is still loaded.
bool loaded() {
    void* const handle = dlopen(library_path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

unsigned open_descriptors() {
    unsigned count = 0;
    if (DIR* const dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

// A field of /proc/self/status, in kB.
long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// The process's sizes tell leaks apart only over the C library's own allocator:
// the sanitizers' and valgrind's keep freed blocks aside, and grow meanwhile.
bool plain_allocator() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return RUNNING_ON_VALGRIND == 0;
#endif
}

// One load of the library with its guard's constructor and destructor.
class Loaded {
public:
    Loaded() : handle_(dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr)
            return;
        // A fresh image each time: a leftover range would count a stale mutex.
        dl_iterate_phdr(find_image, nullptr);
        construct_ = reinterpret_cast<Member>(dlsym(handle_, "_ZN3zub7_LockitC1Ev"));
        destroy_ = reinterpret_cast<Member>(dlsym(handle_, "_ZN3zub7_LockitD1Ev"));
    }
    ~Loaded() { close(); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    bool usable() const {
        return handle_ != nullptr && construct_ != nullptr && destroy_ != nullptr;
    }

    // Two nested guards and a third after them, on this thread.
    void take_guards() {
        unsigned char outer[1], inner[1]; // a guard is one byte of no data
        construct_(outer);
        construct_(inner);
        destroy_(inner);
        destroy_(outer);
        construct_(outer);
        destroy_(outer);
    }

    int close() {
        const int result = handle_ != nullptr ? dlclose(handle_) : 0;
        handle_ = nullptr;
        return result;
    }

private:
    typedef void (*Member)(void*);
    void* handle_;
    Member construct_ = nullptr;
    Member destroy_ = nullptr;
};

TEST(Unload, DlcloseUnmapsTheLibraryAndItsExitListTearsTheLockDown) {
    const int setups_before = setups, teardowns_before = teardowns;
    Loaded library;
    ASSERT_TRUE(library.usable()) << dlerror();
    ASSERT_TRUE(mapped() && loaded());
    library.take_guards();
    EXPECT_EQ(setups - setups_before, 1) << "the first guard sets the lock up, once";
    EXPECT_EQ(teardowns - teardowns_before, 0);

    ASSERT_EQ(library.close(), 0) << dlerror();
    EXPECT_FALSE(loaded()) << "the loader still holds the library after dlclose";
    EXPECT_FALSE(mapped()) << library_path() << " is still mapped after dlclose";
    EXPECT_EQ(teardowns - teardowns_before, 1) << "the exit list did not run at unload";
    EXPECT_EQ(torn_down_mutex, set_up_mutex);
}

TEST(Unload, AThousandCyclesLeaveNothingBehind) {
    // Every tenth load takes no guard: its exit list is empty and tears nothing down.
    const int cycles = 1000, warm_up = 50;
    int guarded = 0, not_unloaded = 0, fresh_setups = 0, teardowns_seen = 0;
    unsigned fds = 0;
    long heap = 0, mapped_kb = 0, resident_kb = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (cycle == warm_up) {
            fds = open_descriptors();
            heap = long(mallinfo2().uordblks);
            mapped_kb = status_kb("VmSize");
            resident_kb = status_kb("VmRSS");
        }
        const int setups_before = setups, teardowns_before = teardowns;
        Loaded library;
        ASSERT_TRUE(library.usable()) << "cycle " << cycle << ": " << dlerror();
        const bool guard = cycle % 10 != 9;
        if (guard) {
            library.take_guards();
            ++guarded;
        }
        ASSERT_EQ(library.close(), 0) << "cycle " << cycle << ": " << dlerror();
        not_unloaded += loaded() ? 1 : 0;
        fresh_setups += setups - setups_before;
        teardowns_seen += teardowns - teardowns_before;
    }
    EXPECT_EQ(not_unloaded, 0);
    EXPECT_EQ(fresh_setups, guarded) << "each load's first guard sets up a new lock";
    EXPECT_EQ(teardowns_seen, guarded) << "each unload after a guard tears the lock down";
    EXPECT_FALSE(mapped());

    // 950 cycles: a leak of one block or one page a cycle is far above these margins.
    EXPECT_EQ(open_descriptors(), fds);
    EXPECT_LE(long(mallinfo2().uordblks) - heap, 4096) << "bytes in use on the heap grew";
    if (plain_allocator()) {
        EXPECT_LE(status_kb("VmSize") - mapped_kb, 1024) << "kB mapped grew";
        EXPECT_LE(status_kb("VmRSS") - resident_kb, 1024) << "kB resident grew";
    }
}

} // namespace
