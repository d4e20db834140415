// Editing: append, insert, erase and replace. Included once, by string.cpp.
