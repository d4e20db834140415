// SPDX-License-Identifier: BSL-1.0
// The entry point of a client DLL built without the platform's C runtime start-up
// library: the linker's default entry for a DLL, which passes the loader's
// notifications to the client's DllMain. A client without a DllMain of its own
// gets one that accepts every notification.

extern "C" {

int __stdcall DllMain(void* instance, unsigned long reason, void* reserved);

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's names
int __stdcall zubcprt_default_DllMain(void*, unsigned long, void*) { return 1; }

int __stdcall _DllMainCRTStartup(void* instance, unsigned long reason, void* reserved) {
    return DllMain(instance, reason, reserved);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
}

#pragma comment(linker, "/alternatename:_DllMain@12=_zubcprt_default_DllMain@12")
