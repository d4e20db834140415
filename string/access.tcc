// Element access, iterators, copy and substr. Included once, by string.cpp.
