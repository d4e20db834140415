// SPDX-License-Identifier: BSL-1.0
// A plugin that needs room in the static TLS block: ZUBCPRT_FILLER_BYTES of
// initial-exec thread-local data, as some plugins carry. Loading copies of it
// uses the block's reserve up.
namespace {
alignas(8) thread_local char filler[ZUBCPRT_FILLER_BYTES]
    __attribute__((tls_model("initial-exec")));
} // namespace

extern "C" __attribute__((visibility("default"))) char* static_tls_filler() { return filler; }
