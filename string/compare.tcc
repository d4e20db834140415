// Comparison, the relational operators and concatenation. Included once, by
// string.cpp.
