// SPDX-License-Identifier: BSL-1.0
// The plugin that builds strings and exceptions.
#include "plugin.h"

namespace {

Shared shared() { return Shared{zub::string().c_str(), zub::_pctype}; }

zub::string* make_string(const char* text) { return new zub::string(text); }

zub::out_of_range* make_error(const zub::string& message) { return new zub::out_of_range(message); }

void take_guard() { zub::_Lockit guard; }

const Maker maker = {shared, make_string, make_error, take_guard};

} // namespace

extern "C" const Maker* zub_example_maker() { return &maker; }
