// Searching: find, rfind and the four set searches. Included once, by string.cpp.
