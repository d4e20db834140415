// The remaining constructors and assignments, and size and capacity.
// Included once, by string.cpp.
