# SPDX-License-Identifier: BSL-1.0
# The library's atomic operations on share counts and on the futex section take
# their orderings from the named constants that the models check (count_order,
# section_order): no ordering is written out anywhere else in that code. The lock
# state changes only through the platform's operations named for their ordering.
# Usage: cmake -DSOURCE=<source tree> -P orderings.cmake
set(failed FALSE)

# text: the code to search; what: where it is, for the message.
function(no_literal_order text what)
  string(REGEX MATCHALL "__ATOMIC_[A-Z_]+" found "${text}")
  if(found)
    message(SEND_ERROR "${what}: an ordering written out (${found}), not a named constant")
  endif()
endfunction()

# The file's text with its namespace of named orderings taken out.
function(read_without_constants file namespace out)
  file(READ ${SOURCE}/${file} text)
  string(REGEX REPLACE "namespace ${namespace} {[^}]*}" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_without_constants(string/share_count.h count_order text)
no_literal_order("${text}" "string/share_count.h")

# The section's code in sync.h: from the struct up to the lock state's operations,
# whose names are their orderings.
read_without_constants(platform/linux/sync.h section_order text)
string(FIND "${text}" "struct section {" begin)
string(FIND "${text}" "std::int32_t exchange(" end)
if(begin LESS 0 OR end LESS begin)
  message(SEND_ERROR "platform/linux/sync.h: the section's code is not where it was looked for")
else()
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${text}" ${begin} ${length} section)
  no_literal_order("${section}" "platform/linux/sync.h, the section")
endif()
file(READ ${SOURCE}/platform/linux/sync.cpp text)
no_literal_order("${text}" "platform/linux/sync.cpp")

file(READ ${SOURCE}/lock/lockit.cpp text)
string(REGEX MATCHALL "__atomic_[a-z_]+|std::atomic|__ATOMIC_[A-Z_]+" found "${text}")
if(found)
  message(SEND_ERROR "lock/lockit.cpp: an atomic operation of its own (${found})")
endif()
